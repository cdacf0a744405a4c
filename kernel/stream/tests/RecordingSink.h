/*
 * Every setter and callback stores what it receives under the mutex m, and the accessors take the
 * same lock, so a test thread can read while decode threads draw. DrawPicture keeps only a count,
 * the size and the centre pixel. Notify copies each payload, AddOverlay hands out ids from
 * nextItem starting at 1, and RemoveOverlay only records the pair it is given.
 */
#pragma once
// A display that records what the kernel hands it, as the viewer's display widget would
// receive it (pictures are copied at once).
#include "drumvane_nb/DisplaySink.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kernel::stream::testing {

class RecordingSink final : public drumvane_nb::DisplaySink {
public:
    // These become the pane size that GetPaneWidth and GetPaneHeight report, 640 by 480 by
    // default.
    RecordingSink(int32_t w = 640, int32_t h = 480)
        : width(w)
        , height(h)
    {
    }

    struct Note {
        drumvane_nb::DisplayNotifyKind kind;
        int32_t value;
        std::vector<std::byte> payload;
    };

    void set_lCurrentChannel(int32_t c) override
    {
        std::lock_guard g(m);
        channel = c;
    }
    void set_lConnectStatus(int32_t s) override
    {
        std::lock_guard g(m);
        status = s;
    }
    void DrawPicture(const uint8_t* p, int32_t w, int32_t h, int32_t stride) override
    {
        // A thrown draw is not counted: pictures and the last size stay as they were.
        if (throwOnDraw)
            throw std::runtime_error("display gone");
        std::lock_guard g(m);
        ++pictures;
        lastW = w;
        lastH = h;
        // The centre pixel, B, G, R.
        const uint8_t* px = p + std::size_t(h / 2) * std::size_t(stride) + std::size_t(w / 2) * 3;
        lastCentre = { px[0], px[1], px[2] };
    }
    void Notify(drumvane_nb::DisplayNotifyKind k, int32_t v, std::span<const std::byte> payload) override
    {
        std::lock_guard g(m);
        notes.push_back({ k, v, { payload.begin(), payload.end() } });
    }
    int32_t AddOverlay(drumvane_nb::DisplayOverlayKind k, std::span<const std::byte>) override
    {
        std::lock_guard g(m);
        const int32_t id = nextItem++;
        items.emplace_back(k, id);
        return id;
    }
    int32_t RemoveOverlay(drumvane_nb::DisplayOverlayKind k, int32_t id) override
    {
        std::lock_guard g(m);
        removed.emplace_back(k, id);
        return 0;
    }
    int32_t DetachStream() override
    {
        // Counted without the lock, which is why detached is atomic.
        ++detached;
        return 0;
    }
    int32_t GetPaneWidth() override { return width; }
    int32_t GetPaneHeight() override { return height; }

    int picturesSeen()
    {
        std::lock_guard g(m);
        return pictures;
    }
    int32_t lastWidth()
    {
        std::lock_guard g(m);
        return lastW;
    }
    int32_t lastHeight()
    {
        std::lock_guard g(m);
        return lastH;
    }
    std::array<uint8_t, 3> centre()
    {
        std::lock_guard g(m);
        return lastCentre;
    }

    std::mutex m;
    int32_t width, height;
    // Both stay -100 until the kernel calls the matching setter.
    int32_t channel = -100;
    int32_t status = -100;
    int pictures = 0;
    int32_t lastW = 0, lastH = 0;
    std::array<uint8_t, 3> lastCentre {};
    std::vector<Note> notes;
    int32_t nextItem = 1;
    std::vector<std::pair<drumvane_nb::DisplayOverlayKind, int32_t>> items;
    std::vector<std::pair<drumvane_nb::DisplayOverlayKind, int32_t>> removed;
    std::atomic<int> detached { 0 };
    bool throwOnDraw = false;
};

} // namespace kernel::stream::testing
