#pragma once
// A display that only counts the pictures the kernel hands it and lets go of them at once:
// decoding with nothing after it (no conversion, no painting).
#include "drumvane_nb/DisplaySink.h"

#include <atomic>
#include <cstdint>

namespace dv::test {

class CountingDisplay : public drumvane_nb::DisplaySink {
public:
    CountingDisplay(int32_t width, int32_t height)
        : width_(width)
        , height_(height)
    {
    }
    void set_lCurrentChannel(int32_t) override { }
    void set_lConnectStatus(int32_t) override { }
    void DrawPicture(const uint8_t*, int32_t, int32_t, int32_t) override { pictures.fetch_add(1); }
    void DrawFrame(const std::shared_ptr<const drumvane_nb::DisplayPicture>&) override
    {
        pictures.fetch_add(1);
    }
    void Notify(drumvane_nb::DisplayNotifyKind, int32_t, std::span<const std::byte>) override { }
    int32_t AddOverlay(drumvane_nb::DisplayOverlayKind, std::span<const std::byte>) override { return 1; }
    int32_t RemoveOverlay(drumvane_nb::DisplayOverlayKind, int32_t) override { return 0; }
    int32_t DetachStream() override { return 0; }
    int32_t GetPaneWidth() override { return width_; }
    int32_t GetPaneHeight() override { return height_; }

    std::atomic<uint64_t> pictures { 0 };

private:
    int32_t width_;
    int32_t height_;
};

} // namespace dv::test
