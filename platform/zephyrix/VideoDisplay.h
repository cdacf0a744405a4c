#pragma once
// What the protocol control draws a session's live pictures on (the drawing control of the
// analytics page implements it). The control keeps only a weak hold: a display that goes
// away while attached is simply dropped, and its video stopped at the device.
#include <QImage>

#include <memory>

namespace platform::zephyrix {

class VideoDisplay {
public:
    VideoDisplay() = default;
    VideoDisplay(const VideoDisplay&) = delete;
    VideoDisplay& operator=(const VideoDisplay&) = delete;
    virtual ~VideoDisplay() = default;

    // The newest live picture; called on the control's thread.
    virtual void AttachPicture(QImage picture) = 0;
    // No live picture any more.
    virtual void DetachPicture() = 0;

    // Expires when the display is destroyed.
    std::weak_ptr<const void> lifetime() const { return alive_; }

private:
    std::shared_ptr<const void> alive_ = std::make_shared<int>(0);
};

} // namespace platform::zephyrix
