#pragma once
// A decoded picture as the kernel hands it to a display: shared and immutable, still in
// the decoder's own format. A display keeps the newest one and renders it only when it
// paints, converted and scaled in one pass to its own size and pixel format; a picture a
// newer one replaces before painting costs no conversion at all.
//
// Lifetime: a picture keeps the decoder's buffer alive, not the decoder; a display may
// hold it as long as it likes, but lets go of it before the kernel library is unloaded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace drumvane_nb {

// Pixel layouts a picture renders to.
enum class DisplayPixelFormat : int32_t {
    Bgr24 = 0, // B, G, R bytes: the kernel's packed pictures
    Bgrx32 = 1, // B, G, R, 255 bytes: a 0xffRRGGBB word on little-endian (Qt's RGB32)
};

inline constexpr int32_t BytesPerPixel(DisplayPixelFormat format)
{
    return format == DisplayPixelFormat::Bgr24 ? 3 : 4;
}

// Room past the last row of a packed target (rows exactly width pixels apart): the
// converter may then write whole vector blocks straight into it.
inline constexpr std::size_t kDisplayRenderPadding = 64;

// A region of a picture in picture pixels.
struct DisplayRegion {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The conversion set-up a caller keeps between renders, so that pictures of the same
// size render without setting up again. Opaque to the caller; one per caller and thread.
struct DisplayScaler {
    std::shared_ptr<void> state;
};

class DisplayPicture {
public:
    DisplayPicture() = default;
    DisplayPicture(const DisplayPicture&) = delete;
    DisplayPicture& operator=(const DisplayPicture&) = delete;
    virtual ~DisplayPicture() = default;

    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;

    // Renders `source` (clipped to the picture) scaled to width x height pixels into
    // `target` in `format`, rows `stride` bytes apart; `target` holds at least
    // RenderRowsBytes. Nothing outside the width x height pixels is written, so `target`
    // may be a rectangle of a larger picture (a window's pixels). False when nothing was
    // drawn (bad sizes, a target too small, no memory). Any thread; the picture is not
    // changed.
    virtual bool Render(const DisplayRegion& source, std::span<uint8_t> target, int32_t width, int32_t height,
        int32_t stride, DisplayPixelFormat format, DisplayScaler& scaler) const = 0;

    // The whole picture at its own size, packed 24-bit rows of width * 3 bytes (the
    // padding is part of the buffer's size); empty when it cannot be rendered.
    std::vector<uint8_t> PackedBgr(DisplayScaler& scaler) const;
};

// A packed target with its padding: what a caller allocates for a picture of its own.
inline std::size_t RenderTargetBytes(int32_t stride, int32_t height)
{
    return static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) + kDisplayRenderPadding;
}

// The least a target holds: its rows, the last one only as wide as the picture.
inline std::size_t RenderRowsBytes(int32_t width, int32_t height, int32_t stride, DisplayPixelFormat format)
{
    if (width <= 0 || height <= 0)
        return 0;
    return static_cast<std::size_t>(stride) * static_cast<std::size_t>(height - 1)
        + static_cast<std::size_t>(width) * static_cast<std::size_t>(BytesPerPixel(format));
}

inline std::vector<uint8_t> DisplayPicture::PackedBgr(DisplayScaler& scaler) const
{
    const int32_t w = width(), h = height();
    if (w <= 0 || h <= 0)
        return {};
    std::vector<uint8_t> bytes(RenderTargetBytes(w * 3, h));
    if (!Render({ 0, 0, double(w), double(h) }, bytes, w, h, w * 3, DisplayPixelFormat::Bgr24, scaler))
        return {};
    return bytes;
}

} // namespace drumvane_nb
