/*
 * Handles the PTZ icon and the pane marks for the main grid, working through PtzPanel and
 * PtzPanes. A click reads the channel's PTZ and digital flags from the server table, lets
 * DecideIconClick choose, and writes the digital flag back into that table. It then redraws every
 * mark with MarkOf and LookOf. Leaving the target clears the panel's binding before the joystick
 * is released, and ClosePTZ first needs the preset page to stop its patrol.
 */
#include "viewer/ptz/PtzPaneControl.h"

#include "viewer/ptz/PresetPanel.h"
#include "viewer/ptz/PtzCommandPort.h"
#include "viewer/ptz/PtzPanel.h"
#include "viewer/ptz/PtzPanes.h"

#include "common/db/Globals.h"
#include "common/lang/LangText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QStackedWidget>

namespace viewer::ptz {

namespace {

constexpr int kChannelsPerServer = 64;

// The server table's channel of a code; null for none or a code out of range.
Module_DB_Access::KDTInfo* ServerOf(int32_t code)
{
    if (code < 0 || code / kChannelsPerServer >= Module_DB_Access::kMaxKDT)
        return nullptr;
    return &Module_DB_Access::KDTList()[static_cast<size_t>(code / kChannelsPerServer)];
}

// Gives the channel's slot within its server, so code 70 gives slot 6 of server 1.
size_t SlotOf(int32_t code)
{
    return static_cast<size_t>(code % kChannelsPerServer);
}

} // namespace

PtzPaneControl::PtzPaneControl(PtzPanel& panel, PtzPanes& panes, PtzCommandPort* commands)
    : panel_(panel)
    , panes_(panes)
    , commands_(commands)
{
}

void PtzPaneControl::PTZIConChange()
{
    const int32_t target = panel_.boundChannel();
    for (int p = 0; p < panes_.PaneCount(); ++p) {
        const int32_t code = panes_.PaneChannel(p);
        // Panes without a channel, or with a code past the server table, get the no-channel mark.
        const auto* k = ServerOf(code);
        if (!k) {
            panes_.ShowMark(p, LookOf(PaneMark::NoChannel, false));
            continue;
        }
        const bool hasPtz = k->bSub_CH_PTZ[SlotOf(code)];
        const bool digital = k->bSub_CH_DigitalPTZ[SlotOf(code)];
        panes_.ShowMark(p, LookOf(MarkOf(code, hasPtz, digital, target, panes_.PaneInPtzMode(p)), hasPtz));
    }
}

void PtzPaneControl::PtzIconClick(int pane)
{
    const int32_t code = panes_.PaneChannel(pane);
    auto* k = ServerOf(code);
    if (!k)
        return; // an empty pane never becomes the target
    const auto c = SlotOf(code);
    // This is a reference into the server table, so each assignment below changes the channel's
    // stored flag for every pane that shows it.
    auto&& digital = k->bSub_CH_DigitalPTZ[c];
    switch (DecideIconClick(code, k->bSub_CH_PTZ[c], digital, panel_.boundChannel(), mayPtz(code))) {
    case PtzIconAction::None:
        return;
    case PtzIconAction::ToggleDigital:
        digital = !digital;
        PTZIConChange();
        // Toggling digital PTZ redraws the marks but leaves the pane's frame as it is.
        return;
    case PtzIconAction::EnterPtz:
        panel_.EnterPtz(code, pane);
        break;
    case PtzIconAction::LeavePtz:
        leaveTarget();
        digital = true;
        break;
    case PtzIconAction::DigitalOff:
        digital = false;
        break;
    case PtzIconAction::DigitalOn:
        digital = true;
        break;
    }
    PTZIConChange();
    // The remaining actions redraw all marks and then blacken the clicked pane's frame.
    panes_.BlackenFrame(pane);
}

void PtzPaneControl::leaveTarget()
{
    // The panel drops its target and hides the lens list before the kernel's joystick is released;
    // without a command port, only the panel is cleared.
    panel_.Release();
    if (commands_)
        commands_->ReleaseJoystick();
}

void PtzPaneControl::EndPtzMode()
{
    leaveTarget();
    PTZIConChange();
}

bool PtzPaneControl::stopPagePatrol()
{
    // The preset page stops its own patrol so its record and button stay true.
    return panel_.presets().StopPatrolOnLeave();
}

void PtzPaneControl::refillPageLists()
{
    // Lists not found by name are skipped; FillRecorders then appends to the emptied lists.
    for (const char* name : { "CmbPtz_KDT", "CmbPtz_CH", "cmbPreset" })
        if (auto* list = panel_.tab().findChild<QComboBox*>(QString::fromLatin1(name)))
            list->clear();
    panel_.FillRecorders(Module_DB_Access::KDTList());
}

void PtzPaneControl::ClosePTZ()
{
    if (!stopPagePatrol())
        return; // an offline recorder: PTZ stays until it can be left
    leaveTarget();
    refillPageLists();
    PTZIConChange();
}

void PtzPaneControl::StopContinuousPTZ(int32_t channel)
{
    panel_.StopContinuousPTZ(channel);
}

void PtzPaneControl::PanePress(int pane, int32_t channel, double width, double height, double x, double y)
{
    const int32_t before = panel_.boundChannel();
    panel_.PanePress(pane, channel, width, height, x, y);
    // The marks are redrawn only when the press changed the bound channel.
    if (panel_.boundChannel() != before)
        PTZIConChange();
}

void PtzPaneControl::PaneWheel(int16_t amount)
{
    panel_.PaneWheel(amount);
}

} // namespace viewer::ptz
