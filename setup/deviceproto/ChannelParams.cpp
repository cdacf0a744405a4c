/*
 * Reads the text answers of a channel's parameter groups into one channel of KDTInfo, and maps
 * stream codes to profile texts and back. Each public parser hands a static key table to parse.
 * parse splits the answer into segments at every "camera", finds each key contained in a segment
 * and stores that segment's value into the member the key points to. The value is stored as text,
 * as a 16-bit number or as a format name. The Get* mappers share codeMap, each with its own pair
 * table and match rule.
 */
#include "setup/deviceproto/ChannelParams.h"

#include "common/devicecmd/XmlReply.h"
#include "common/log/Module_Log.h"

#include <QString>

#include <variant>
#include <vector>

namespace Module_PublicFunction {

using Module_DB_Access::KDTInfo;
using Module_DB_Access::kMaxChannel;

namespace {

// The answer falls into segments at every "camera"; the text before the first is a segment too.
std::vector<std::string_view> segments(std::string_view answer)
{
    // "x camera.a=1\ncamera.b=2" gives "x ", "camera.a=1\n" and "camera.b=2"; a text with no
    // "camera" is one segment.
    std::vector<std::string_view> out;
    size_t start = 0;
    for (size_t at = answer.find("camera"); at != std::string_view::npos;
         at = answer.find("camera", at + 1)) {
        // The segments are views into answer, so answer must outlive them; parse uses them within
        // the same call.
        out.push_back(answer.substr(start, at - start));
        start = at;
    }
    out.push_back(answer.substr(start));
    return out;
}

// Between the first and the second '=', every LF removed.
std::string valueOf(std::string_view segment)
{
    // parse only calls this after finding a key that ends in '=', so first is found. The value
    // runs from the segment's first '=', wherever the key sits: "camera1.fps=30\n" gives "30".
    const auto first = segment.find('=');
    const auto second = segment.find('=', first + 1);
    std::string v(segment.substr(
        first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
    // Only LF is removed; a CR before it stays in the value.
    std::erase(v, '\n');
    return v;
}

using Text64 = Module_DB_Access::PerChannel<std::string> KDTInfo::*;
using Short64 = Module_DB_Access::PerChannel<int16_t> KDTInfo::*;
struct FormatName { }; // the live format, stored as its name
using Target = std::variant<Text64, Short64, FormatName>;
struct Key {
    // The text is searched anywhere in a segment. Because it ends with '=', "customfps=" does not
    // also match inside "customfpslist=".
    std::string_view text;
    Target target;
};

// Applies only to numeric keys whose value gives no number.
enum class OnBadValue { LogAndGoOn, LogAndStop };

void parse(KDTInfo& kdt, std::string_view answer, int16_t channel, const std::vector<Key>& keys,
    std::string_view label, OnBadValue onBad, bool logEveryKeyOutOfRange)
{
    const std::string where = "Module_PublicFunction - " + std::string(label);
    for (std::string_view segment : segments(answer)) {
        for (const Key& key : keys) {
            if (segment.find(key.text) == std::string_view::npos)
                continue;
            // The channel is checked only once a key matches, so an answer with no known key logs
            // nothing even for a bad channel. With logEveryKeyOutOfRange each matching key logs;
            // otherwise the first one ends the call.
            if (channel < 0 || channel >= kMaxChannel) {
                Module_Log::LogError(where, "channel index out of range: " + std::to_string(channel));
                if (!logEveryKeyOutOfRange)
                    return;
                continue;
            }
            const std::string value = valueOf(segment);
            // Every segment is checked against every key, so a segment that matches two keys is
            // stored into both.
            if (const auto* text = std::get_if<Text64>(&key.target)) {
                (kdt.**text)[channel] = value;
            } else if (std::holds_alternative<FormatName>(key.target)) {
                // The format code is stored as its name, so "1024" becomes "H.264". An unknown or
                // non-numeric code stores an empty string.
                kdt.sSub_CH_VideoFormat[channel] = GetFMTNameFromCode(value, 0);
            } else {
                const auto n = Module_XML::ToInt16(value);
                if (!n) {
                    Module_Log::LogError(where, "not a number: " + value);
                    // LogAndStop returns at once, leaving all later segments unread; LogAndGoOn
                    // skips only this key.
                    if (onBad == OnBadValue::LogAndStop)
                        return;
                    continue;
                }
                (kdt.*std::get<Short64>(key.target))[channel] = *n;
            }
        }
    }
}

struct Pair {
    int16_t code;
    std::string_view text;
};

enum class Match { IgnoreCase, Exact, UpperOnly };

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    // Both sides are read as UTF-8 and compared by Qt without case, so "full" matches "Full".
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive)
        == 0;
}

std::string codeMap(std::string_view input, int16_t direction, const std::vector<Pair>& pairs, Match match,
    std::string_view name)
{
    // Empty input is read as "N/A". Toward codes it yields "-1" in the tables that hold N/A;
    // toward texts it fails the number check and logs.
    const std::string_view in = input.empty() ? std::string_view("N/A") : input;
    if (direction == 0) {
        // Direction 0 needs a number: "3" with GetsBitrate gives "256K", while "abc" logs and
        // returns empty.
        const auto code = Module_XML::ToInt16(in);
        if (!code) {
            Module_Log::LogError(
                "Module_PublicFunction - " + std::string(name), "not a code: " + std::string(in));
            return {};
        }
        for (const Pair& p : pairs)
            if (p.code == *code)
                return std::string(p.text);
        return {};
    }
    // Any other direction returns empty without logging.
    if (direction != 1)
        return {};
    for (const Pair& p : pairs) {
        // UpperOnly and Exact both compare exactly here; only IgnoreCase folds case.
        // GetsBitrate("256k", 1) gives "3", but GetsRateControl("vbr", 1) gives empty.
        const bool same = match == Match::IgnoreCase ? sameIgnoringCase(in, p.text) : in == p.text;
        if (same)
            return std::to_string(p.code);
    }
    return {};
}

} // namespace

void CHImageInfoPaser(KDTInfo& kdt, std::string_view answer, int16_t channel)
{
    static const std::vector<Key> keys = {
        { ".resolution=", &KDTInfo::sSub_CH_Resolution },
        { "multistream=", &KDTInfo::iCH_MultiStream },
        { "liveformat=", FormatName {} },
        { ".fps=", &KDTInfo::iCH_FPS },
        { "quality=", &KDTInfo::iCH_Quality },
        { "rotation=", &KDTInfo::iCH_Rotation },
        { "ratectrlmode=", &KDTInfo::iCH_RateCtrl },
        { "bitrate=", &KDTInfo::iCH_BitRate },
        { "resolutionlist=", &KDTInfo::sCH_ResolutionList },
        { ".formatlist=", &KDTInfo::sCH_FMTList },
        { "goplength=", &KDTInfo::iCH_GOP },
        { "fpsrange=", &KDTInfo::sCH_FPS_Range },
        { "qualityrange=", &KDTInfo::sCH_Quality_Range },
        { "ratectrlrange=", &KDTInfo::sCH_RateCtrl_Range },
        { "bitraterange=", &KDTInfo::sCH_BitRate_Range },
        { "customfpslist=", &KDTInfo::sCH_FPS_List_Customer },
        { "customfps=", &KDTInfo::sCH_FPS_Customer },
    };
    // Image answers log every key that meets a bad channel, and they skip non-numbers and read on.
    parse(kdt, answer, channel, keys, "CHImageInfoPaser", OnBadValue::LogAndGoOn, true);
}

void CHPTZInfoPaser(KDTInfo& kdt, std::string_view answer, int16_t channel)
{
    static const std::vector<Key> keys = {
        { "speedrange=", &KDTInfo::sCH_PTZ_Speed_Range },
        { "moverange=", &KDTInfo::sCH_PTZ_PanTilt_Range },
        { "movecontcap=", &KDTInfo::iCH_PTZ_MoveContCap },
        { "zoomcontcap=", &KDTInfo::iCH_PTZ_ZoomContCap },
        { "focuscontcap=", &KDTInfo::iCH_PTZ_FocusContCap },
        { "iriscontcap=", &KDTInfo::iCH_PTZ_IrisContCap },
    };
    // PTZ answers stop at the first out-of-range channel or non-number.
    parse(kdt, answer, channel, keys, "CHPTZInfoPaser", OnBadValue::LogAndStop, false);
}

void CHOnvifInfoPaser(KDTInfo& kdt, std::string_view answer, int16_t channel)
{
    static const std::vector<Key> keys = {
        { ".qualityrange=", &KDTInfo::sCH_Onvif_Quality },
        { ".jpegfpsrange=", &KDTInfo::sCH_Onvif_JPEG_FPS },
        { ".mpegfpsrange=", &KDTInfo::sCH_Onvif_MPEG_FPS },
        { ".h264fpsrange=", &KDTInfo::sCH_Onvif_H264_FPS },
        { ".jpegresolution=", &KDTInfo::sCH_Onvif_JPEG_Resolution },
        { ".mpegresolution=", &KDTInfo::sCH_Onvif_MPEG_Resolution },
        { ".h264resolution=", &KDTInfo::sCH_Onvif_H264_Resolution },
    };
    // All Onvif keys are texts, so only the channel check can end the walk early.
    parse(kdt, answer, channel, keys, "CHOnvifInfoPaser", OnBadValue::LogAndStop, false);
}

std::string GetFMTNameFromCode(std::string_view input, int16_t direction)
{
    // There is no N/A pair here, so empty input maps to nothing in either direction.
    static const std::vector<Pair> pairs = { { 256, "MJPEG" }, { 768, "MPEG4" }, { 1024, "H.264" } };
    return codeMap(input, direction, pairs, Match::Exact, "GetFMTNameFromCode");
}

std::string GetFPSMapping(std::string_view input, int16_t direction)
{
    static const std::vector<Pair> pairs
        = { { 0, "Full" }, { 1, "1" }, { 2, "5" }, { 3, "10" }, { 4, "15" }, { 5, "20" }, { -1, "N/A" } };
    return codeMap(input, direction, pairs, Match::IgnoreCase, "GetFPSMapping");
}

std::string GetsBitrate(std::string_view input, int16_t direction)
{
    static const std::vector<Pair> pairs = { { 0, "Full" }, { 1, "64K" }, { 2, "128K" }, { 3, "256K" },
        { 4, "512K" }, { 5, "768K" }, { 6, "1024K" }, { 7, "1536K" }, { 8, "2048K" }, { -1, "N/A" } };
    return codeMap(input, direction, pairs, Match::IgnoreCase, "GetsBitrate");
}

std::string GetsRateControl(std::string_view input, int16_t direction)
{
    // The texts are upper case already, so the upper-only comparison is an exact one.
    static const std::vector<Pair> pairs = { { 0, "VBR" }, { 1, "CBR" }, { -1, "N/A" } };
    return codeMap(input, direction, pairs, Match::UpperOnly, "GetsRateControl");
}

} // namespace Module_PublicFunction
