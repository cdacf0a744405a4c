#pragma once
// PTZ mode on the panes of the main viewer's grid: the PTZ icon of a pane (target, digital
// PTZ, plain), the marks of every pane, and leaving PTZ (a running patrol of the preset
// page's channel stopped, the joystick released, the page's lists filled afresh). The grid
// calls it as its `PtzControl`; presses, releases and the wheel go on to the panel.
#include "viewer/ptz/PtzControl.h"

#include <cstdint>
#include <functional>

namespace viewer::ptz {

class PtzCommandPort;
class PtzPanel;
class PtzPanes;

class PtzPaneControl final : public PtzControl {
public:
    // `commands` (the joystick's release) may be null; all must outlive this object. The
    // patrol stop goes through the panel's preset page.
    PtzPaneControl(PtzPanel& panel, PtzPanes& panes, PtzCommandPort* commands);

    // Whether the logged-in user holds the PTZ right on a channel; none set: never.
    void setPrivilege(std::function<bool(int32_t channel)> mayPtz) { mayPtz_ = std::move(mayPtz); }
    void setInformation(std::function<void(int32_t textId)> inform) { inform_ = std::move(inform); }

    // PtzControl
    void PTZIConChange() override;
    void ClosePTZ() override;
    void PtzIconClick(int pane) override;
    void StopContinuousPTZ(int32_t channel) override;
    void PanePress(int pane, int32_t channel, double width, double height, double x, double y) override;
    void PaneWheel(int16_t amount) override;

    // The window ends PTZ mode by itself (its set-up, the service mode, the sequence tab):
    // no target, the joystick released, the lens list hidden, the marks redrawn; no patrol
    // is stopped.
    void EndPtzMode();

private:
    bool mayPtz(int32_t channel) const { return mayPtz_ && mayPtz_(channel); }
    // Leaving PTZ stops the preset page's patrol first; false: PTZ must not be left.
    bool stopPagePatrol();
    void leaveTarget();
    void refillPageLists();

    PtzPanel& panel_;
    PtzPanes& panes_;
    PtzCommandPort* commands_ = nullptr;
    std::function<bool(int32_t)> mayPtz_;
    std::function<void(int32_t)> inform_;
};

} // namespace viewer::ptz
