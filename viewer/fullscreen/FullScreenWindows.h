#pragma once
// The full-screen windows, one per monitor: created at start-up, opened by the start-up and
// by the main viewer's monitor grid, released at shutdown.
#include <cstdint>

namespace viewer::fullscreen {

class FullScreenWindows {
public:
    virtual ~FullScreenWindows() = default;
    virtual void CreateFullScreenWindows(int16_t /*count*/) { }
    virtual void OpenFullScreen(int16_t /*index*/, int16_t /*seqMode*/) { }
    // Loads window n, binds it to its monitor, starts it without a sequence and shows it.
    virtual void ShowFullScreen(int /*n*/) { }
    // A full-screen window covers the main viewer's monitor.
    virtual bool FullScreenOnMainMonitor() { return false; }
    // Window n's stored pattern sequence changed: an open window running it reads it again.
    virtual void ReloadPatternSequence(int16_t /*n*/) { }
    virtual void ReleaseWindowObjects() { }
};

} // namespace viewer::fullscreen
