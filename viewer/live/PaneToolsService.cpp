/*
 * Carries out pane tool clicks and icon refreshes for the live grid by joining the pure state
 * objects (audio, motion, image enhancement, keep ratio, manual recording) to the grid's panes,
 * the kernel, the device link and the snapshot session. IconClick dispatches on the icon to a
 * handler. Each handler reads the pane's channel code from the grid, updates state, then refreshes
 * the icon across the panes so every pane showing the same channel agrees. Server records are read
 * from, and for the fisheye mode written to, the global server table. The fisheye handlers act
 * only after CheckFishEye has stored pane 0's server and slot in fishServer_ and fishChannel_.
 */
#include "viewer/live/PaneToolsService.h"

#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/db/Globals.h"
#include "common/devicecmd/PlaybackCommands.h"
#include "viewer/live/LiveGrid.h"
#include "viewer/live/LiveKernel.h"
#include "viewer/live/LivePane.h"
#include "viewer/live/PanePictures.h"
#include "viewer/live/PaneToolDevices.h"
#include "viewer/live/SnapshotSession.h"

#include <QLabel>

namespace viewer::live {

namespace {

constexpr int kEnhanceOff = 19;
constexpr int kKeepRatioOff = 21;
constexpr int kMotionNone = 5;
constexpr int kMotionOff = 6;
constexpr int kMotionOn = 7;
constexpr int kFisheyeParam = 25;
constexpr int kTextServiceNotConnected = 77;
constexpr int kTextSnapshotFail = 155;

// The same 0..1023 bound is checked before each server-table lookup in this file.
bool Valid(int32_t code)
{
    return code >= 0 && code < kServerCount * kChannelsPerServer;
}

const Module_DB_Access::KDTInfo& Server(int32_t code)
{
    // The caller must pass a Valid code; this lookup does not check it.
    return Module_DB_Access::KDTList()[static_cast<size_t>(code / kChannelsPerServer)];
}

int AudioCapability(int32_t code)
{
    // An invalid code counts as capability 0, meaning no audio.
    return Valid(code) ? Server(code).iSub_CH_Audio[static_cast<size_t>(code % kChannelsPerServer)] : 0;
}

bool MotionEnabled(int32_t code)
{
    // Reads the intelligent-setting table, which is indexed by server and slot like the server
    // table.
    return Valid(code)
        && Module_DB_Access::IntelligentSettingList()[static_cast<size_t>(code / kChannelsPerServer)]
               .bMotionEnable[static_cast<size_t>(code % kChannelsPerServer)];
}

} // namespace

bool IsXmlFamily(std::string_view deviceType)
{
    // Exact matches only. These device types take XML action documents; all others go through
    // command 6.
    return deviceType == "OrlaqPro" || deviceType == "KDT856";
}

PaneToolsService::PaneToolsService(LiveGrid& grid, PaneToolDevices& devices, SnapshotSession& snapshots)
    : grid_(grid)
    , devices_(devices)
    , snapshots_(snapshots)
{
}

// A copy of each pane's current channel code, handed to the switch objects as a span.
std::array<int32_t, 64> PaneToolsService::paneChannels() const
{
    std::array<int32_t, 64> out {};
    for (int p = 0; p < kPaneCount; ++p)
        out[static_cast<size_t>(p)] = grid_.lCurrentChannel(p);
    return out;
}

void PaneToolsService::Reset()
{
    // The audio pane and its state stay, as the service mode leaves them.
    motion_.Reset();
    enhance_.Reset();
    keepRatio_.Reset();
    manualRec_.Reset();
    // Only servers whose list differs from the one last pushed receive it.
    pushManualRecordLists();
    // -1 makes FisheyeClick and FishEyeModeIconChange do nothing until CheckFishEye sets them
    // again.
    fishServer_ = -1;
    fishChannel_ = -1;
}

void PaneToolsService::IconClick(int pane, int icon)
{
    switch (static_cast<PaneIcon>(icon)) {
    case IconAudio:
        AudioClick(pane);
        break;
    case IconMotion:
        MotionClick(pane);
        break;
    case IconImgEnhance:
        // The pane's current video flag sets the direction: if it is on, the channel goes off
        // everywhere; if off, it goes on for every pane showing it. The refresh then applies the
        // flag to each pane.
        SwitchClick(pane, enhance_, grid_.Video(pane).bImageEnhance());
        ImgEnhanceIconChange();
        break;
    case IconKeepRatio:
        SwitchClick(pane, keepRatio_, grid_.Video(pane).bKeepRatio());
        KeepRatioIconChange();
        break;
    case IconManualRec:
        ManualRecClick(pane);
        break;
    case IconSnapshot:
        SnapshotClick(pane);
        break;
    case IconReconnect:
        ReconnectClick(pane);
        break;
    default:
        break; // the PTZ icon belongs to the PTZ panel
    }
}

// ---- audio ----

void PaneToolsService::AudioClick(int pane)
{
    const int32_t code = grid_.lCurrentChannel(pane);
    // Right 3 is checked through the grid, and a click on a channel without audio is ignored.
    if (!grid_.mayUse(code, 3) || AudioCapability(code) < 1)
        return;
    LiveKernel& kernel = this->kernel();
    // The calls run in the order AudioState returns them, so the old talking pane's post is
    // disabled before the new pane's.
    for (const AudioCall& call : audio_.Click(pane, AudioCapability(code))) {
        auto& video = grid_.Video(call.pane);
        if (call.kind == AudioCall::Post)
            kernel.SetAudioPostEnable(video, call.on);
        else
            kernel.SetAudioEnable(video, call.on);
    }
    AudioIconChange();
}

namespace {

// Stands in while the viewer runs without its kernel library: no audio, no motion view,
// snapshots refused.
class NoKernel final : public LiveKernel {
public:
    // Connect always fails with -1.
    int32_t Connect(const ConnectRequest&, platform::tessaline::Tessaline&) override { return -1; }
    void Disconnect(platform::tessaline::Tessaline&) override { }
};

} // namespace

LiveKernel& PaneToolsService::kernel()
{
    // A function-local static shared by every service, used whenever the grid has no kernel so
    // that callers need no null check.
    static NoKernel none;
    return grid_.kernel() ? *grid_.kernel() : none;
}

void PaneToolsService::AudioIconChange()
{
    LiveKernel& kernel = this->kernel();
    for (int p = 0; p < kPaneCount; ++p) {
        const int32_t code = grid_.lCurrentChannel(p);
        const int capability = AudioCapability(code);
        // The kernel is asked only for panes with an audio channel; for the others Picture returns
        // early without using `playing`.
        const int32_t playing = (code >= 0 && capability >= 1) ? kernel.GetCurrentAudioChannel() : -1;
        grid_.pane(p).setIconPicture(IconAudio, audio_.Picture(p, code, capability, playing));
    }
}

// ---- motion display, enhancement, keep ratio ----

void PaneToolsService::MotionClick(int pane)
{
    const int32_t code = grid_.lCurrentChannel(pane);
    if (!MotionEnabled(code))
        return;
    // Source type 0 matches the off state that MotionIconChange sets. So the click turns motion
    // display on for this pane only, or otherwise off for every pane showing the code.
    if (kernel().GetDisplaySourceType(grid_.Video(pane)) == 0)
        motion_.OnForPane(pane, code);
    else
        motion_.Off(code);
    MotionIconChange();
}

void PaneToolsService::MotionIconChange()
{
    LiveKernel& kernel = this->kernel();
    for (int p = 0; p < kPaneCount; ++p) {
        const int32_t code = grid_.lCurrentChannel(p);
        auto& pn = grid_.pane(p);
        // Every pane with an enabled channel has its display source type written back to the
        // kernel, so the switch state overrides what the kernel had.
        if (code < 0) {
            pn.setIconPicture(IconMotion, kMotionOff);
        } else if (!MotionEnabled(code)) {
            pn.setIconPicture(IconMotion, kMotionNone);
        } else if (motion_.On(code)) {
            pn.setIconPicture(IconMotion, kMotionOn);
            kernel.SetDisplaySourceType(grid_.Video(p), 1);
        } else {
            pn.setIconPicture(IconMotion, kMotionOff);
            kernel.SetDisplaySourceType(grid_.Video(p), 0);
        }
    }
}

void PaneToolsService::SwitchClick(int pane, ChannelSwitch& which, bool on)
{
    const int32_t code = grid_.lCurrentChannel(pane);
    // A click on an empty pane is ignored.
    if (code < 0)
        return;
    if (on) {
        which.Off(code);
    } else {
        const auto panes = paneChannels();
        which.OnForChannel(pane, code, panes);
    }
}

void PaneToolsService::ImgEnhanceIconChange()
{
    for (int p = 0; p < kPaneCount; ++p) {
        const int32_t code = grid_.lCurrentChannel(p);
        const bool on = code >= 0 && enhance_.On(code);
        // The picture number is the off picture plus 1 when on; the video flag is written only
        // when it differs.
        grid_.pane(p).setIconPicture(IconImgEnhance, kEnhanceOff + (on ? 1 : 0));
        if (code >= 0 && grid_.Video(p).bImageEnhance() != on)
            grid_.Video(p).set_bImageEnhance(on);
    }
}

void PaneToolsService::KeepRatioIconChange()
{
    for (int p = 0; p < kPaneCount; ++p) {
        const int32_t code = grid_.lCurrentChannel(p);
        const bool on = code >= 0 && keepRatio_.On(code);
        grid_.pane(p).setIconPicture(IconKeepRatio, kKeepRatioOff + (on ? 1 : 0));
        if (code >= 0 && grid_.Video(p).bKeepRatio() != on)
            grid_.Video(p).set_bKeepRatio(on);
    }
}

// ---- manual recording ----

void PaneToolsService::ManualRecClick(int pane)
{
    const int32_t code = grid_.lCurrentChannel(pane);
    if (!Valid(code))
        return;
    // The XML flag of each server is worked out again on every click.
    std::array<bool, kManualRecServers> xml {};
    for (int s = 0; s < kManualRecServers; ++s)
        xml[static_cast<size_t>(s)]
            = IsXmlFamily(Module_DB_Access::KDTList()[static_cast<size_t>(s)].sKDT_DeviceType);
    const auto panes = paneChannels();
    const ::viewer::live::ManualRecClick click = manualRec_.Click(pane, code, panes, xml);
    // An unhandled click changes no icon and pushes no list.
    if (!click.handled)
        return;
    // The stop is posted as XML to the server the click names, with the channel number sent as
    // text.
    if (click.sendStop)
        devices_.PostActionXml(click.server,
            Module_XML::Compose_ManualRecord_XML(0, std::to_string(click.channelNumber), false));
    // Only the clicked pane's icon is refreshed here.
    ManualRecIconChange(pane);
    pushManualRecordLists();
}

void PaneToolsService::pushManualRecordLists()
{
    for (int s = 0; s < kManualRecServers; ++s) {
        std::string list = manualRec_.ManualRecCHList(s);
        // An unchanged list is not sent again; the keep-alive repeats the last one by itself.
        if (list == pushedLists_[static_cast<size_t>(s)])
            continue;
        pushedLists_[static_cast<size_t>(s)] = list;
        devices_.SetManualRecordList(s, list);
    }
}

void PaneToolsService::ManualRecIconChange(int pane)
{
    auto& pn = grid_.pane(pane);
    const int picture = manualRec_.IconPicture(grid_.lCurrentChannel(pane));
    // The picture is set only when it changes.
    if (pn.iconPicture(IconManualRec) != picture)
        pn.setIconPicture(IconManualRec, picture);
}

// ---- snapshot and reconnect ----

void PaneToolsService::SnapshotClick(int pane)
{
    const int32_t code = grid_.lCurrentChannel(pane);
    // An empty pane is ignored. A non-negative code outside the table is still requested, but with
    // no recorder or channel numbers.
    if (code < 0)
        return;
    const QColor light = grid_.stateLight(pane);
    SnapshotPane sp;
    sp.channelCode = code;
    sp.stateColour = { light.red(), light.green(), light.blue() };
    if (Valid(code)) {
        const auto& kdt = Server(code);
        sp.kdtNum = kdt.iKDT_Num;
        sp.subChannel = kdt.iSub_Channel[static_cast<size_t>(code % kChannelsPerServer)];
    }
    // One snapshot when no count callback is set.
    const int count = snapCount_ ? snapCount_() : 1;
    switch (snapshots_.Request(kernel(), grid_.Video(pane), sp, count)) {
    case SnapshotRequestOutcome::Refused:
        grid_.showInformation(kTextSnapshotFail);
        break;
    case SnapshotRequestOutcome::Requested:
        if (openSnapshotViewer_)
            openSnapshotViewer_();
        break;
    case SnapshotRequestOutcome::NoChannel:
        break;
    }
}

void PaneToolsService::ReconnectClick(int pane)
{
    grid_.reconnectPane(pane);
}

// ---- fisheye ----

void PaneToolsService::CheckFishEye()
{
    // Only pane 0 is checked for fisheye.
    const int32_t code = grid_.lCurrentChannel(0);
    if (!Valid(code))
        return;
    fishServer_ = code / kChannelsPerServer;
    fishChannel_ = code % kChannelsPerServer;
    auto& kdt = Module_DB_Access::KDTList()[static_cast<size_t>(fishServer_)];
    const std::string& list = kdt.sSub_CH_MD_FishEyeModeList[static_cast<size_t>(fishChannel_)];
    // A channel without a mode list has no fisheye, so the stored indices are cleared and fisheye
    // clicks are ignored.
    if (list.empty()) {
        fishServer_ = fishChannel_ = -1;
        return;
    }
    auto& p0 = grid_.pane(0);
    // Buttons are placed from the right end of pane 0's title: a place with iconWidthsFromRight 2
    // starts two icon widths left of that end.
    const double titleWidth = p0.childTwips(p0.lbVideoTitle()).width();
    for (const FisheyeButtonPlace& place : FisheyeButtonPlaces(list)) {
        QLabel* b = p0.fisheyeButton(place.wordIndex);
        QRectF r = p0.childTwips(*b);
        r.moveLeft(titleWidth - kIconSide_twips * place.iconWidthsFromRight);
        p0.setChildTwips(*b, r);
        b->show();
    }
    // Every button, placed or not, first gets its off picture; FishEyeModeIconChange later marks
    // the active one.
    for (int k = 0; k < kFisheyeButtonCount; ++k)
        p0.fisheyeButton(k)->setPixmap(PaneIconPicture(FisheyePicture(k, false)));
    const std::string& mode = kdt.sSub_CH_FishEyeMode[static_cast<size_t>(fishChannel_)];
    // An empty cached mode is fetched from the device; otherwise the cached word is used.
    if (mode.empty())
        GetFishMode(fishServer_, fishChannel_);
    else
        FishEyeModeIconChange(mode);
}

void PaneToolsService::GetFishMode(int server, int channel)
{
    auto& kdt = Module_DB_Access::KDTList()[static_cast<size_t>(server)];
    std::string mode;
    if (IsXmlFamily(kdt.sKDT_DeviceType)) {
        // An XML device that is offline gets a notice and leaves the cache empty, so the mode is
        // asked for again next time.
        if (!devices_.Online(server)) {
            grid_.showInformation(kTextServiceNotConnected);
            return;
        }
        // XML channel numbers are counted from 1.
        mode = Module_XML::Load_GetFishEyeMode(devices_.AskActionXml(server, GetFishEyeModeXml(channel + 1)));
    } else {
        mode = devices_.RunCommand6(server, kdt.iSub_ChannelID[static_cast<size_t>(channel)], kFisheyeParam);
    }
    // The result is cached even when empty, and an empty cache is asked for again later.
    kdt.sSub_CH_FishEyeMode[static_cast<size_t>(channel)] = mode;
    // The icons are redrawn only when the grid shows a single pane.
    if (grid_.currentSplit() == 1)
        FishEyeModeIconChange(mode);
    if (fisheyeModeChanged_)
        fisheyeModeChanged_();
}

std::vector<std::string> PaneToolsService::PtzLensItems(int32_t code)
{
    if (!Valid(code))
        return {};
    const auto s = static_cast<size_t>(code / kChannelsPerServer);
    const auto c = static_cast<size_t>(code % kChannelsPerServer);
    const auto& kdt = Module_DB_Access::KDTList()[s];
    if (kdt.sSub_CH_MD_FishEyeModeList[c].empty())
        return {};
    if (kdt.sSub_CH_FishEyeMode[c].empty())
        GetFishMode(static_cast<int>(s), static_cast<int>(c));
    return FisheyeLensItems(kdt.Sub_CH_FishEyeModes[c], kdt.sSub_CH_FishEyeMode[c]);
}

void PaneToolsService::FishEyeModeIconChange(const std::string& word)
{
    if (fishServer_ < 0 || fishChannel_ < 0)
        return;
    // The cached mode is set to the word before the buttons are redrawn; FisheyeClick relies on
    // this after sending.
    Module_DB_Access::KDTList()[static_cast<size_t>(fishServer_)]
        .sSub_CH_FishEyeMode[static_cast<size_t>(fishChannel_)]
        = word;
    auto& p0 = grid_.pane(0);
    // A word with no button index leaves every button off.
    const auto on = FisheyeWordIndex(word);
    for (int k = 0; k < kFisheyeButtonCount; ++k)
        p0.fisheyeButton(k)->setPixmap(PaneIconPicture(FisheyePicture(k, on && *on == k)));
    grid_.Video(0).setFocus();
}

void PaneToolsService::FisheyeClick(int wordIndex)
{
    if (fishServer_ < 0 || fishChannel_ < 0 || wordIndex < 0 || wordIndex >= kFisheyeButtonCount)
        return;
    const auto& kdt = Module_DB_Access::KDTList()[static_cast<size_t>(fishServer_)];
    const std::string word(kFisheyeWords[static_cast<size_t>(wordIndex)]);
    const bool xml = IsXmlFamily(kdt.sKDT_DeviceType);
    // Only XML devices are asked whether they are online; command-6 devices are sent to without
    // that check.
    switch (DecideFisheyeSwitch(kdt.sSub_CH_FishEyeMode[static_cast<size_t>(fishChannel_)], word, xml,
        xml && devices_.Online(fishServer_))) {
    case FisheyeSwitch::Nothing:
        return;
    case FisheyeSwitch::Offline:
        grid_.showInformation(kTextServiceNotConnected);
        return;
    case FisheyeSwitch::Send:
        if (xml)
            devices_.PostActionXml(fishServer_, SetFishEyeModeXml(fishChannel_ + 1, word));
        else
            devices_.SendCommand6(
                fishServer_, kdt.iSub_ChannelID[static_cast<size_t>(fishChannel_)], kFisheyeParam, word);
        // The cache and icons change right after sending, without waiting for a reply.
        FishEyeModeIconChange(word);
        if (fisheyeModeChanged_)
            fisheyeModeChanged_();
        break;
    }
}

} // namespace viewer::live
