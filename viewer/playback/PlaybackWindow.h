#pragma once
// The playback window, as the menus and the start-up open it.
namespace viewer::playback {

class PlaybackWindow {
public:
    virtual ~PlaybackWindow() = default;
    virtual void OpenPlayBack() { }
};

} // namespace viewer::playback
