#pragma once
// Reader of the live pictures a device sends on a session (docs/protocols.md): a VideoFrame
// element carries one JPEG as base64 in its Picture child. Everything in it is outside input.
#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace pugi {
class xml_node;
}

namespace platform::zephyrix {

// Larger pictures are refused before they are decoded: no recorder channel is bigger.
inline constexpr int kMaxVideoSide = 4096;

struct VideoFrameRead {
    QImage picture; // null when the frame was refused
    QString error; // why, empty on success
};

// The picture of a VideoFrame element.
VideoFrameRead readVideoFrame(const pugi::xml_node& frame);
// One baseline or progressive JPEG, decoded to RGB; anything else is refused.
VideoFrameRead decodeJpeg(QByteArrayView jpeg);

} // namespace platform::zephyrix
