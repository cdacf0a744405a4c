// The painted picture of the display control, checked by colour on a grab of the widget.
#include "platform/tessaline/Tessaline.h"
#include "tests/support/QtApp.h"

#include <QCoreApplication>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

using drumvane_nb::DisplayOverlayKind;
using platform::tessaline::Tessaline;

// A packed B, G, R picture with `pad` junk bytes after every row.
struct Picture {
    int width = 0, height = 0, stride = 0;
    std::vector<uint8_t> bytes;
};

Picture makePicture(int w, int h, const std::function<QColor(int, int)>& colourAt, int pad = 0)
{
    Picture p { w, h, w * 3 + pad, {} };
    p.bytes.assign(static_cast<size_t>(p.stride * h), 0xA5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QColor c = colourAt(x, y);
            uint8_t* px = &p.bytes[static_cast<size_t>(y * p.stride + x * 3)];
            px[0] = static_cast<uint8_t>(c.blue());
            px[1] = static_cast<uint8_t>(c.green());
            px[2] = static_cast<uint8_t>(c.red());
        }
    return p;
}

Picture solid(int w, int h, QColor c, int pad = 0)
{
    return makePicture(
        w, h, [c](int, int) { return c; }, pad);
}

void draw(Tessaline& t, const Picture& p)
{
    t.DrawPicture(p.bytes.data(), p.width, p.height, p.stride);
}

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

QImage grab(Tessaline& t)
{
    settle();
    return t.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool near(QRgb got, QColor want, int tolerance = 12)
{
    return std::abs(qRed(got) - want.red()) <= tolerance && std::abs(qGreen(got) - want.green()) <= tolerance
        && std::abs(qBlue(got) - want.blue()) <= tolerance;
}

::testing::AssertionResult pixelIs(const QImage& img, int x, int y, QColor want)
{
    const QRgb got = img.pixel(x, y);
    if (near(got, want))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "pixel (" << x << ", " << y << ") is " << qRed(got) << "," << qGreen(got) << "," << qBlue(got)
        << ", expected " << want.red() << "," << want.green() << "," << want.blue();
}

int countNear(const QImage& img, QRect area, QColor want)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += near(img.pixel(x, y), want, 40) ? 1 : 0;
    return n;
}

// Made before the widget.
struct WithApp {
    WithApp() { dv::test::qtApp(); }
};

struct TessalineTest : ::testing::Test {
    TessalineTest()
    {
        pane.resize(160, 120);
        pane.show();
        settle();
    }
    WithApp app;
    Tessaline pane;
};

const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kBlack(0, 0, 0), kWhite(255, 255, 255);

// Several decode threads draw at once while the user-interface thread paints: every
// painted picture is one whole picture, and the last one drawn is the one that stays.
TEST_F(TessalineTest, PicturesFromSeveralThreads)
{
    const QColor colours[] = { kRed, kGreen, kBlue, QColor(255, 255, 0) };
    std::atomic<int> running { 4 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            const Picture p = solid(64 + t * 8, 48, colours[t], t * 3); // sizes and paddings differ
            for (int i = 0; i < 150; ++i)
                draw(pane, p);
            --running;
        });
    while (running.load() > 0) {
        settle();
        const QImage img = pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb first = img.pixel(80, 60);
        if (qRed(first) + qGreen(first) + qBlue(first) == 0)
            continue; // nothing arrived yet
        bool known = false;
        for (const QColor& c : colours)
            known = known || near(first, c);
        EXPECT_TRUE(known);
        for (int y = 5; y < 120; y += 20)
            for (int x = 5; x < 160; x += 25)
                ASSERT_TRUE(near(img.pixel(x, y), QColor(first))) << x << "," << y; // never a mixed picture
    }
    for (auto& th : threads)
        th.join();

    std::thread last([&] { draw(pane, solid(32, 24, QColor(10, 200, 90), 1)); });
    last.join();
    const QImage img = grab(pane);
    EXPECT_TRUE(pixelIs(img, 80, 60, QColor(10, 200, 90)));
    EXPECT_TRUE(pixelIs(img, 4, 4, QColor(10, 200, 90)));
    EXPECT_EQ(pane.picturesReceived(), 601u);
}

// Top row first, B, G, R byte order, row padding skipped.
TEST_F(TessalineTest, OrientationAndByteOrder)
{
    draw(pane,
        makePicture(
            40, 30, [](int, int y) { return y < 15 ? kBlue : kRed; }, 5));
    const QImage img = grab(pane);
    EXPECT_TRUE(pixelIs(img, 80, 20, kBlue));
    EXPECT_TRUE(pixelIs(img, 80, 100, kRed));
}

TEST_F(TessalineTest, KeepRatio)
{
    pane.resize(200, 100);
    draw(pane, solid(100, 100, kGreen));
    QImage img = grab(pane);
    EXPECT_TRUE(pixelIs(img, 10, 50, kGreen)); // stretched over the whole pane
    EXPECT_TRUE(pixelIs(img, 190, 50, kGreen));

    pane.set_bKeepRatio(true);
    img = grab(pane);
    EXPECT_TRUE(pixelIs(img, 10, 50, kBlack)); // bars left and right
    EXPECT_TRUE(pixelIs(img, 190, 50, kBlack));
    EXPECT_TRUE(pixelIs(img, 100, 50, kGreen));
    EXPECT_TRUE(pixelIs(img, 55, 5, kGreen));
    EXPECT_TRUE(pane.bKeepRatio());
}

// A decoded picture as the kernel hands it over: one colour, and a log of its renders.
class LoggedPicture final : public drumvane_nb::DisplayPicture {
public:
    LoggedPicture(int w, int h, QColor c)
        : w_(w)
        , h_(h)
        , colour_(c)
    {
    }
    int32_t width() const override { return w_; }
    int32_t height() const override { return h_; }
    bool Render(const drumvane_nb::DisplayRegion&, std::span<uint8_t> target, int32_t width, int32_t height,
        int32_t stride, drumvane_nb::DisplayPixelFormat format, drumvane_nb::DisplayScaler&) const override
    {
        EXPECT_EQ(format, drumvane_nb::DisplayPixelFormat::Bgrx32);
        EXPECT_GE(target.size(), drumvane_nb::RenderRowsBytes(width, height, stride, format));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* px = target.data() + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4;
                px[0] = uint8_t(colour_.blue());
                px[1] = uint8_t(colour_.green());
                px[2] = uint8_t(colour_.red());
                px[3] = 255;
            }
        sizes.emplace_back(width, height);
        return true;
    }
    mutable std::vector<std::pair<int, int>> sizes;

private:
    int w_, h_;
    QColor colour_;
};

// Decoded pictures are rendered once, when painted, at the size they cover on the pane; a
// picture replaced before the pane painted it is never rendered.
TEST_F(TessalineTest, DecodedPicturesRenderOnlyWhenPainted)
{
    pane.resize(200, 100);
    settle();
    auto first = std::make_shared<LoggedPicture>(704, 480, kRed);
    auto second = std::make_shared<LoggedPicture>(704, 480, kBlue);
    pane.DrawFrame(first);
    pane.DrawFrame(second); // replaces the first in the mailbox
    QImage img = grab(pane);
    EXPECT_TRUE(pixelIs(img, 100, 50, kBlue));
    EXPECT_TRUE(first->sizes.empty());
    // Painted on the screen (straight into the window's pixels) and grabbed (rendered to keep).
    ASSERT_GE(second->sizes.size(), 1u);
    EXPECT_LE(second->sizes.size(), 2u);
    for (const auto& size : second->sizes)
        EXPECT_EQ(size, std::make_pair(200, 100));
    EXPECT_EQ(pane.picturesReceived(), 2u);
    EXPECT_EQ(pane.picturesDropped(), 1u);

    // Painting again without a new picture renders nothing new; keeping the ratio does.
    const std::size_t kept = second->sizes.size();
    grab(pane);
    EXPECT_EQ(second->sizes.size(), kept);
    pane.set_bKeepRatio(true);
    img = grab(pane);
    ASSERT_EQ(second->sizes.size(), kept + 1);
    EXPECT_EQ(second->sizes.back(), std::make_pair(146, 100)); // 704:480 at the height, corners rounded
    EXPECT_TRUE(pixelIs(img, 100, 50, kBlue));
    EXPECT_TRUE(pixelIs(img, 5, 50, kBlack));
    EXPECT_TRUE(pixelIs(img, 195, 50, kBlack));

    // A picture taken but replaced before a paint counts as dropped too.
    pane.DrawFrame(std::make_shared<LoggedPicture>(704, 480, kGreen));
    QCoreApplication::sendPostedEvents(); // taken, not yet painted
    pane.DrawFrame(std::make_shared<LoggedPicture>(704, 480, kWhite));
    EXPECT_TRUE(pixelIs(grab(pane), 100, 50, kWhite));
    EXPECT_EQ(pane.picturesDropped(), 2u);
    EXPECT_TRUE(pane.hasPicture());
    pane.CleanVideo();
    EXPECT_FALSE(pane.hasPicture());
}

// Panes side by side in one window: each picture lands on its own pane's pixels, in the
// window and in a grab of it, and a pane's repaint leaves its neighbour as it was.
TEST_F(TessalineTest, PanesSideBySideRenderIntoTheirOwnPixels)
{
    QWidget window;
    window.resize(301, 100);
    Tessaline left(&window), right(&window);
    left.setGeometry(0, 0, 151, 100);
    right.setGeometry(151, 0, 150, 100);
    window.show();
    left.DrawFrame(std::make_shared<LoggedPicture>(704, 480, kRed));
    right.DrawFrame(std::make_shared<LoggedPicture>(704, 480, kBlue));
    settle();
    const auto check = [&](QColor l, QColor r) {
        const QImage img = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y : { 0, 50, 99 }) {
            EXPECT_TRUE(pixelIs(img, 0, y, l));
            EXPECT_TRUE(pixelIs(img, 150, y, l));
            EXPECT_TRUE(pixelIs(img, 151, y, r));
            EXPECT_TRUE(pixelIs(img, 300, y, r));
        }
    };
    check(kRed, kBlue);
    right.DrawFrame(std::make_shared<LoggedPicture>(704, 480, kGreen));
    settle();
    check(kRed, kGreen);
}

TEST_F(TessalineTest, CleanVideoAndRefusedPictures)
{
    draw(pane, solid(16, 16, kRed));
    EXPECT_TRUE(pixelIs(grab(pane), 80, 60, kRed));
    pane.CleanVideo();
    EXPECT_TRUE(pixelIs(grab(pane), 80, 60, kBlack));
    EXPECT_TRUE(pane.currentPicture().isNull());

    const Picture p = solid(16, 16, kRed);
    pane.DrawPicture(nullptr, 16, 16, 48);
    pane.DrawPicture(p.bytes.data(), 0, 16, 48);
    pane.DrawPicture(p.bytes.data(), 16, -1, 48);
    pane.DrawPicture(p.bytes.data(), 16, 16, 47); // rows shorter than the picture
    pane.DrawPicture(p.bytes.data(), 100000, 1, 300000);
    EXPECT_TRUE(pixelIs(grab(pane), 80, 60, kBlack));
    EXPECT_EQ(pane.picturesReceived(), 1u);
}

TEST_F(TessalineTest, OnScreenText)
{
    pane.resize(320, 240);
    const QRect topLeft(0, 0, 160, 60), centre(100, 90, 120, 60);

    pane.SetOsdColor(255, 255, 255, -1, -1, -1);
    pane.set_lOsdSize(40);
    pane.set_lOsdPosition(4);
    pane.set_sOsdString("MMMM");
    QImage img = grab(pane);
    EXPECT_GT(countNear(img, centre, kWhite), 40);
    EXPECT_EQ(countNear(img, topLeft, kWhite), 0);

    pane.set_lOsdPosition(0); // the caption place
    img = grab(pane);
    EXPECT_GT(countNear(img, topLeft, kWhite), 40);
    EXPECT_EQ(countNear(img, centre, kWhite), 0);

    // Red text with a blue shadow, over a picture.
    draw(pane, solid(32, 32, QColor(0, 90, 0)));
    pane.SetOsdColor(255, 0, 0, 0, 0, 255);
    img = grab(pane);
    EXPECT_GT(countNear(img, topLeft, kRed), 20);
    EXPECT_GT(countNear(img, topLeft, kBlue), 5);
    EXPECT_EQ(pane.osdShadowColor(), QColor(0, 0, 255));

    pane.set_sOsdString("");
    img = grab(pane);
    EXPECT_EQ(countNear(img, topLeft, kRed), 0);
    EXPECT_EQ(pane.sOsdString(), "");
}

TEST_F(TessalineTest, BorderColour)
{
    draw(pane, solid(16, 16, kGreen));
    pane.SetBorderColor(0, 0, 255);
    QImage img = grab(pane);
    EXPECT_TRUE(pixelIs(img, 0, 0, kBlue));
    EXPECT_TRUE(pixelIs(img, 159, 60, kBlue));
    EXPECT_TRUE(pixelIs(img, 80, 119, kBlue));
    EXPECT_TRUE(pixelIs(img, 80, 60, kGreen));
    pane.SetBorderColor(-1, -1, -1);
    img = grab(pane);
    EXPECT_TRUE(pixelIs(img, 0, 0, kGreen));
    EXPECT_FALSE(pane.borderColor().has_value());
}

TEST_F(TessalineTest, ImageEnhancement)
{
    const QColor dark(100, 100, 100), light(150, 150, 150);
    draw(pane, makePicture(64, 48, [&](int x, int) { return x < 32 ? dark : light; }));
    pane.set_bImageEnhance(true);
    QImage img = grab(pane);
    EXPECT_LT(qRed(img.pixel(20, 60)), 30);
    EXPECT_GT(qRed(img.pixel(140, 60)), 225);
    // Later pictures are enhanced as well.
    draw(pane, makePicture(64, 48, [&](int x, int) { return x < 32 ? light : dark; }));
    img = grab(pane);
    EXPECT_GT(qRed(img.pixel(20, 60)), 225);
    pane.set_bImageEnhance(false);
    EXPECT_TRUE(pixelIs(grab(pane), 20, 60, light));
}

TEST_F(TessalineTest, DigitalZoom)
{
    draw(pane, makePicture(64, 48, [](int x, int) { return x < 32 ? kRed : kGreen; }));
    auto wheel = [&](QPoint at, int turn) {
        QWheelEvent e(at, pane.mapToGlobal(at), QPoint(), QPoint(0, turn), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&pane, &e);
    };
    wheel(QPoint(0, 60), 480); // without digital zoom the wheel only reports
    EXPECT_TRUE(pixelIs(grab(pane), 150, 60, kGreen));

    pane.set_bDigitalPTZ(true);
    wheel(QPoint(0, 60), 480); // four notches at the left edge: the left region fills the pane
    QImage img = grab(pane);
    EXPECT_GT(pane.digitalZoom().scale, 2.0);
    EXPECT_TRUE(pixelIs(img, 150, 60, kRed));
    EXPECT_TRUE(pixelIs(img, 5, 60, kRed));

    // A left drag to the left moves the view to the right region of the picture.
    QTest::mousePress(&pane, Qt::LeftButton, {}, QPoint(150, 60));
    QTest::mouseMove(&pane, QPoint(10, 60));
    QTest::mouseRelease(&pane, Qt::LeftButton, {}, QPoint(10, 60));
    img = grab(pane);
    EXPECT_TRUE(pixelIs(img, 150, 60, kGreen));

    pane.set_bDigitalPTZ(false); // the whole picture again
    img = grab(pane);
    EXPECT_TRUE(pixelIs(img, 20, 60, kRed));
    EXPECT_TRUE(pixelIs(img, 140, 60, kGreen));
}

TEST_F(TessalineTest, AnalyticsOverlays)
{
    pane.resize(100, 100);
    const QColor grey(90, 90, 90);
    draw(pane, solid(100, 100, grey));
    auto region = [](int32_t l, int32_t t, int32_t r, int32_t b, int16_t number) {
        std::vector<std::byte> rec(20);
        const int32_t words[] = { l, t, r, b };
        std::memcpy(rec.data(), words, 16);
        std::memcpy(rec.data() + 16, &number, 2);
        return rec;
    };
    const auto rec = region(20, 20, 80, 80, 1);
    const int32_t id = pane.AddOverlay(DisplayOverlayKind::LostRegion, rec);
    EXPECT_GT(id, 0);
    QImage img = grab(pane);
    EXPECT_GT(countNear(img, QRect(18, 45, 6, 10), kRed), 0); // left edge
    EXPECT_GT(countNear(img, QRect(45, 76, 10, 6), kRed), 0); // bottom edge
    EXPECT_TRUE(pixelIs(img, 50, 50, grey));
    EXPECT_TRUE(pixelIs(img, 5, 50, grey));

    EXPECT_EQ(pane.RemoveOverlay(DisplayOverlayKind::Threat, id), -1); // wrong kind
    EXPECT_EQ(pane.RemoveOverlay(DisplayOverlayKind::LostRegion, id), 0);
    EXPECT_EQ(pane.RemoveOverlay(DisplayOverlayKind::LostRegion, id), -1);
    EXPECT_EQ(countNear(grab(pane), QRect(18, 45, 6, 10), kRed), 0);

    // The threat mark frames the whole picture; DetachStream takes every item away.
    const int32_t threat = pane.AddOverlay(DisplayOverlayKind::Threat, {});
    EXPECT_GT(threat, 0);
    EXPECT_NE(threat, id);
    EXPECT_GT(countNear(grab(pane), QRect(0, 45, 3, 10), kRed), 0);
    EXPECT_EQ(pane.DetachStream(), 0);
    EXPECT_EQ(countNear(grab(pane), QRect(0, 45, 3, 10), kRed), 0);
    EXPECT_EQ(pane.RemoveOverlay(DisplayOverlayKind::Threat, threat), -1);

    // Short or inverted records and unknown kinds are refused.
    EXPECT_EQ(pane.AddOverlay(DisplayOverlayKind::LostRegion, std::span(rec).first(19)), -1);
    EXPECT_EQ(pane.AddOverlay(DisplayOverlayKind::LostRegion, region(80, 20, 20, 80, 1)), -1);
    EXPECT_EQ(pane.AddOverlay(static_cast<DisplayOverlayKind>(3), {}), -1);
}

TEST_F(TessalineTest, PaneSizeFromAnyThread)
{
    pane.resize(321, 123);
    settle();
    int32_t w = 0, h = 0;
    std::thread([&] {
        w = pane.GetPaneWidth();
        h = pane.GetPaneHeight();
    }).join();
    EXPECT_EQ(w, 321);
    EXPECT_EQ(h, 123);
}

} // namespace
