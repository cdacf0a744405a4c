#pragma once
// A packed picture handed to the display (DrawPicture: the motion view, programs without a
// decoder) in the shape of a decoded one, so the pane keeps and paints one kind only.
#include "drumvane_nb/DisplayPicture.h"

#include <QImage>

#include <memory>

namespace platform::tessaline {

class PackedPicture final : public drumvane_nb::DisplayPicture {
public:
    // A copy of packed B, G, R rows `stride` bytes apart; null without memory.
    static std::shared_ptr<const PackedPicture> Copy(
        const uint8_t* picture, int32_t width, int32_t height, int32_t stride);

    explicit PackedPicture(QImage image);

    int32_t width() const override { return image_.width(); }
    int32_t height() const override { return image_.height(); }
    bool Render(const drumvane_nb::DisplayRegion& source, std::span<uint8_t> target, int32_t width,
        int32_t height, int32_t stride, drumvane_nb::DisplayPixelFormat format,
        drumvane_nb::DisplayScaler& scaler) const override;

private:
    QImage image_; // Format_BGR888
};

} // namespace platform::tessaline
