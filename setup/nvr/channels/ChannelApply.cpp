/*
 * Applies a camera to one recorder channel, or frees the channel, on the device and then in the
 * slot. ApplyChannel builds a ChannelAddInfo from the typed boxes and the stored pro info. KDT856
 * recorders get an XML add, a config reload and a re-read of the channel. Other recorders get
 * control command 15 with numbered parameters, an optional lens command, a pause and an execute
 * read-back. FreeChannel removes the camera by XML or by command, then clears the channel in the
 * slot.
 */
#include "setup/nvr/channels/ChannelApply.h"

#include "common/devicecmd/EscapeText.h"
#include "common/devicecmd/XmlDocuments.h"
#include "common/devicecmd/XmlTransport.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "platform/quillon/Quillon.h"
#include "setup/deviceproto/ChannelCommands.h"
#include "setup/deviceproto/ChannelDetail.h"
#include "setup/deviceproto/ChannelParams.h"
#include "setup/deviceproto/ServiceCommands.h"
#include "setup/nvr/ChannelList.h"
#include "setup/nvr/channels/ChannelRules.h"

namespace setup::nvr::channels {

namespace db = Module_DB_Access;

namespace {

// Command 15 is used both to add and to free a channel, and command 10 sends the lens mode.
// kDualLensBrand is the capability brand that triggers the lens command, and kReloadChannels is
// the reload argument sent after XML changes.
constexpr int kChannelCommand = 15;
constexpr int kLensCommand = 10;
constexpr int32_t kDualLensBrand = 20;
constexpr int16_t kReloadChannels = 7;
constexpr int kDefaultTimeout_s = platform::quillon::Quillon::kDefaultTimeoutSeconds;

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Every failure is logged under the same source name and a prefix from language text 608, with the
// detail appended after "ERR : ".
void logFailure(const std::string& detail)
{
    Module_Log::LogError("Form_CameraSetting - cmbeditCam_Click",
        Module_PublicFunction::GetLangText(608).toStdString() + "ERR : " + detail);
}

std::string sendXml(ApplyContext& c, const std::string& document)
{
    const auto& k = c.kdt;
    return Module_PublicFunction::SendXMLWithTranmit(c.control, k.sKDT_IP, k.iKDT_HttpPort, k.sKDT_UserName,
        k.sKDT_Password, 1, document, 1, 1, c.timeouts.request_s);
}

// A reply counts as accepted only when it is non-empty and its request result is zero or above.
bool accepted(const std::string& reply)
{
    return !reply.empty() && Module_XML::CheckSendRequestRet(reply) >= 0;
}

// The caller checks for an empty reply before this.
bool resultZero(const std::string& reply)
{
    return Module_XML::CheckCMDReturn(reply) == 0;
}

// The control's prepared command: sent, released, and the control's time-out back at 60 on
// every way out.
int sendCommand(
    ApplyContext& c, int code, const std::vector<std::pair<int, std::string>>& params, int32_t wait_s)
{
    const auto& k = c.kdt;
    // The channel number sent is ch + 1, and the parameters are set as text in the order given.
    c.control.setTimeout(wait_s);
    const int h = c.control.CreateCommand(0);
    for (const auto& [p, value] : params)
        c.control.SetCommandParam(h, p, q(value));
    const int r = c.control.SendCommand(
        h, q(k.sKDT_IP), k.iKDT_HttpPort, q(k.sKDT_UserName), q(k.sKDT_Password), 1, c.ch + 1, code, 1);
    c.control.ReleaseRequest(0, h);
    c.control.setTimeout(kDefaultTimeout_s);
    return r;
}

// The error code's own text is used, or language text 7 when the code has none. The code is logged
// in either case.
ApplyOutcome refused(int r)
{
    std::string text = Module_PublicFunction::GetErrorCodeText(r).toStdString();
    if (text.empty())
        text = Module_PublicFunction::GetLangText(7).toStdString();
    logFailure(std::to_string(r));
    return { false, 0, text, true, true };
}

// Copies the probe's capability lists into channel ch. The ONVIF FPS and resolution entries are
// taken from indices 0, 1 and 2 into the JPEG, MPEG and H264 fields.
void copyCapability(db::KDTInfo& k, size_t ch, const profiles::DetectCamInfo& r)
{
    k.sCH_FMTList[ch] = r.videoformatlist;
    k.sCH_ResolutionList[ch] = r.resolutionlist;
    k.sCH_Quality_Range[ch] = r.qualityrange;
    k.sCH_BitRate_Range[ch] = r.bitraterange;
    k.sCH_FPS_Range[ch] = r.fpsrange;
    k.sCH_RateCtrl_Range[ch] = r.ratectrlrange;
    k.sCH_Relativeformat[ch] = r.relativeformat;
    k.sCH_PTZ_Speed_Range[ch] = r.speedrange;
    k.sCH_PTZ_PanTilt_Range[ch] = r.moverange;
    k.iCH_PTZ_MoveContCap[ch] = r.movecontcap;
    k.iCH_PTZ_ZoomContCap[ch] = r.zoomcontcap;
    k.iCH_PTZ_FocusContCap[ch] = r.focuscontcap;
    k.iCH_PTZ_IrisContCap[ch] = r.iriscontcap;
    k.sCH_Onvif_Quality[ch] = r.onvifqualityrange;
    k.sCH_Onvif_JPEG_FPS[ch] = r.onviffpsrange[0];
    k.sCH_Onvif_MPEG_FPS[ch] = r.onviffpsrange[1];
    k.sCH_Onvif_H264_FPS[ch] = r.onviffpsrange[2];
    k.sCH_Onvif_JPEG_Resolution[ch] = r.onvifresolution[0];
    k.sCH_Onvif_MPEG_Resolution[ch] = r.onvifresolution[1];
    k.sCH_Onvif_H264_Resolution[ch] = r.onvifresolution[2];
}

// Returns channel ch to an empty state: power 1, port 80, no camera or credentials, quality,
// bitrate, FPS and rate control at -1, and every capability list cleared. The channel number and
// id are left as they are.
void resetChannel(db::KDTInfo& k, size_t ch)
{
    k.iPower[ch] = 1;
    k.sSub_CH_Name[ch].clear();
    k.sSub_CH_IP[ch].clear();
    k.iSub_CH_HttpPort[ch] = 80;
    k.sSub_CH_UserName[ch].clear();
    k.sSub_CH_Password[ch].clear();
    k.sSub_CH_VideoFormat[ch].clear();
    k.sSub_CH_Resolution[ch].clear();
    k.iSub_CH_Brand[ch] = 0;
    k.bSub_CH_PTZ[ch] = false;
    k.iSub_CH_Audio[ch] = 0;
    k.iSub_CH_VideoID[ch] = 0;
    k.iCH_Quality[ch] = k.iCH_BitRate[ch] = k.iCH_FPS[ch] = k.iCH_RateCtrl[ch] = -1;
    for (auto* s : { &k.sCH_FMTList, &k.sCH_ResolutionList, &k.sCH_Quality_Range, &k.sCH_BitRate_Range,
             &k.sCH_FPS_Range, &k.sCH_RateCtrl_Range, &k.sCH_Relativeformat, &k.sCH_Onvif_Quality,
             &k.sCH_Onvif_JPEG_FPS, &k.sCH_Onvif_MPEG_FPS, &k.sCH_Onvif_H264_FPS,
             &k.sCH_Onvif_JPEG_Resolution, &k.sCH_Onvif_MPEG_Resolution, &k.sCH_Onvif_H264_Resolution })
        (*s)[ch].clear();
}

} // namespace

// A non-number reads as 0. With the box disabled, "1" is sent as 0 and other values pass through.
// For example, enabled "1" gives 1, disabled "1" gives 0, and disabled "2" gives 2.
int16_t VideoNumber(bool enabled, const std::string& selected)
{
    const auto n = Number(selected);
    const auto value = static_cast<int16_t>(n.value_or(0));
    if (enabled)
        return value;
    return selected == "1" ? int16_t { 0 } : value;
}

ApplyOutcome ApplyChannel(ApplyContext& c, const ApplyInput& in)
{
    const auto ch = static_cast<size_t>(c.ch);
    const auto n = static_cast<int16_t>(c.ch + 1);
    auto& k = c.kdt;
    // The add record mixes the typed boxes with what the slot and the pro info already hold: MAC,
    // model, RTSP port, audio, GOP, lens and display modes.
    Module_XML::ChannelAddInfo a;
    a.iCH = n;
    a.sName = in.name;
    a.sIP = in.ip;
    a.lHTTPPort = Number(in.port).value_or(0);
    a.sUserName = in.user;
    a.sPassword = in.password;
    a.iVideoNumber = VideoNumber(in.videoIdEnabled, in.videoIdText);
    a.iBrandCode = static_cast<int16_t>(Number(in.brand).value_or(0));
    a.lStartConfig = 1;
    a.sMACAddress = c.pro.sCH_Pro_Mac[ch];
    a.sModel = c.pro.sCH_Pro_Model[ch];
    a.lRtspPort = c.pro.lCH_Pro_RTPSPort[ch];
    a.sAudioFMT = c.pro.sCH_Pro_AudioType[ch];
    a.sSize = in.resolutionEntry;
    a.iFPS = in.fps;
    a.iQuality = in.quality;
    a.iRateControl = in.rateControl;
    a.iBitrate = in.bitrate;
    a.iGOP = k.iCH_GOP[ch];
    a.sLensMode = c.pro.sCH_Pro_LensMode[ch];
    a.sLeftDisplayMode = c.pro.sCH_Pro_LeftDisplayMode[ch];
    a.sRightDisplayMode = c.pro.sCH_Pro_RightDisplayMode[ch];

    if (k.sKDT_DeviceType == "KDT856") {
        // KDT856 recorders take the format code as it is, and the whole record goes as one XML
        // add.
        a.sFMT = in.format;
        const std::string reply = sendXml(c, Module_XML::Get_Channel_ADD_XML(a));
        if (!accepted(reply)) {
            logFailure(reply);
            return { false, 7, {}, true, true };
        }
        // The reload's reply is not checked; only the re-read that follows decides the outcome.
        sendXml(c, Module_XML::Reload_Config_XML(kReloadChannels));
        const std::string reread = sendXml(c, Module_XML::Get_Init_ChannelDetail_XML(true, n));
        // The recorder holds the camera, but its view of the channel could not be read.
        if (reread.empty() || !resultZero(reread))
            return { .text = 7 };
        // The re-read fills both the slot and the pro info. Only then are the channel number and
        // id set to ch + 1.
        Module_XML::Load_ChannelDetailInfo_XML(reread, k, c.pro);
        k.iSub_Channel[ch] = k.iSub_ChannelID[ch] = n;
        return { .completed = true };
    }

    // Other recorders need the format's name. A code without a name stops with text 615 before
    // anything is sent.
    a.sFMT = Module_PublicFunction::GetFMTNameFromCode(in.format, 1);
    if (a.sFMT.empty())
        return { .text = 615 };
    // Parameters 0 to 7 are always sent. Parameters 20 to 23 go only when not -1, so an FPS of -1
    // is left out of the request. Parameter 11 is "0" here and "1" when freeing. Parameter 17 goes
    // only while the video number box is enabled.
    std::vector<std::pair<int, std::string>> params { { 0, a.sIP }, { 1, std::to_string(a.lHTTPPort) },
        { 2, a.sUserName }, { 3, a.sPassword }, { 4, a.sFMT }, { 5, a.sSize },
        { 6, Module_PublicFunction::Escape(a.sName) }, { 7, std::to_string(a.iBrandCode) } };
    const std::pair<int, int16_t> codes[]
        = { { 20, a.iFPS }, { 21, a.iQuality }, { 22, a.iRateControl }, { 23, a.iBitrate } };
    for (const auto& [p, v] : codes)
        if (v != -1)
            params.emplace_back(p, std::to_string(v));
    params.emplace_back(11, "0");
    if (in.videoIdEnabled)
        params.emplace_back(17, std::to_string(a.iVideoNumber));
    const int r = sendCommand(c, kChannelCommand, params, c.timeouts.channelCommand_s);
    if (r < 0)
        return refused(r);
    // A dual-lens camera gets the lens command after the add succeeds. That command's result is
    // not checked.
    if (in.capability && in.capability->brand == kDualLensBrand)
        sendCommand(
            c, kLensCommand, { { 1, "both" }, { 3, "simple" }, { 5, "simple" } }, c.timeouts.request_s);
    // The optional pause waits before the read-back, and is skipped when no pause function is set.
    if (c.pause)
        c.pause(c.timeouts.readBackPause_ms);

    // The read-back runs under the request timeout, and the default is restored right after the
    // execute call.
    c.control.setTimeout(c.timeouts.request_s);
    const int h = c.control.ExecuteCommand(
        q(k.sKDT_IP), k.iKDT_HttpPort, q(k.sKDT_UserName), q(k.sKDT_Password), 1, kChannelCommand, n, 1, 1);
    c.control.setTimeout(kDefaultTimeout_s);
    std::vector<std::string> results;
    // All kChannelResultCount results are collected, as empty strings when the execute failed, so
    // the results list always has the full count.
    for (int i = 0; i < kChannelResultCount; ++i)
        results.push_back(h < 0 ? std::string() : c.control.GetCommandResult(h, i).toStdString());
    if (h >= 0)
        c.control.ReleaseRequest(0, h);
    // A read-back without the camera would store the channel as free.
    if (h < 0 || results[0].empty()) {
        logFailure(std::to_string(h));
        return { false, 7, {}, true, false };
    }
    // The slot changes only after a good read-back: channel number and id first, then the stored
    // results, then the probed capability if there is one.
    k.iSub_Channel[ch] = k.iSub_ChannelID[ch] = n;
    StoreChannelResults(k, c.ch, results);
    if (in.capability)
        copyCapability(k, ch, *in.capability);
    return { .completed = true };
}

// Removes the camera from channel ch on the device, then clears the channel in the slot. A refused
// request returns early, so the slot stays as it was.
ApplyOutcome FreeChannel(ApplyContext& c)
{
    const auto ch = static_cast<size_t>(c.ch);
    if (c.kdt.sKDT_DeviceType == "KDT856") {
        const std::string reply
            = sendXml(c, Module_XML::Get_Channel_Remove_XML(static_cast<int16_t>(c.ch + 1)));
        if (!accepted(reply)) {
            logFailure(reply);
            return { false, 7, {}, true, true };
        }
        // As in the add path, the reload's reply is not checked.
        sendXml(c, Module_XML::Reload_Config_XML(kReloadChannels));
    } else {
        // The same command 15 goes with an empty address in parameter 0 and parameter 11 at "1".
        const int r = sendCommand(c, kChannelCommand, { { 0, "" }, { 11, "1" } }, c.timeouts.request_s);
        if (r < 0)
            return refused(r);
    }
    // The slot is cleared only after the device accepted the request.
    resetChannel(c.kdt, ch);
    return { .completed = true };
}

} // namespace setup::nvr::channels
