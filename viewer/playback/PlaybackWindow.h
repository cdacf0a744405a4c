#pragma once
// The playback window, as the menus and the start-up open it and the control host reaches
// it with the kernel's AVI and snapshot results.
#include <cstdint>
#include <string>

namespace viewer::playback {

class PlaybackWindow {
public:
    virtual ~PlaybackWindow() = default;
    virtual void OpenPlayBack() { }
    // OnConvertToAVIResult of a back-up or a pane recording.
    virtual void OnConvertToAVIResult(int32_t /*id*/, int32_t /*result*/) { }
    // OnGetSnapshot; the window's own snapshot series only.
    virtual void OnGetSnapshot(int32_t /*id*/, int32_t /*index*/, const std::string& /*path*/) { }
};

} // namespace viewer::playback
