/*
 * Connects the PTZ pane control and panel to the grid and pane tools, sharing one rights check and
 * the fisheye lens callbacks.
 */
#include "viewer/main/MainViewerPtz.h"

#include "viewer/live/PaneToolsService.h"
#include "viewer/ptz/PtzPanel.h"

namespace viewer::main {

MainViewerPtz::MainViewerPtz(ptz::PtzPanel& panel, live::LiveGrid& grid, live::PaneToolsService& tools,
    const MainViewerPtzWiring& wiring)
    : panes_(grid)
    , control_(panel, panes_, wiring.commands)
{
    control_.setPrivilege(wiring.mayPtz);
    control_.setInformation(wiring.inform);
    panel.setPrivilege(wiring.mayPtz);
    panel.setPadShown(wiring.padShown);
    panel.setFisheyeLenses([&tools](int32_t channel) { return tools.PtzLensItems(channel); });
    tools.setFisheyeModeChanged([&panel] { panel.SetFishEyeSupport(); });
}

} // namespace viewer::main
