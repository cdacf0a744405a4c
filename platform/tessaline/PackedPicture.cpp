/*
 * Wraps a copied BGR picture in a QImage so it can go through the same Render call as decoded
 * pictures. Copy duplicates the caller's rows into tightly packed 3-byte pixels. Render wraps the
 * caller's buffer in a QImage without copying it, then paints the requested region scaled to fill
 * that buffer. The scaler it is given is not used.
 */
#include "platform/tessaline/PackedPicture.h"

#include <QPainter>

#include <cstring>
#include <new>

namespace platform::tessaline {

using drumvane_nb::DisplayPixelFormat;

std::shared_ptr<const PackedPicture> PackedPicture::Copy(
    const uint8_t* picture, int32_t width, int32_t height, int32_t stride)
{
    // A null image means Qt could not allocate it. The caller's stride may be wider than width *
    // 3, and only width * 3 bytes of each row are copied.
    QImage image(width, height, QImage::Format_BGR888);
    if (image.isNull())
        return nullptr;
    const auto rowBytes = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), picture + static_cast<std::ptrdiff_t>(y) * stride, rowBytes);
    try {
        return std::make_shared<const PackedPicture>(std::move(image));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

PackedPicture::PackedPicture(QImage image)
    : image_(std::move(image))
{
}

bool PackedPicture::Render(const drumvane_nb::DisplayRegion& source, std::span<uint8_t> target, int32_t width,
    int32_t height, int32_t stride, DisplayPixelFormat format, drumvane_nb::DisplayScaler&) const
{
    if (width <= 0 || height <= 0 || stride < width * drumvane_nb::BytesPerPixel(format)
        || target.size() < drumvane_nb::RenderRowsBytes(width, height, stride, format))
        return false;
    const auto qtFormat = format == DisplayPixelFormat::Bgr24 ? QImage::Format_BGR888 : QImage::Format_RGB32;
    QImage out(target.data(), width, height, stride, qtFormat);
    // The region is clipped to the picture, and a region lying wholly outside it returns false.
    const QRectF from = QRectF(source.x, source.y, source.width, source.height) & QRectF(image_.rect());
    if (from.isEmpty())
        return false;
    QPainter painter(&out);
    // Source mode writes the pixels outright instead of blending with whatever the buffer held.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, width, height), image_, from);
    return true;
}

} // namespace platform::tessaline
