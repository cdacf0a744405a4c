// Events of the display control: the mouse, the kernel's reports, drag and drop; every one
// led by the pane index.
#include "platform/tessaline/Tessaline.h"
#include "tests/support/QtApp.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using drumvane_nb::DisplayNotifyKind;
using platform::tessaline::Tessaline;

// The index given to the pane; every signal checked here carries it as its first argument.
constexpr int kPane = 7;

// Posted events go first, so signals queued from another thread reach the connected lambdas before
// the checks that follow.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Packs the integers in host byte order, four bytes each, as the payload Notify takes; { 70, 900 }
// becomes eight bytes.
std::vector<std::byte> words(std::initializer_list<int32_t> values)
{
    std::vector<std::byte> out(values.size() * 4);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

// Made before the widget.
struct WithApp {
    WithApp() { dv::test::qtApp(); }
};

struct TessalineEventsTest : ::testing::Test {
    TessalineEventsTest()
    {
        pane.setIndex(kPane);
        pane.resize(200, 150);
        pane.show();
        settle();
    }
    // Must stay declared above pane: members are built in declaration order, so this is what puts
    // the application in place before the widget.
    WithApp app;
    Tessaline pane;
};

TEST_F(TessalineEventsTest, MouseButtonsInTwips)
{
    QSignalSpy down(&pane, &Tessaline::MouseDown);
    QSignalSpy up(&pane, &Tessaline::MouseUp);
    QSignalSpy move(&pane, &Tessaline::MouseMove);

    // Buttons and modifiers arrive as bit values: left 1, right 2; Shift 1, Ctrl 2, and Alt 4 in
    // the wheel test.
    QTest::mousePress(&pane, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 20));
    ASSERT_EQ(down.count(), 1);
    EXPECT_EQ(down[0][0].toInt(), kPane);
    EXPECT_EQ(down[0][1].toInt(), 1); // left
    EXPECT_EQ(down[0][2].toInt(), 1); // Shift
    // Positions are reported at 15 twips per pixel on this pane: (10, 20) becomes (150, 300), and
    // the move to (40, 30) becomes (600, 450).
    EXPECT_FLOAT_EQ(down[0][3].toFloat(), 150.f);
    EXPECT_FLOAT_EQ(down[0][4].toFloat(), 300.f);

    QTest::mouseMove(&pane, QPoint(40, 30));
    ASSERT_GE(move.count(), 1);
    EXPECT_EQ(move.last()[0].toInt(), kPane);
    EXPECT_EQ(move.last()[1].toInt(), 1); // the left button is held
    EXPECT_FLOAT_EQ(move.last()[3].toFloat(), 600.f);
    EXPECT_FLOAT_EQ(move.last()[4].toFloat(), 450.f);

    QTest::mouseRelease(&pane, Qt::LeftButton, {}, QPoint(40, 30));
    QTest::mousePress(&pane, Qt::RightButton, Qt::ControlModifier, QPoint(1, 2));
    QTest::mouseRelease(&pane, Qt::RightButton, Qt::ControlModifier, QPoint(1, 2));
    // up[0] comes from the left release above, up[1] from the right one.
    ASSERT_EQ(up.count(), 2);
    EXPECT_EQ(up[0][1].toInt(), 1);
    EXPECT_EQ(up[1][0].toInt(), kPane);
    EXPECT_EQ(up[1][1].toInt(), 2); // right
    EXPECT_EQ(up[1][2].toInt(), 2); // Ctrl
    // down[1] is the right-button press, reported as 2.
    EXPECT_EQ(down[1][1].toInt(), 2);
}

TEST_F(TessalineEventsTest, DoubleClickAndWheel)
{
    QSignalSpy dbl(&pane, &Tessaline::DblClick);
    QSignalSpy wheel(&pane, &Tessaline::OnMouseWheelEvent);

    QTest::mouseDClick(&pane, Qt::LeftButton, {}, QPoint(30, 40));
    ASSERT_EQ(dbl.count(), 1);
    EXPECT_EQ(dbl[0][0].toInt(), kPane);
    EXPECT_EQ(dbl[0][1].toInt(), 1);
    // (30, 40) at 15 twips per pixel gives 450 and 600.
    EXPECT_FLOAT_EQ(dbl[0][2].toFloat(), 450.f);
    EXPECT_FLOAT_EQ(dbl[0][3].toFloat(), 600.f);

    // 40000 is outside the signed 16-bit range, so the third turn checks that the report is held
    // at 32767.
    for (int turn : { 120, -240, 40000 }) {
        QWheelEvent e(QPointF(50, 60), pane.mapToGlobal(QPointF(50, 60)), QPoint(), QPoint(0, turn),
            Qt::NoButton, Qt::AltModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&pane, &e);
    }
    ASSERT_EQ(wheel.count(), 3);
    EXPECT_EQ(wheel[0][0].toInt(), kPane);
    EXPECT_EQ(wheel[0][2].toInt(), 4); // Alt
    EXPECT_EQ(wheel[0][3].value<short>(), 120); // the third value after the index: the turn
    EXPECT_EQ(wheel[1][3].value<short>(), -240);
    EXPECT_EQ(wheel[2][3].value<short>(), 32767); // a signed 16-bit value
    // The x position: 50 pixels at 15 twips each is 750.
    EXPECT_FLOAT_EQ(wheel[0][4].toFloat(), 750.f);
}

// The kernel reports from its own thread; the events come on this thread, in order, and
// never while the kernel's call is still running.
TEST_F(TessalineEventsTest, KernelReportsBecomeEvents)
{
    std::vector<std::string> log;
    auto put = [&](std::string s) { log.push_back(std::move(s)); };
    QObject::connect(&pane, &Tessaline::OnConnectionStatus, [&](int i, int ch, int st) {
        put("status " + std::to_string(i) + " " + std::to_string(ch) + " " + std::to_string(st));
    });
    QObject::connect(&pane, &Tessaline::OnFrameRate, [&](int i, int ch, int r) {
        put("rate " + std::to_string(i) + " " + std::to_string(ch) + " " + std::to_string(r));
    });
    QObject::connect(&pane, &Tessaline::OnVideoLoss,
        [&](int i, int ch) { put("loss " + std::to_string(i) + " " + std::to_string(ch)); });
    QObject::connect(&pane, &Tessaline::OnVideoReturn,
        [&](int i, int ch) { put("return " + std::to_string(i) + " " + std::to_string(ch)); });
    QObject::connect(&pane, &Tessaline::OnIMDetectStart, [&](int i, int ch, int mode, int time) {
        put("start " + std::to_string(i) + " " + std::to_string(ch) + " " + std::to_string(mode) + " "
            + std::to_string(time));
    });
    QObject::connect(&pane, &Tessaline::OnIMDetect,
        [&](int i, int ch, int mode, int peak, int peakTime, int count, int start) {
            put("detect " + std::to_string(i) + " " + std::to_string(ch) + " " + std::to_string(mode) + " "
                + std::to_string(peak) + " " + std::to_string(peakTime) + " " + std::to_string(count) + " "
                + std::to_string(start));
        });

    // Stands in for the kernel's own thread; nothing may reach log until this thread is joined and
    // the event loop runs.
    std::thread kernel([&] {
        pane.set_lCurrentChannel(70);
        // Setting the channel emits nothing, but setting the status queues a status event with 3,
        // hence the first expected entry "status 7 70 3".
        pane.set_lConnectStatus(3);
        // The value argument becomes the new connect status, which is why lConnectStatus() reads 1
        // after the join.
        pane.Notify(DisplayNotifyKind::ConnectionStatus, 1, {});
        pane.Notify(DisplayNotifyKind::FrameRate, 25, {});
        pane.Notify(DisplayNotifyKind::BitRate, 512000, {}); // shows nothing
        pane.Notify(DisplayNotifyKind::VideoLoss, 0, {});
        pane.Notify(DisplayNotifyKind::VideoReturn, 0, {});
        // The first word is the channel and the fifth, 1234, the start time; the report carries
        // mode 1.
        pane.Notify(DisplayNotifyKind::MotionStart, 0, words({ 70, 0, 0, 0, 1234 }));
        // Words after the channel are peak 900, count 12, peak time 1240 and start 1234, so the
        // logged order "900 1240 12 1234" differs from the payload order.
        pane.Notify(DisplayNotifyKind::MotionAlarm, 0, words({ 70, 900, 12, 1240, 1234 }));
        pane.Notify(DisplayNotifyKind::MotionAlarm, 0, words({ 70, 900 })); // short: missing words read 0
        // The object-loss alarm appears as a start with mode 3 and time 0, and its reset as a
        // detect with mode 6 and zeros.
        pane.Notify(DisplayNotifyKind::ObjectLossAlarm, 0, {});
        pane.Notify(DisplayNotifyKind::ObjectLossReset, 0, {});
        // Neither this nor the unknown kind 99 leaves an entry in the expected log.
        pane.Notify(DisplayNotifyKind::VideoInfo, 0, words({ 1, 640, 480, 0 }));
        pane.Notify(static_cast<DisplayNotifyKind>(99), 0, {});
    });
    kernel.join();
    // Checked after the join, this proves no lambda ran on the kernel thread; delivery waits for
    // settle().
    EXPECT_TRUE(log.empty());
    // The members change at once on the calling thread, even though their events are deferred.
    EXPECT_EQ(pane.lCurrentChannel(), 70);
    EXPECT_EQ(pane.lConnectStatus(), 1);

    settle();
    const std::vector<std::string> expected = {
        "status 7 70 3",
        "status 7 70 1",
        "rate 7 70 25",
        "loss 7 70",
        "return 7 70",
        "start 7 70 1 1234",
        "detect 7 70 1 900 1240 12 1234",
        "detect 7 70 1 900 0 0 0",
        "start 7 70 3 0",
        "detect 7 70 6 0 0 0 0",
    };
    EXPECT_EQ(log, expected);

    // Unbinding: the channel goes first, so the status event names no channel.
    log.clear();
    pane.set_lCurrentChannel(-1);
    pane.set_lConnectStatus(-1);
    EXPECT_TRUE(log.empty()); // not even from this thread at once
    settle();
    // A single event: setting the channel to -1 emits none, and the status event reads the channel
    // that was already cleared.
    EXPECT_EQ(log, std::vector<std::string> { "status 7 -1 -1" });
}

TEST_F(TessalineEventsTest, DragAndDrop)
{
    // One DragOver or DragDrop emission; state is -1 for drops, which carry none.
    struct Seen {
        int index;
        QObject* source;
        const QMimeData* data;
        float x, y;
        int state;
    };
    std::vector<Seen> over, dropped;
    QObject::connect(
        &pane, &Tessaline::DragOver, [&](int i, QObject* s, const QMimeData* d, float x, float y, int st) {
            over.push_back({ i, s, d, x, y, st });
        });
    QObject::connect(
        &pane, &Tessaline::DragDrop, [&](int i, QObject* s, const QMimeData* d, float x, float y) {
            dropped.push_back({ i, s, d, x, y, -1 });
        });

    QMimeData mime;
    mime.setText("CH0070");
    QDragEnterEvent enter(QPoint(5, 6), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&pane, &enter);
    // The pane accepts the enter, which Qt requires before it delivers later drag moves and the
    // drop to a widget.
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(QPoint(8, 9), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&pane, &move);
    QDropEvent drop(QPointF(10, 11), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&pane, &drop);

    ASSERT_EQ(over.size(), 2u);
    EXPECT_EQ(over[0].index, kPane);
    EXPECT_EQ(over[0].data, &mime);
    EXPECT_EQ(over[0].state, platform::tessaline::vbEnter);
    // 5 pixels at 15 twips is 75; the move's y of 9 gives 135, and the drop at (10, 11) gives 150
    // and 165.
    EXPECT_FLOAT_EQ(over[0].x, 75.f);
    EXPECT_EQ(over[1].state, platform::tessaline::vbOver);
    EXPECT_FLOAT_EQ(over[1].y, 135.f);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].index, kPane);
    EXPECT_EQ(dropped[0].source, nullptr); // not from a widget of this program
    EXPECT_EQ(dropped[0].data->text(), "CH0070");
    EXPECT_FLOAT_EQ(dropped[0].x, 150.f);
    EXPECT_FLOAT_EQ(dropped[0].y, 165.f);

    // A drag that leaves without a drop.
    QDragEnterEvent again(QPoint(5, 6), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&pane, &again);
    // A leave event carries no data, yet the vbLeave report below still names the mime data from
    // the enter, so the pane keeps it between events.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&pane, &leave);
    // Two more reports: vbEnter for again and vbLeave for leave.
    ASSERT_EQ(over.size(), 4u);
    EXPECT_EQ(over[3].state, platform::tessaline::vbLeave);
    EXPECT_EQ(over[3].data, &mime);
    EXPECT_EQ(over[3].index, kPane);
}

TEST_F(TessalineEventsTest, MembersReadBack)
{
    pane.set_lCurrentChannel(66);
    pane.set_bPtzMode(true);
    pane.set_lOsdSize(24);
    pane.set_lOsdPosition(4);
    pane.set_bOsdStatusStyle(true);
    pane.set_sOsdString("3");
    // Out-of-range components are clamped, so 300 becomes 255 and -5 becomes 0; the last three
    // give a black shadow.
    pane.SetOsdColor(300, -5, 30, 0, 0, 0);
    pane.setTag("1");
    EXPECT_EQ(pane.lCurrentChannel(), 66);
    EXPECT_TRUE(pane.bPtzMode());
    EXPECT_EQ(pane.lOsdSize(), 24);
    EXPECT_EQ(pane.lOsdPosition(), 4);
    EXPECT_TRUE(pane.bOsdStatusStyle());
    EXPECT_EQ(pane.sOsdString(), "3");
    EXPECT_EQ(pane.osdColor(), QColor(255, 0, 30)); // components kept within 0-255
    EXPECT_EQ(pane.osdShadowColor(), QColor(0, 0, 0));
    EXPECT_EQ(pane.Tag(), "1");
    // Still the value the fixture gave through setIndex.
    EXPECT_EQ(pane.Index(), kPane);
}

} // namespace
