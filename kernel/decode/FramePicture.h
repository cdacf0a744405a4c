#pragma once
// A decoded picture shared with the displays: a reference to the decoder's frame, kept in
// the decoder's format and converted only when a display renders it.
#include "drumvane_nb/DisplayPicture.h"

#include "kernel/decode/FfmpegHandles.h"

#include <memory>

namespace kernel::decode {

class FramePicture final : public drumvane_nb::DisplayPicture {
public:
    // A new reference to the frame's buffers; null for an empty frame or without memory.
    static std::shared_ptr<const FramePicture> Share(const AVFrame& frame);

    explicit FramePicture(FramePtr frame);

    int32_t width() const override { return frame_->width; }
    int32_t height() const override { return frame_->height; }
    bool Render(const drumvane_nb::DisplayRegion& source, std::span<uint8_t> target, int32_t width,
        int32_t height, int32_t stride, drumvane_nb::DisplayPixelFormat format,
        drumvane_nb::DisplayScaler& scaler) const override;

private:
    FramePtr frame_;
};

} // namespace kernel::decode
