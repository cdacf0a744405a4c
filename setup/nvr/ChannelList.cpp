/*
 * Reads a recorder's channel list and merges it into the recorder's server record. ReadChannelList
 * clears every channel address and then branches on the family. "KDT" sends one numbered command
 * per channel and maps its results by position through StoreChannelResults; any other family sends
 * one XML channel-detail request. DetectResultProcess reads into fresh records first and leaves
 * the destination untouched if the read fails. Otherwise it resets the destination's channels and
 * copies channels while the overall channel limit allows. For KDT it also fetches per-channel
 * parameter groups and normalises the resolution lists.
 */
#include "setup/nvr/ChannelList.h"

#include "common/devicecmd/EscapeText.h"
#include "common/lang/LangText.h"
#include "setup/deviceproto/ChannelCommands.h"
#include "setup/deviceproto/ChannelDetail.h"
#include "setup/deviceproto/ChannelParams.h"
#include "setup/nvr/Readings.h"
#include "setup/nvr/RecorderLink.h"

#include <memory>

namespace setup::nvr {

namespace db = Module_DB_Access;

namespace {

// Command number sent once per channel; kChannelResults is the number of result fields asked for.
constexpr int16_t kChannelCommand = 15;
constexpr int kChannelResults = kChannelResultCount;
constexpr int16_t kOnvifBrand = 55;

// A text that is not a whole number of type T leaves the field's previous value in place.
template <class T> void readNumber(const std::string& text, T& field)
{
    field = WholeNumber<T>(text).value_or(field);
}

// Maps the recorder's codec code to its name. An unknown code returns the kept name, so for
// example "1024" gives "H.264" while "512" leaves the field as it was.
std::string codecWord(const std::string& code, const std::string& kept)
{
    if (code == "256")
        return "MJPEG";
    if (code == "768")
        return "MPEG4";
    if (code == "1024")
        return "H.264";
    return kept;
}

// For channel 0 and ".ptz" this builds "/param.cgi?action=get&group=camera_c1.ptz".
std::string group(int ch, const char* name)
{
    return "/param.cgi?action=get&group=camera_c" + std::to_string(ch + 1) + name;
}

// Success is judged by a plain substring search for RET="0" anywhere in the reply.
bool holdsZeroResult(const std::string& reply)
{
    return reply.find("RET=\"0\"") != std::string::npos;
}

ChannelReadOutcome readKdtChannels(RecorderLink& link, int16_t n, db::KDTInfo& detect)
{
    for (int ch = 0; ch < db::kMaxChannel; ++ch) {
        // Channels at or beyond n are emptied without being queried.
        if (ch >= n) {
            EmptyDetectChannel(detect, ch);
            continue;
        }
        const auto reply = link.command(kChannelCommand, static_cast<int16_t>(ch + 1), kChannelResults);
        // A negative code aborts the whole read with that code's error text. Channels read before
        // the failure stay written in detect, which is a throwaway record here.
        if (reply.code < 0)
            return { false, Module_PublicFunction::GetErrorCodeText(reply.code).toStdString() };
        const auto& r = reply.results;
        // An empty first result, the channel address, means the slot has no camera.
        if (r[0].empty()) {
            EmptyDetectChannel(detect, ch);
            continue;
        }
        detect.iSub_Channel[ch] = detect.iSub_ChannelID[ch] = static_cast<int16_t>(ch + 1);
        StoreChannelResults(detect, ch, r);
    }
    return {};
}

ChannelReadOutcome readXmlChannels(
    RecorderLink& link, int16_t n, db::KDTInfo& detect, db::KDTProInfo& detectPro)
{
    const std::string reply = link.xml(Module_XML::Get_Init_ChannelDetail_XML(false, n));
    // A refusal is no channel list either: reading it as "no cameras" would commit the
    // recorder's channels empty.
    if (reply.empty() || !holdsZeroResult(reply))
        return { false, LangString(7) };
    // The XML fills the channel fields. The loop below then numbers and powers channels below n
    // and empties the rest, overriding whatever the XML held there.
    Module_XML::Load_ChannelDetailInfo_XML(reply, detect, detectPro);
    for (int ch = 0; ch < db::kMaxChannel; ++ch) {
        if (ch < n) {
            detect.iSub_Channel[ch] = detect.iSub_ChannelID[ch] = static_cast<int16_t>(ch + 1);
            detect.iPower[ch] = 1;
        } else {
            EmptyDetectChannel(detect, ch);
        }
    }
    return {};
}

// Copies the per-channel camera, stream and PTZ fields. The channel numbers are set by the caller,
// and the ONVIF strings are not copied here.
void copyChannel(const db::KDTInfo& from, db::KDTInfo& to, int ch)
{
    to.sSub_CH_Name[ch] = from.sSub_CH_Name[ch];
    to.sSub_CH_IP[ch] = from.sSub_CH_IP[ch];
    to.iSub_CH_HttpPort[ch] = from.iSub_CH_HttpPort[ch];
    to.sSub_CH_UserName[ch] = from.sSub_CH_UserName[ch];
    to.sSub_CH_Password[ch] = from.sSub_CH_Password[ch];
    to.iSub_CH_Brand[ch] = from.iSub_CH_Brand[ch];
    to.sSub_CH_VideoFormat[ch] = from.sSub_CH_VideoFormat[ch];
    to.sSub_CH_Resolution[ch] = from.sSub_CH_Resolution[ch];
    to.iSub_CH_VideoID[ch] = from.iSub_CH_VideoID[ch];
    to.iSub_CH_Audio[ch] = from.iSub_CH_Audio[ch];
    to.sSub_CH_PTZCap[ch] = from.sSub_CH_PTZCap[ch];
    to.bSub_CH_PTZ[ch] = from.bSub_CH_PTZ[ch];
    to.sSub_CH_MD_FishEyeModeList[ch] = from.sSub_CH_MD_FishEyeModeList[ch];
    to.iSub_CH_VideoIDCount[ch] = from.iSub_CH_VideoIDCount[ch];
    to.iCH_FPS[ch] = from.iCH_FPS[ch];
    to.iCH_Quality[ch] = from.iCH_Quality[ch];
    to.iCH_RateCtrl[ch] = from.iCH_RateCtrl[ch];
    to.iCH_BitRate[ch] = from.iCH_BitRate[ch];
    to.iCH_GOP[ch] = from.iCH_GOP[ch];
    to.sCH_FMTList[ch] = from.sCH_FMTList[ch];
    to.sCH_PTZ_Speed_Range[ch] = from.sCH_PTZ_Speed_Range[ch];
    to.iCH_PTZ_ZoomContCap[ch] = from.iCH_PTZ_ZoomContCap[ch];
    to.iCH_PTZ_FocusContCap[ch] = from.iCH_PTZ_FocusContCap[ch];
    to.iCH_PTZ_IrisContCap[ch] = from.iCH_PTZ_IrisContCap[ch];
    to.iCH_PTZ_MoveContCap[ch] = from.iCH_PTZ_MoveContCap[ch];
    to.sCH_PTZ_PanTilt_Range[ch] = from.sCH_PTZ_PanTilt_Range[ch];
    to.sSub_CH_FishEyeMode[ch] = from.sSub_CH_FishEyeMode[ch];
    to.sCH_ResolutionList[ch] = from.sCH_ResolutionList[ch];
    to.iPower[ch] = from.iPower[ch];
}

// Used only on the non-KDT path, where the XML load fills the pro record.
void copyPro(const db::KDTProInfo& from, db::KDTProInfo& to, int ch)
{
    to.bCH_Pro_ABS[ch] = from.bCH_Pro_ABS[ch];
    to.bCH_Pro_SetPreset[ch] = from.bCH_Pro_SetPreset[ch];
    to.iCH_Pro_SyncPreset[ch] = from.iCH_Pro_SyncPreset[ch];
    to.iCH_Pro_AutoPanMode[ch] = from.iCH_Pro_AutoPanMode[ch];
    to.CH_Pro_Streams[ch] = from.CH_Pro_Streams[ch];
    to.sCH_Pro_Mac[ch] = from.sCH_Pro_Mac[ch];
    to.sCH_Pro_Model[ch] = from.sCH_Pro_Model[ch];
    to.lCH_Pro_RTPSPort[ch] = from.lCH_Pro_RTPSPort[ch];
    to.sCH_Pro_AudioType[ch] = from.sCH_Pro_AudioType[ch];
    to.sCH_Pro_LensModeList[ch] = from.sCH_Pro_LensModeList[ch];
    to.sCH_Pro_LensMode[ch] = from.sCH_Pro_LensMode[ch];
    to.sCH_Pro_LeftDisplayModeList[ch] = from.sCH_Pro_LeftDisplayModeList[ch];
    to.sCH_Pro_LeftDisplayMode[ch] = from.sCH_Pro_LeftDisplayMode[ch];
    to.sCH_Pro_RightDisplayModeList[ch] = from.sCH_Pro_RightDisplayModeList[ch];
    to.sCH_Pro_RightDisplayMode[ch] = from.sCH_Pro_RightDisplayMode[ch];
}

// Always returns at least one part: "" gives {""}, and "a;b;" gives {"a","b",""}.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at = s.find(sep); at != std::string::npos; at = s.find(sep, from)) {
        parts.push_back(s.substr(from, at - from));
        from = at + 1;
    }
    parts.push_back(s.substr(from));
    return parts;
}

std::string withoutLineFeeds(std::string s)
{
    std::erase(s, '\n');
    return s;
}

} // namespace

void StoreChannelResults(db::KDTInfo& k, int c, const std::vector<std::string>& r)
{
    // An out-of-range channel or a short result vector changes nothing. The indices below are
    // fixed positions in the recorder's reply.
    if (c < 0 || c >= db::kMaxChannel || r.size() < static_cast<size_t>(kChannelResultCount))
        return;
    const auto ch = static_cast<size_t>(c);
    k.sSub_CH_Name[ch] = Module_PublicFunction::Unescape(r[6]);
    k.sSub_CH_IP[ch] = r[0];
    readNumber(r[1], k.iSub_CH_HttpPort[ch]);
    k.sSub_CH_UserName[ch] = r[2];
    k.sSub_CH_Password[ch] = r[3];
    k.sSub_CH_VideoFormat[ch] = codecWord(r[4], k.sSub_CH_VideoFormat[ch]);
    k.sSub_CH_Resolution[ch] = r[5];
    readNumber(r[7], k.iSub_CH_Brand[ch]);
    // "0" no PTZ, another digit PTZ; anything else leaves the flag.
    k.sSub_CH_PTZCap[ch] = r[15];
    if (!r[15].empty() && r[15].front() >= '0' && r[15].front() <= '9')
        k.bSub_CH_PTZ[ch] = r[15].front() != '0';
    readNumber(r[8], k.iSub_CH_Audio[ch]);
    readNumber(r[17], k.iSub_CH_VideoID[ch]);
    readNumber(r[21], k.iCH_Quality[ch]);
    readNumber(r[23], k.iCH_BitRate[ch]);
    readNumber(r[20], k.iCH_FPS[ch]);
    readNumber(r[22], k.iCH_RateCtrl[ch]);
    k.sSub_CH_MD_FishEyeModeList[ch] = r[19];
    // A channel that got results is always marked powered.
    k.iPower[ch] = 1;
}

// An empty channel keeps its one-based numbering, port 80 and power 1, so it stays addressable
// while holding no camera.
void EmptyDetectChannel(db::KDTInfo& d, int ch)
{
    d.iSub_Channel[ch] = d.iSub_ChannelID[ch] = static_cast<int16_t>(ch + 1);
    d.sSub_CH_Name[ch].clear();
    d.sSub_CH_IP[ch].clear();
    d.sSub_CH_UserName[ch].clear();
    d.sSub_CH_Password[ch].clear();
    d.iSub_CH_HttpPort[ch] = 80;
    d.iSub_CH_Brand[ch] = 0;
    d.sSub_CH_VideoFormat[ch].clear();
    d.sSub_CH_Resolution[ch].clear();
    d.iSub_CH_VideoID[ch] = 0;
    d.iSub_CH_Audio[ch] = 0;
    d.sSub_CH_PTZCap[ch].clear();
    d.bSub_CH_PTZ[ch] = false;
    d.sSub_CH_MD_FishEyeModeList[ch].clear();
    d.iPower[ch] = 1;
}

// Wipes everything a detection can fill. -1 marks unknown numeric settings, while
// EmptyDetectChannel alone would leave stream, PTZ, ONVIF and pro fields behind.
void ResetDetectedChannels(db::KDTInfo& k, db::KDTProInfo& p)
{
    for (int ch = 0; ch < db::kMaxChannel; ++ch) {
        EmptyDetectChannel(k, ch);
        k.sSub_CH_FishEyeMode[ch].clear();
        k.iSub_CH_VideoIDCount[ch] = -1;
        k.iCH_FPS[ch] = k.iCH_Quality[ch] = k.iCH_RateCtrl[ch] = k.iCH_BitRate[ch] = k.iCH_GOP[ch] = -1;
        k.sCH_FMTList[ch].clear();
        k.sCH_ResolutionList[ch].clear();
        k.sCH_PTZ_Speed_Range[ch].clear();
        k.sCH_PTZ_PanTilt_Range[ch].clear();
        k.iCH_PTZ_MoveContCap[ch] = k.iCH_PTZ_ZoomContCap[ch] = -1;
        k.iCH_PTZ_FocusContCap[ch] = k.iCH_PTZ_IrisContCap[ch] = -1;
        for (auto* onvif :
            { &k.sCH_Onvif_Quality, &k.sCH_Onvif_JPEG_FPS, &k.sCH_Onvif_MPEG_FPS, &k.sCH_Onvif_H264_FPS,
                &k.sCH_Onvif_JPEG_Resolution, &k.sCH_Onvif_MPEG_Resolution, &k.sCH_Onvif_H264_Resolution })
            (*onvif)[ch].clear();
        p.bCH_Pro_ABS[ch] = p.bCH_Pro_SetPreset[ch] = false;
        p.iCH_Pro_SyncPreset[ch] = p.iCH_Pro_AutoPanMode[ch] = -1;
        p.CH_Pro_Streams[ch] = {};
        for (auto* t : { &p.sCH_Pro_Mac, &p.sCH_Pro_Model, &p.sCH_Pro_AudioType, &p.sCH_Pro_LensModeList,
                 &p.sCH_Pro_LensMode, &p.sCH_Pro_LeftDisplayModeList, &p.sCH_Pro_LeftDisplayMode,
                 &p.sCH_Pro_RightDisplayModeList, &p.sCH_Pro_RightDisplayMode })
            (*t)[ch].clear();
        p.lCH_Pro_RTPSPort[ch] = -1;
    }
}

// Normalises each addressed channel's resolution list to three ';'-separated places in fixed codec
// order 256, 768, 1024; lists with three or more parts are left alone. p counts the supported
// codecs seen so far, picking the matching part. For example, FMTList "256,1024" with list
// "640x480;1280x720" gives "640x480;;1280x720".
void RebuildResolutionList(db::KDTInfo& k)
{
    static constexpr const char* kCodes[] = { "256", "768", "1024" };
    for (int ch = 0; ch < db::kMaxChannel; ++ch) {
        if (k.sSub_CH_IP[ch].empty())
            continue;
        const std::string& list = k.sCH_ResolutionList[ch];
        const auto parts = split(list, ';');
        if (parts.size() >= 3)
            continue;
        std::array<std::string, 3> places;
        int p = -1;
        for (size_t f = 0; f < places.size(); ++f) {
            if (k.sCH_FMTList[ch].find(kCodes[f]) == std::string::npos)
                continue;
            ++p;
            if (list.empty())
                places[f].clear();
            else if (list.find(';') == std::string::npos)
                places[f] = f == 0 ? withoutLineFeeds(list) : std::string();
            else if (static_cast<size_t>(p) < parts.size())
                places[f] = withoutLineFeeds(parts[static_cast<size_t>(p)]);
        }
        k.sCH_ResolutionList[ch] = places[0] + ";" + places[1] + ";" + places[2];
    }
}

ChannelReadOutcome ReadChannelList(
    RecorderLink& link, int16_t n, std::string_view family, db::KDTInfo& detect, db::KDTProInfo& detectPro)
{
    // Clearing all addresses first means any channel the read does not fill ends up empty.
    for (auto& ip : detect.sSub_CH_IP)
        ip.clear();
    // Only the exact family "KDT" uses the per-channel command path; every other family goes
    // through XML.
    if (family == "KDT")
        return readKdtChannels(link, n, detect);
    return readXmlChannels(link, n, detect, detectPro);
}

ChannelReadOutcome DetectResultProcess(RecorderLink& link, int16_t n, int16_t& total, bool redetect,
    std::string_view family, db::KDTInfo& dest, db::KDTProInfo& destPro)
{
    // Fresh records per detection, so one recorder's names, accounts and codecs never
    // reach the next.
    auto detect = std::make_unique<db::KDTInfo>();
    auto detectPro = std::make_unique<db::KDTProInfo>();
    const ChannelReadOutcome read = ReadChannelList(link, n, family, *detect, *detectPro);
    if (!read.ok)
        return read;
    // On re-detection the destination's currently filled channels are taken off total, so a
    // recorder's old channels do not count against its own new ones: total 30 with 8 own becomes
    // 22.
    if (redetect) {
        int own = 0;
        for (const auto& ip : dest.sSub_CH_IP)
            own += ip.empty() ? 0 : 1;
        total = static_cast<int16_t>(total - own);
    }
    // The reset happens only after a successful read, and channels not copied below stay blank.
    ResetDetectedChannels(dest, destPro);
    const bool kdtFamily = family == "KDT";
    for (int ch = 0; ch < n && ch < db::kMaxChannel; ++ch) {
        // Channel ch is copied only while total + ch + 1 stays within kChannelTotalLimit. With
        // total at the limit minus 2, channels 0 and 1 are copied and the loop stops at 2.
        if (ch + 1 + total >= kChannelTotalLimit + 1)
            break;
        // bModified is set only when at least one channel is copied.
        dest.bModified = true;
        dest.iSub_Channel[ch] = dest.iSub_ChannelID[ch] = static_cast<int16_t>(ch + 1);
        copyChannel(*detect, dest, ch);
        if (kdtFamily) {
            const auto index = static_cast<int16_t>(ch);
            // The KDT path makes extra requests for each copied channel: the image and PTZ groups
            // always, and the ONVIF group only when the detected brand is kOnvifBrand.
            Module_PublicFunction::CHImageInfoPaser(dest, link.get(group(ch, ".image")), index);
            Module_PublicFunction::CHPTZInfoPaser(dest, link.get(group(ch, ".ptz")), index);
            if (detect->iSub_CH_Brand[ch] == kOnvifBrand)
                Module_PublicFunction::CHOnvifInfoPaser(dest, link.get(group(ch, ".onvif")), index);
        } else {
            copyPro(*detectPro, destPro, ch);
        }
    }
    // Runs after every channel is copied, over the whole destination record.
    if (kdtFamily)
        RebuildResolutionList(dest);
    return {};
}

} // namespace setup::nvr
