#include "platform/tessaline/PictureView.h"
#include "platform/tessaline/ImageEnhance.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace platform::tessaline;

TEST(PictureView, KeepRatioLetterboxes)
{
    EXPECT_EQ(PictureTargetRect(QSizeF(200, 100), QSize(100, 100), false), QRectF(0, 0, 200, 100));
    EXPECT_EQ(PictureTargetRect(QSizeF(200, 100), QSize(100, 100), true), QRectF(50, 0, 100, 100));
    EXPECT_EQ(PictureTargetRect(QSizeF(100, 200), QSize(160, 90), true), QRectF(0, 71.875, 100, 56.25));
    EXPECT_TRUE(PictureTargetRect(QSizeF(0, 100), QSize(10, 10), true).isEmpty());
    EXPECT_TRUE(PictureTargetRect(QSizeF(100, 100), QSize(0, 10), false).isEmpty());
}

TEST(PictureView, ZoomStaysInsideThePicture)
{
    const QSize pic(400, 300);
    EXPECT_EQ(ZoomSourceRect(pic, {}), QRectF(0, 0, 400, 300));

    // Zooming 2x at the top-left corner shows the top-left quarter.
    DigitalZoom z = ZoomAt({}, 2.0, QPointF(0, 0));
    EXPECT_EQ(ZoomSourceRect(pic, z), QRectF(0, 0, 200, 150));

    // The picture point under the pointer stays put.
    z = ZoomAt({}, 2.0, QPointF(0.5, 0.5));
    EXPECT_EQ(ZoomSourceRect(pic, z), QRectF(100, 75, 200, 150));
    z = ZoomAt(z, 2.0, QPointF(0.75, 0.25));
    // Before: point at fractions (0.75, 0.25) of the region (100,75,200,150) is (250, 112.5).
    const QRectF r = ZoomSourceRect(pic, z);
    EXPECT_DOUBLE_EQ(r.x() + 0.75 * r.width(), 250);
    EXPECT_DOUBLE_EQ(r.y() + 0.25 * r.height(), 112.5);

    // Limits: never below 1x, never above the maximum, never outside.
    EXPECT_DOUBLE_EQ(ZoomAt({}, 0.5, QPointF(0.5, 0.5)).scale, 1.0);
    EXPECT_DOUBLE_EQ(ZoomAt({}, 100, QPointF(0.5, 0.5)).scale, kMaxZoom);
    z = PanBy(ZoomAt({}, 2.0, QPointF(0.5, 0.5)), QPointF(5, 5)); // a huge drag right and down
    EXPECT_EQ(ZoomSourceRect(pic, z), QRectF(0, 0, 200, 150));
    z = PanBy(z, QPointF(-0.25, 0)); // a drag left moves the view right
    EXPECT_EQ(ZoomSourceRect(pic, z), QRectF(50, 0, 200, 150));
}

TEST(PictureView, PictureToPane)
{
    const QRectF source(100, 50, 200, 100), target(10, 20, 400, 200);
    EXPECT_EQ(PictureToPane(QPointF(100, 50), source, target), QPointF(10, 20));
    EXPECT_EQ(PictureToPane(QPointF(300, 150), source, target), QPointF(410, 220));
}

TEST(ImageEnhance, StretchesADullPicture)
{
    const int w = 64, h = 32, stride = w * 3 + 4;
    std::vector<uint8_t> pic(static_cast<size_t>(stride * h), 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x)
            pic[static_cast<size_t>(y * stride + x)] = x < w * 3 / 2 ? 100 : 150;
    EnhancePicture(pic.data(), w, h, stride);
    EXPECT_LT(pic[0], 10);
    EXPECT_GT(pic[static_cast<size_t>(w * 3 - 1)], 245);
    EXPECT_EQ(pic[static_cast<size_t>(w * 3)], 0xEE); // row padding untouched

    // A flat picture and a full-range picture stay as they are.
    std::vector<uint8_t> flat(static_cast<size_t>(w * 3 * h), 90);
    EnhancePicture(flat.data(), w, h, w * 3);
    EXPECT_EQ(flat[5], 90);
    std::vector<uint8_t> full(static_cast<size_t>(w * 3 * h));
    const uint8_t levels[] = { 0, 128, 255 };
    for (size_t i = 0; i < full.size(); ++i)
        full[i] = levels[(i / 3 / 4) % 3];
    const auto before = full;
    EnhancePicture(full.data(), w, h, w * 3);
    EXPECT_EQ(full, before);
    EnhancePicture(nullptr, w, h, w * 3); // refused, no crash
}

} // namespace
