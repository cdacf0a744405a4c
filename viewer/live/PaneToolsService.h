#pragma once
// The pane tools of the main viewer's grid: the icon row's clicks and pictures (audio,
// motion display, image enhancement, keep ratio, reconnect, manual recording, snapshot) and
// the fisheye buttons of pane 0. Decisions come from the state records; this class carries
// them out on the panes, the kernel and the devices.
#include "viewer/live/FisheyeModes.h"
#include "viewer/live/ManualRecording.h"
#include "viewer/live/PaneToolState.h"
#include "viewer/live/PaneTools.h"

#include <array>
#include <functional>

namespace viewer::live {

class LiveGrid;
class LiveKernel;
class PaneToolDevices;
class SnapshotSession;

class PaneToolsService final : public PaneTools {
public:
    // `snapshotViewer` opens the modal snapshot viewer after a request; `notice` shows an
    // information box with a text number.
    PaneToolsService(LiveGrid& grid, PaneToolDevices& devices, SnapshotSession& snapshots);

    void setSnapshotViewer(std::function<void()> open) { openSnapshotViewer_ = std::move(open); }
    void setSnapCount(std::function<int()> count) { snapCount_ = std::move(count); }

    // PaneTools
    void AudioIconChange() override;
    void MotionIconChange() override;
    void ImgEnhanceIconChange() override;
    void KeepRatioIconChange() override;
    void ManualRecIconChange(int pane) override;
    void CheckFishEye() override;
    void IconClick(int pane, int icon) override;
    void FisheyeClick(int wordIndex) override;

    // The lens numbers of a fisheye channel in its current view mode, the mode asked from the
    // recorder first while unknown (the PTZ panel's lens list).
    std::vector<std::string> PtzLensItems(int32_t channel);
    // Told after pane 0's view mode changed or became known (the PTZ lens list follows).
    void setFisheyeModeChanged(std::function<void()> changed) { fisheyeModeChanged_ = std::move(changed); }

    // The service mode: switches, slots and lists empty; the audio state stays.
    void Reset();

    const ManualRecordLists& manualRecordLists() const { return manualRec_; }
    const AudioState& audio() const { return audio_; }

private:
    // The grid's kernel, or one that does nothing while no kernel is loaded.
    LiveKernel& kernel();
    void AudioClick(int pane);
    void MotionClick(int pane);
    void SwitchClick(int pane, ChannelSwitch& which, bool on);
    void ManualRecClick(int pane);
    void SnapshotClick(int pane);
    void ReconnectClick(int pane);
    void GetFishMode(int server, int channel);
    void FishEyeModeIconChange(const std::string& word);
    std::array<int32_t, 64> paneChannels() const;
    // Hands every list that changed since the last push to the keep-alive.
    void pushManualRecordLists();

    LiveGrid& grid_;
    PaneToolDevices& devices_;
    SnapshotSession& snapshots_;
    std::function<void()> openSnapshotViewer_;
    std::function<int()> snapCount_;
    std::function<void()> fisheyeModeChanged_;
    AudioState audio_;
    ChannelSwitch motion_;
    ChannelSwitch enhance_;
    ChannelSwitch keepRatio_;
    ManualRecording manualRec_;
    std::array<std::string, kManualRecServers> pushedLists_ {};
    int fishServer_ = -1;
    int fishChannel_ = -1;
};

// "OrlaqPro" and "KDT856" recorders get XML documents.
bool IsXmlFamily(std::string_view deviceType);

} // namespace viewer::live
