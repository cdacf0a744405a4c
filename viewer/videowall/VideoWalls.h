#pragma once
// The video walls (edition with video walls only): their windows, the console and the wall
// sequence. The defaults are an edition without walls.
#include <cstdint>

namespace viewer::videowall {

class VideoWalls {
public:
    virtual ~VideoWalls() = default;
    virtual void CreateVideoWallWindows(int16_t /*count*/) { }
    // Walls, console and the wall sequence.
    virtual void OpenVideoWalls() { }
    // After system mode: the walls come back with the main viewer.
    virtual void AfterMainViewerReopened() { }
    virtual bool AnyVideoWallMonitor() { return false; }
    virtual void OpenConsole() { }
};

} // namespace viewer::videowall
