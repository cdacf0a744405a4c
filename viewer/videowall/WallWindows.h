#pragma once
// What the service form's wall menu and wall sequence reach of the video-wall windows and
// their console. The windows come with the edition that has walls; the defaults are no
// walls and no console.
#include <cstdint>
#include <string>

namespace viewer::videowall {

class WallWindows {
public:
    virtual ~WallWindows() = default;
    // Shows a saved pattern (split and channels) on a wall.
    virtual void PatternVideo_Connect(int /*wall*/, const std::string& /*name*/) { }
    // The channel code a wall's pane shows, -1 none.
    virtual int32_t PaneChannel(int /*wall*/, int /*pane*/) const { return -1; }
    virtual bool PaneDigitalPtz(int /*wall*/, int /*pane*/) const { return false; }
    // Switching digital PTZ on also gives the pane the keyboard focus.
    virtual void SetPaneDigitalPtz(int /*wall*/, int /*pane*/, bool /*on*/) { }

    // The console, while it is open: its dwell field, the pattern label of each wall, its
    // selected wall panel and the mark of the pattern shown in its sequence list.
    virtual bool ConsoleOpen() const { return false; }
    virtual std::string DwellText() const { return {}; }
    virtual void SetDwellText(const std::string& /*text*/) { }
    virtual void SetPatternLabel(int /*wall*/, const std::string& /*text*/) { }
    virtual int SelectedScreen() const { return -1; }
    virtual void HighLightPattern(int /*wall*/, const std::string& /*name*/) { }
};

} // namespace viewer::videowall
