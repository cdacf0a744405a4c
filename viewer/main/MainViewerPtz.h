#pragma once
// The main viewer's PTZ mode over its live grid, wired once with the grid: the panes'
// marks, the PTZ icon, leaving PTZ, the pad's right check and the fisheye lens list.
#include "viewer/live/LivePtzPanes.h"
#include "viewer/ptz/PtzPaneControl.h"

#include <cstdint>
#include <functional>

namespace viewer::live {
class LiveGrid;
class PaneToolsService;
} // namespace viewer::live

namespace viewer::ptz {
class PtzCommandPort;
class PtzPanel;
} // namespace viewer::ptz

namespace viewer::main {

struct MainViewerPtzWiring {
    ptz::PtzCommandPort* commands = nullptr; // the PTZ sender (joystick release)
    std::function<bool(int32_t channel)> mayPtz; // the PTZ right of the logged-in user
    std::function<void(int32_t textId)> inform;
    std::function<void()> padShown; // the header mark under "PTZ"
};

class MainViewerPtz {
public:
    MainViewerPtz(ptz::PtzPanel& panel, live::LiveGrid& grid, live::PaneToolsService& tools,
        const MainViewerPtzWiring& wiring);
    ptz::PtzPaneControl& control() { return control_; }

private:
    live::LivePtzPanes panes_;
    ptz::PtzPaneControl control_;
};

} // namespace viewer::main
