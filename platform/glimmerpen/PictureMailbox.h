#pragma once
// One-slot hand-over of live pictures to the user-interface thread, as the display control
// takes its frames: a newer picture replaces one not yet taken, and at most one wake-up of
// the receiver is pending.
#include <QImage>

#include <mutex>
#include <optional>

namespace platform::glimmerpen {

class PictureMailbox {
public:
    // True when the receiver must be woken.
    bool put(QImage picture);
    // The latest picture, if one arrived since the last take, and the end of the wake-up.
    std::optional<QImage> take();
    void clear();

private:
    std::mutex mutex_;
    std::optional<QImage> pending_;
    bool wakePending_ = false;
};

} // namespace platform::glimmerpen
