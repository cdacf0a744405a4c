/*
 * Pure decision functions for the playback panes, with no state of their own. They map a
 * connection status to OSD text, lamp and reconnect effects, build pane titles, pick icon numbers,
 * place the frames for split 1 and 4 and decide a sound click. PlaybackPlayer and
 * PlaybackPaneTools call them and act on what they return.
 */
#include "viewer/playback/PlaybackPanes.h"

#include "viewer/playback/PlaybackTransport.h"

namespace viewer::playback {
namespace {

// The bound on indexes into the recorder's per-channel arrays.
bool validChannel(int16_t channel)
{
    return channel >= 0 && channel < Module_DB_Access::kMaxChannel;
}

} // namespace

// Unlisted codes return the default effect, which keeps the OSD and leaves the lamp alone. Status
// -3 with eventChannel 5 and paneChannel 5 sets reconnect; with paneChannel 6 it does not, and -1
// never does.
PaneStatusEffect PaneStatus(int32_t status, int32_t eventChannel, int32_t paneChannel, int16_t playState)
{
    PaneStatusEffect e;
    switch (status) {
    case 1:
        e.osd = OsdChange::Clear;
        e.lampChanges = true;
        e.lamp = Lamp::Running;
        e.videoOn = true;
        e.pressPlay = playState == kPlay;
        break;
    case 2:
        e.osd = OsdChange::Text;
        e.text = kTextEventTrigger;
        break;
    case 3:
        e.osd = OsdChange::Text;
        e.text = kTextConnecting;
        e.lampChanges = true;
        e.lamp = Lamp::Connecting;
        break;
    case 4:
        e.osd = OsdChange::Text;
        e.text = kTextVideoLoss;
        break;
    case 5:
        e.osd = OsdChange::Clear;
        e.lampChanges = true;
        e.lamp = Lamp::Running;
        break;
    case -1:
    case -3:
        e.osd = OsdChange::PaneNumber;
        e.lampChanges = true;
        e.lamp = Lamp::Idle;
        // Only a loss of what the pane still shows brings it back.
        e.reconnect = status == -3 && paneChannel == eventChannel;
        break;
    default:
        break;
    }
    return e;
}

std::string ChannelPaneTitle(const Module_DB_Access::KDTInfo& r, int16_t channel)
{
    // An out-of-range channel gives an empty title.
    if (!validChannel(channel))
        return {};
    const auto c = static_cast<size_t>(channel);
    // The number shown is the recorder's sub-channel entry, not the index. With iKDT_Num 3,
    // iSub_Channel[c] 7 and name "Gate" this gives "NVR3 CH7-Gate".
    return "NVR" + std::to_string(r.iKDT_Num) + " CH" + std::to_string(r.iSub_Channel[c]) + "-"
        + r.sSub_CH_Name[c];
}

std::string FreePaneTitle(std::string_view playbackWord, int pane)
{
    // Panes count from 1 in titles: pane 0 gives "<word>#1".
    return std::string(playbackWord) + "#" + std::to_string(pane + 1);
}

std::string ResetPaneTitle(int pane)
{
    return "PlayBack-" + std::to_string(pane + 1);
}

int AudioIcon(const Module_DB_Access::KDTInfo* recorder, int16_t channel, bool soundPane,
    int32_t soundingChannel, int32_t paneChannel)
{
    // On needs all three: this is the sound pane, the pane is connected, and the kernel is
    // sounding the pane's own channel.
    if (!recorder || !validChannel(channel) || recorder->iSub_CH_Audio[static_cast<size_t>(channel)] < 1)
        return kAudioNone;
    return soundPane && paneChannel >= 0 && soundingChannel == paneChannel ? kAudioOn : kAudioOff;
}

int DisplayToolIcon(DisplayTool tool, bool on)
{
    switch (tool) {
    case DisplayTool::Enhance:
        return on ? 20 : 19;
    case DisplayTool::KeepRatio:
        return on ? 22 : 21;
    case DisplayTool::DigitalZoom:
        return on ? 18 : 11;
    }
    return 0;
}

std::optional<std::array<PaneRect, 4>> VideoLocation(
    int mode, int pane, double left, double top, double width, double height)
{
    std::array<PaneRect, 4> out {};
    // In split 1 the other three frames are marked hidden.
    if (mode == 1) {
        if (pane < 0 || pane > 3)
            return std::nullopt;
        for (auto& r : out)
            r.visible = false;
        out[static_cast<size_t>(pane)] = PaneRect { left, top, width, height, true };
        return out;
    }
    if (mode != 4)
        return std::nullopt;
    // Width 800 and height 600 at (0,0) give w 399 and h 299. The panes then sit at (0,0),
    // (400,0), (0,301) and (400,301).
    const double w = width / 2 - 1, h = height / 2 - 1;
    out[0] = { left, top, w, h, true };
    out[1] = { left + w + 1, top, w, h, true };
    out[2] = { left, top + h + 2, w, h, true };
    out[3] = { out[1].left, out[2].top, w, h, true };
    return out;
}

AudioClick DecideAudioClick(bool searchReady, bool mayAudio, bool playing,
    const Module_DB_Access::KDTInfo* recorder, int16_t channel, int32_t paneChannel, int pane, int audioPane)
{
    // The order of the checks is the rule: a query must have finished, then the right is asked,
    // then play state, recorder, channel audio and pane connection. The last step toggles against
    // audioPane.
    if (!searchReady)
        return AudioClick::Nothing;
    if (!mayAudio)
        return AudioClick::Unauthorised;
    if (!playing || !recorder || !validChannel(channel))
        return AudioClick::Nothing;
    if (recorder->iSub_CH_Audio[static_cast<size_t>(channel)] < 1 || paneChannel < 0)
        return AudioClick::Nothing;
    return audioPane == pane ? AudioClick::Off : AudioClick::On;
}

} // namespace viewer::playback
