#include "platform/tessaline/FrameMailbox.h"

#include "platform/tessaline/PackedPicture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using platform::tessaline::FrameMailbox;
using platform::tessaline::PackedPicture;

// A picture of one grey value v, its width telling it apart too.
FrameMailbox::Picture filled(int w, int h, uint8_t v)
{
    const std::vector<uint8_t> bytes(std::size_t(w) * std::size_t(h) * 3, v);
    return PackedPicture::Copy(bytes.data(), w, h, w * 3);
}

// The grey value of the picture's first pixel, rendered as the pane renders it.
int greyOf(const FrameMailbox::Picture& p)
{
    std::vector<uint8_t> out(drumvane_nb::RenderTargetBytes(4, 1));
    drumvane_nb::DisplayScaler scaler;
    if (!p->Render({ 0, 0, 1, 1 }, out, 1, 1, 4, drumvane_nb::DisplayPixelFormat::Bgrx32, scaler))
        return -1;
    return out[0];
}

TEST(FrameMailbox, OneWakeUpUntilTaken)
{
    FrameMailbox box;
    EXPECT_TRUE(box.put(filled(4, 4, 1)));
    EXPECT_FALSE(box.put(filled(4, 4, 2)));
    EXPECT_FALSE(box.put(filled(4, 4, 3)));
    const auto got = box.take();
    ASSERT_TRUE(got);
    EXPECT_EQ(greyOf(got), 3); // the newest wins
    EXPECT_FALSE(box.take());
    EXPECT_EQ(box.putCount(), 3u);
    EXPECT_EQ(box.droppedCount(), 2u);
    EXPECT_TRUE(box.put(filled(4, 4, 4)));
}

TEST(FrameMailbox, ClearKeepsTheWakeUpPending)
{
    FrameMailbox box;
    EXPECT_TRUE(box.put(filled(4, 4, 1)));
    box.clear();
    EXPECT_FALSE(box.put(filled(4, 4, 2))); // the announced take is still to come
    EXPECT_TRUE(box.take());
    box.clear();
    EXPECT_FALSE(box.take());
}

// A replaced picture is let go at once: the mailbox holds one at most.
TEST(FrameMailbox, ReplacedPicturesAreReleased)
{
    FrameMailbox box;
    auto first = filled(4, 4, 1);
    const std::weak_ptr<const drumvane_nb::DisplayPicture> watch = first;
    box.put(std::move(first));
    box.put(filled(4, 4, 2));
    EXPECT_TRUE(watch.expired());
}

// Many writers, one reader: every wake-up finds a whole picture and no wake-up is lost.
TEST(FrameMailbox, ManyWriters)
{
    FrameMailbox box;
    std::atomic<int> wakes { 0 };
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i)
                if (box.put(filled(16 + t, 16, uint8_t(t * 50))))
                    ++wakes;
        });
    int taken = 0;
    while (taken < wakes.load() || writers.size() != 0) {
        if (taken < wakes.load()) {
            const auto p = box.take();
            ++taken;
            if (p) {
                EXPECT_EQ(greyOf(p), (p->width() - 16) * 50);
            }
        } else if (writers.size() != 0) {
            for (auto& w : writers)
                w.join();
            writers.clear();
        }
    }
    EXPECT_EQ(box.putCount(), 2000u);
    box.take();
    EXPECT_TRUE(box.put(filled(1, 1, 0)));
}

} // namespace
