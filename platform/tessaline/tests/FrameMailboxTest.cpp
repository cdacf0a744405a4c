#include "platform/tessaline/FrameMailbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using platform::tessaline::FrameMailbox;

QImage filled(int w, int h, uint8_t v)
{
    QImage img(w, h, QImage::Format_BGR888);
    img.fill(QColor(v, v, v));
    return img;
}

TEST(FrameMailbox, OneWakeUpUntilTaken)
{
    FrameMailbox box;
    EXPECT_TRUE(box.put(filled(4, 4, 1)));
    EXPECT_FALSE(box.put(filled(4, 4, 2)));
    EXPECT_FALSE(box.put(filled(4, 4, 3)));
    const QImage got = box.take();
    ASSERT_FALSE(got.isNull());
    EXPECT_EQ(qRed(got.pixel(0, 0)), 3); // the newest wins
    EXPECT_TRUE(box.take().isNull());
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
    EXPECT_FALSE(box.take().isNull());
    box.clear();
    EXPECT_TRUE(box.take().isNull());
}

TEST(FrameMailbox, BuffersAreReused)
{
    FrameMailbox box;
    QImage a = box.acquire(8, 6);
    const uchar* bits = a.constBits();
    box.recycle(std::move(a));
    QImage b = box.acquire(8, 6);
    EXPECT_EQ(b.constBits(), bits);
    box.recycle(std::move(b));
    EXPECT_EQ(box.acquire(9, 6).size(), QSize(9, 6)); // another size: a new buffer
}

// Many writers, one reader: every wake-up finds a whole picture and no wake-up is lost.
TEST(FrameMailbox, ManyWriters)
{
    FrameMailbox box;
    std::atomic<int> wakes { 0 };
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                QImage img = box.acquire(16, 16);
                img.fill(QColor(t * 50, t * 50, t * 50));
                if (box.put(std::move(img)))
                    ++wakes;
            }
        });
    int taken = 0;
    while (taken < wakes.load() || writers.size() != 0) {
        if (taken < wakes.load()) {
            QImage img = box.take();
            ++taken;
            if (!img.isNull()) {
                const QRgb first = img.pixel(0, 0);
                EXPECT_EQ(img.pixel(15, 15), first);
                box.recycle(std::move(img));
            }
        } else if (writers.size() != 0) {
            for (auto& w : writers)
                w.join();
            writers.clear();
        }
    }
    EXPECT_EQ(box.putCount(), 2000u);
    box.take();
    EXPECT_TRUE(box.put(QImage(1, 1, QImage::Format_BGR888)));
}

} // namespace
