/*
 * Parses the key=value lines of a camera capability reply into one DetectCamInfo per video ID, or
 * builds the same record from a stored channel. ReadCapabilities sizes the list from VideoIdCount
 * and finds each line's "v<N>." IDs once. It then makes two passes: the first fixes each entry's
 * current format, and the second reads every other key at that format's index, because many values
 * hold one ";"-separated part per format. ReadCapabilities expects lines already split by
 * SplitLines, while ShownReplyText only trims a reply for display.
 */
#include "setup/nvr/profiles/CameraCapability.h"

#include "setup/deviceproto/ChannelParams.h"
#include "setup/deviceproto/WholeNumber.h"
#include "setup/nvr/profiles/StreamLists.h"

#include <optional>

namespace setup::nvr::profiles {

namespace db = Module_DB_Access;

namespace {

using Module_XML::WholeNumber;

constexpr size_t kShownMax = 512;

// The text after the first "=" up to the next "=" or the end.
std::string valueOf(const std::string& line)
{
    // "brand=55" gives "55" and "a=b=c" gives "b"; a line without "=" gives an empty value.
    const auto at = line.find('=');
    if (at == std::string::npos)
        return {};
    const auto end = line.find('=', at + 1);
    return line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// Matches anywhere in the line, so a key is found whatever "v<N>." prefix stands before it.
bool has(const std::string& line, std::string_view key)
{
    return line.find(key) != std::string::npos;
}

// The video IDs named by "v<N>." anywhere in a line, N within 1-64.
std::vector<int> videoIdsOf(const std::string& line)
{
    std::vector<int> ids;
    for (size_t i = 0; i + 2 < line.size(); ++i) {
        if (line[i] != 'v')
            continue;
        size_t j = i + 1;
        int n = 0;
        // Accumulation stops once n passes 64, so "v100." ends with n at 100 and fails the range
        // check below. "v12.fps" yields 12, while "v.x" and "v3x" yield nothing.
        while (j < line.size() && line[j] >= '0' && line[j] <= '9' && n <= kMaxVideoIds)
            n = n * 10 + (line[j++] - '0');
        if (j > i + 1 && j < line.size() && line[j] == '.' && n >= 1 && n <= kMaxVideoIds)
            ids.push_back(n);
    }
    return ids;
}

bool belongs(const std::vector<int>& ids, int id)
{
    for (int i : ids)
        if (i == id)
            return true;
    return false;
}

std::string formatName(const std::string& code)
{
    return Module_PublicFunction::GetFMTNameFromCode(code, 0);
}

// The part at the format index of a ";"-separated value; nullopt with too few parts.
std::optional<std::string> partAt(const std::string& value, int index)
{
    const auto parts = SplitText(value, ";");
    if (index < 0 || index >= static_cast<int>(parts.size()))
        return std::nullopt;
    return parts[static_cast<size_t>(index)];
}

// An unknown or empty name keeps the index passed in, which ReadCapabilities carries over from the
// previous video ID.
int formatIndex(const std::string& name, int before)
{
    if (name == "MJPEG")
        return 0;
    if (name == "MPEG4")
        return 1;
    if (name == "H.264")
        return 2;
    return before;
}

void readKeys(DetectCamInfo& e, const std::string& line, int f)
{
    const std::string v = valueOf(line);
    // State keys hold one ";"-separated value per format. With f at 2, "fpsstate=5;10;15" sets
    // "15", and a value with fewer parts leaves the field as it was.
    const auto state = [&](std::string& field) {
        if (auto p = partAt(v, f))
            field = *p;
    };
    if (has(line, "videoformatlist=")) {
        // The ";"-separated codes are stored joined by commas with empty pieces dropped, so
        // "1;2;;" becomes "1,2".
        e.videoformatlist.clear();
        for (const auto& code : SplitText(v, ";")) {
            if (code.empty())
                continue;
            if (!e.videoformatlist.empty())
                e.videoformatlist += ',';
            e.videoformatlist += code;
        }
    }
    if (has(line, "brand="))
        e.brand = WholeNumber<int32_t>(v).value_or(e.brand);
    if (has(line, "resolutionlist="))
        e.resolutionlist = v;
    if (has(line, "resolutionstate="))
        state(e.resolutionstate);
    if (has(line, "qualityrange="))
        e.qualityrange = v;
    if (has(line, "qualitystate="))
        state(e.qualitystate);
    if (has(line, "fpsrange="))
        e.fpsrange = v;
    if (has(line, "fpsstate="))
        state(e.fpsstate);
    if (has(line, "bitraterange="))
        e.bitraterange = v;
    if (has(line, "bitratestate="))
        state(e.bitratestate);
    if (has(line, "ratectrlrange="))
        e.ratectrlrange = v;
    if (has(line, "ratectrlstate="))
        state(e.ratectrlstate);
    if (has(line, "relativeformat="))
        e.relativeformat = v;
    if (has(line, "speedrange="))
        e.speedrange = v;
    if (has(line, "moverange="))
        e.moverange = v;
    if (has(line, "movecontcap="))
        e.movecontcap = WholeNumber<int16_t>(v).value_or(e.movecontcap);
    if (has(line, "zoomcontcap="))
        e.zoomcontcap = WholeNumber<int16_t>(v).value_or(e.zoomcontcap);
    if (has(line, "focuscontcap="))
        e.focuscontcap = WholeNumber<int16_t>(v).value_or(e.focuscontcap);
    if (has(line, "iriscontcap="))
        e.iriscontcap = WholeNumber<int16_t>(v).value_or(e.iriscontcap);
}

void readOnvifKeys(DetectCamInfo& e, const std::string& line)
{
    const std::string v = valueOf(line);
    // Frame-rate and resolution keys fill one slot per format, in the order MJPEG, MPEG4, H.264,
    // which matches the format index.
    if (has(line, "onvifqualityrange="))
        e.onvifqualityrange = v;
    if (has(line, "onvifjpegfpsrange="))
        e.onviffpsrange[0] = v;
    if (has(line, "onvifmpegfpsrange="))
        e.onviffpsrange[1] = v;
    if (has(line, "onvifh264fpsrange="))
        e.onviffpsrange[2] = v;
    if (has(line, "onvifjpegresolution="))
        e.onvifresolution[0] = v;
    if (has(line, "onvifmpegresolution="))
        e.onvifresolution[1] = v;
    if (has(line, "onvifh264resolution="))
        e.onvifresolution[2] = v;
}

} // namespace

bool ReplyUsable(std::string_view reply)
{
    return !reply.empty() && reply.find("OK") != std::string_view::npos;
}

std::vector<std::string> SplitLines(std::string_view reply)
{
    std::vector<std::string> lines;
    size_t from = 0;
    // A trailing line feed yields a final empty line, and an empty reply yields one empty line.
    for (;;) {
        const auto at = reply.find('\n', from);
        if (at == std::string_view::npos) {
            lines.emplace_back(reply.substr(from));
            return lines;
        }
        lines.emplace_back(reply.substr(from, at - from));
        from = at + 1;
    }
}

int VideoIdCount(const std::vector<std::string>& lines)
{
    for (const auto& line : lines) {
        if (!has(line, "maxvideochan="))
            continue;
        const int n = WholeNumber<int16_t>(valueOf(line)).value_or(0);
        // "maxvideochan=3" gives 3 entries. A value of 0, 1, a negative or one that does not parse
        // gives 1, anything above 64 gives 64, and only the first such line counts.
        return n < 2 ? 1 : std::min(n, kMaxVideoIds);
    }
    return 1;
}

CapabilityRead ReadCapabilities(
    const std::vector<std::string>& lines, const std::string& address, const std::string& storedFormat)
{
    CapabilityRead out;
    // Every entry exists from the start, so the early return below still hands back the full-size
    // list with the later entries unfilled.
    out.list.resize(static_cast<size_t>(VideoIdCount(lines)));
    // Each line's video IDs, found once.
    std::vector<std::vector<int>> ids;
    ids.reserve(lines.size());
    for (const auto& line : lines)
        ids.push_back(videoIdsOf(line));

    // Pass 1: the current format.
    for (size_t k = 0; k < out.list.size(); ++k) {
        auto& e = out.list[k];
        // Each entry gets the caller's address, and a non-empty ipaddr is what marks a record as
        // holding capabilities.
        e.ipaddr = address;
        const int id = static_cast<int>(k) + 1;
        for (size_t i = 0; i < lines.size(); ++i) {
            // Only the first videoformatstate line of this video ID counts, because of the break
            // below.
            if (!belongs(ids[i], id) || !has(lines[i], "videoformatstate="))
                continue;
            const auto codes = SplitText(valueOf(lines[i]), ",");
            // A single code is taken as it is, and several codes with no stored format take the
            // first. Otherwise the code whose name equals the stored format wins, and if none does
            // the state stays empty.
            if (codes.size() == 1) {
                e.videoformatstate = formatName(codes[0]);
            } else if (codes.size() > 1 && storedFormat.empty()) {
                e.videoformatstate = formatName(codes[0]);
            } else {
                for (const auto& code : codes) {
                    if (formatName(code) == storedFormat) {
                        e.videoformatstate = storedFormat;
                        break;
                    }
                }
            }
            break;
        }
    }

    // Pass 2: everything else, per format at the entry's format index.
    int f = 0;
    // f lives outside the loop, so an entry whose format name is unknown reuses the previous
    // entry's index; the first entry falls back to 0, the MJPEG slot.
    for (size_t k = 0; k < out.list.size(); ++k) {
        auto& e = out.list[k];
        e.ipaddr = address;
        f = formatIndex(e.videoformatstate, f);
        const int id = static_cast<int>(k) + 1;
        for (size_t i = 0; i < lines.size(); ++i) {
            const auto& line = lines[i];
            // Lines tagged "multi." are skipped even when they carry this video ID.
            if (belongs(ids[i], id) && !has(line, "multi."))
                readKeys(e, line, f);
            // ONVIF keys are read from every line, whatever its video ID, once the brand read so
            // far for this entry is the ONVIF brand.
            if (e.brand == kOnvifBrand)
                readOnvifKeys(e, line);
        }
        // A resolution list of empty groups or an all-zero frame-rate range ends reading, with
        // unusable set to this entry's position.
        if (e.resolutionlist == ";;" || e.fpsrange == "0,0,0;0,0,0;0,0,0") {
            out.unusable = static_cast<int>(k);
            return out;
        }
    }
    return out;
}

DetectCamInfo StoredCapability(const db::KDTInfo& k, int c)
{
    // c must be a valid position in every per-channel array of k, since no bounds are checked.
    const auto ch = static_cast<size_t>(c);
    DetectCamInfo e;
    e.ipaddr = k.sSub_CH_IP[ch];
    e.brand = k.iSub_CH_Brand[ch];
    e.videoformatlist = k.sCH_FMTList[ch];
    e.videoformatstate = k.sSub_CH_VideoFormat[ch];
    e.resolutionlist = k.sCH_ResolutionList[ch];
    e.resolutionstate = k.sSub_CH_Resolution[ch];
    e.qualityrange = k.sCH_Quality_Range[ch];
    // Numeric settings become decimal text, so stored and detected records fill the lists the same
    // way.
    e.qualitystate = std::to_string(k.iCH_Quality[ch]);
    e.fpsrange = k.sCH_FPS_Range[ch];
    e.fpsstate = std::to_string(k.iCH_FPS[ch]);
    e.bitraterange = k.sCH_BitRate_Range[ch];
    e.bitratestate = std::to_string(k.iCH_BitRate[ch]);
    e.ratectrlrange = k.sCH_RateCtrl_Range[ch];
    e.ratectrlstate = std::to_string(k.iCH_RateCtrl[ch]);
    e.relativeformat = k.sCH_Relativeformat[ch];
    e.speedrange = k.sCH_PTZ_Speed_Range[ch];
    e.moverange = k.sCH_PTZ_PanTilt_Range[ch];
    e.movecontcap = k.iCH_PTZ_MoveContCap[ch];
    e.zoomcontcap = k.iCH_PTZ_ZoomContCap[ch];
    e.focuscontcap = k.iCH_PTZ_FocusContCap[ch];
    e.iriscontcap = k.iCH_PTZ_IrisContCap[ch];
    // The ONVIF slots stay empty for every other brand.
    if (e.brand == kOnvifBrand) {
        e.onvifqualityrange = k.sCH_Onvif_Quality[ch];
        e.onviffpsrange = { k.sCH_Onvif_JPEG_FPS[ch], k.sCH_Onvif_MPEG_FPS[ch], k.sCH_Onvif_H264_FPS[ch] };
        e.onvifresolution = { k.sCH_Onvif_JPEG_Resolution[ch], k.sCH_Onvif_MPEG_Resolution[ch],
            k.sCH_Onvif_H264_Resolution[ch] };
    }
    return e;
}

std::string ShownReplyText(std::string_view reply)
{
    // kShownMax counts bytes, not characters.
    std::string shown(reply.substr(0, kShownMax));
    if (reply.size() <= kShownMax)
        return shown;
    // A cut in the middle of a UTF-8 sequence drops the partial character.
    while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80)
        shown.pop_back();
    // After trailing continuation bytes are dropped, a remaining lead byte is dropped as well. A
    // cut two bytes into a three-byte character loses both bytes, and a multi-byte character that
    // ends exactly at the cut is removed too.
    if (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0x80) != 0)
        shown.pop_back();
    return shown;
}

} // namespace setup::nvr::profiles
