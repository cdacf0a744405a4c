// A full-screen window on the second of two monitors: placement, title, log line, the
// connect loop's pace, the saved row and the main viewer's video.
#include "viewer/fullscreen/tests/FullScreenTestSupport.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace viewer::fullscreen {
namespace {

class FullScreenWindowTest : public test::FullScreenFixture {
protected:
    void SetUp() override
    {
        test::FullScreenFixture::SetUp();
        addChannels({ 0, 1, 2, 3, 64, 65 });
        kernel.result = [this](const viewer::live::ConnectRequest&) {
            connectAt.push_back(since.elapsed());
            return 1;
        };
        since.start();
        makeHost();
    }

    QElapsedTimer since;
    std::vector<qint64> connectAt;
};

TEST_F(FullScreenWindowTest, OpensOnItsMonitorAndConnectsOnePanePerTick)
{
    host.ShowFullScreen(1);
    Form_FullScreen* w = host.Window(1);
    ASSERT_NE(w, nullptr);
    const auto& m2 = Module_GetMonitorInfo::MonitorList()[1];
    EXPECT_EQ(w->geometry(), QRect(m2.Left, m2.Top, m2.Width, m2.Height));
    EXPECT_EQ(w->windowTitle(), QString("FullScreen 2"));
    EXPECT_EQ(log, std::vector<std::string> { "Open Fullscreen 2" });
    EXPECT_EQ(w->CurrentSplit(), 16);
    EXPECT_TRUE(viewer::service::FullScreenOpenFlags()[1]);

    ASSERT_TRUE(QTest::qWaitFor([&] { return w->ConnectDone(); }, 20000));
    EXPECT_EQ(kernel.connectedChannels(), (std::vector<int32_t> { 0, 1, 2, 3, 64, 65 }));
    for (size_t i = 1; i < connectAt.size(); ++i)
        EXPECT_GE(connectAt[i] - connectAt[i - 1], kConnectTick_ms - 2) << i; // ms rounding of both readings
    // Pane 4 holds recorder 2's first channel, in the quarter-width cell of split 16.
    EXPECT_EQ(w->Video(4).lCurrentChannel(), 64);
    EXPECT_EQ(w->Video(4).geometry(), QRect(0, m2.Height / 4, m2.Width / 4, m2.Height / 4));

    w->Unload();
    EXPECT_FALSE(viewer::service::FullScreenOpenFlags()[1]);
    EXPECT_TRUE(mainStops.empty()); // the main viewer is on monitor 1
    Module_DB_Access::FullScreenList().clear();
    Module_DB_Access::GetFullScreen(2, false);
    const auto& row = Module_DB_Access::FullScreenList()[1];
    EXPECT_EQ(row.iSplit, 16);
    EXPECT_EQ(row.Channel[5], 65);
    EXPECT_EQ(row.Channel[6], -1);
}

TEST_F(FullScreenWindowTest, AWindowOnTheMainViewersMonitorGivesItsVideoBackOnClose)
{
    mainMonitor = 2;
    Module_DB_Access::FullScreenList()[1].iSplit = 0; // damaged: opens as 16
    host.ShowFullScreen(1);
    EXPECT_EQ(host.Window(1)->CurrentSplit(), 16);
    EXPECT_TRUE(host.FullScreenOnMainMonitor());
    host.Window(1)->close();
    EXPECT_EQ(mainStops, std::vector<bool> { false });
    EXPECT_FALSE(host.FullScreenOnMainMonitor());
}

TEST_F(FullScreenWindowTest, AMonitorNumberBelowOneUsesTheSlotsOwnMonitor)
{
    Module_DB_Access::ScreenLayoutInfo().Form_FullScreen = { 1, 0 };
    host.ShowFullScreen(1);
    EXPECT_EQ(host.Window(1)->Monitor(), 2);
    host.ShowFullScreen(5); // no such slot
    EXPECT_EQ(host.Window(5), nullptr);
}

} // namespace
} // namespace viewer::fullscreen
