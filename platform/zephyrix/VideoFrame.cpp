/*
 * Turns a VideoFrame element into an image in two steps. The Picture child's text is strictly
 * base64-decoded, then decoded as JPEG through the TurboJPEG API. Each failing step returns a null
 * image together with a reason.
 */
#include "platform/zephyrix/VideoFrame.h"

#include <pugixml.hpp>
#include <turbojpeg.h>

#include <memory>

namespace platform::zephyrix {
namespace {

// Deleter that releases the decoder handle on every return path.
struct TjFree {
    void operator()(void* handle) const { tjDestroy(handle); }
};

VideoFrameRead refused(QString why)
{
    return { QImage(), std::move(why) };
}

} // namespace

VideoFrameRead decodeJpeg(QByteArrayView jpeg)
{
    // The JPEG start-of-image marker must come first, before any decoder is made.
    if (jpeg.size() < 4 || static_cast<unsigned char>(jpeg[0]) != 0xFF
        || static_cast<unsigned char>(jpeg[1]) != 0xD8)
        return refused(QStringLiteral("no JPEG picture"));
    std::unique_ptr<void, TjFree> handle(tjInitDecompress());
    if (!handle)
        return refused(QStringLiteral("no JPEG decoder"));
    auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.data());
    const auto length = static_cast<unsigned long>(jpeg.size());
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    // Only the header is read first, so the size is checked before memory is given to pixels; the
    // largest picture accepted is 4096 x 4096 x 3 bytes, 48 MiB.
    if (tjDecompressHeader3(handle.get(), bytes, length, &width, &height, &subsampling, &colourSpace) != 0)
        return refused(QStringLiteral("unreadable JPEG header: %1")
                           .arg(QString::fromUtf8(tjGetErrorStr2(handle.get()))));
    if (width <= 0 || height <= 0 || width > kMaxVideoSide || height > kMaxVideoSide)
        return refused(QStringLiteral("picture of %1x%2 pixels").arg(width).arg(height));
    // RGB888 matches TJPF_RGB, and rows are written at QImage's padded pitch: a 1001-pixel row of
    // 3003 bytes is placed in 3004.
    QImage picture(width, height, QImage::Format_RGB888);
    if (picture.isNull())
        return refused(QStringLiteral("no memory for the picture"));
    // A damaged picture is refused whole rather than shown half grey.
    if (tjDecompress2(handle.get(), bytes, length, picture.bits(), width,
            static_cast<int>(picture.bytesPerLine()), height, TJPF_RGB,
            TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS)
        != 0)
        return refused(
            QStringLiteral("damaged JPEG: %1").arg(QString::fromUtf8(tjGetErrorStr2(handle.get()))));
    return { std::move(picture), QString() };
}

VideoFrameRead readVideoFrame(const pugi::xml_node& frame)
{
    const pugi::xml_node node = frame.child("Picture");
    if (!node)
        return refused(QStringLiteral("frame without a picture"));
    // Whitespace around the text is dropped; any other stray character aborts the decode.
    const QByteArray text = QByteArray(node.text().get()).trimmed();
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return refused(QStringLiteral("picture is no base64 text"));
    return decodeJpeg(decoded.decoded);
}

} // namespace platform::zephyrix
