/*
 * Checks how GetScreenLayout reads the stored monitor number of each window. It sizes the
 * full-screen and video-wall lists by monitor count and edition, and repairs numbers that point
 * past the monitors. bScreenLayoutFixed is set only when a repair happened. It also checks that
 * the pane-state lists take the same sizes.
 */
#include "common/views/ScreenLayout.h"
#include "common/views/tests/ViewTestSupport.h"

namespace {

using namespace Module_DB_Access;

class ScreenLayout : public viewtest::ViewFixture {
protected:
    void store(int16_t kind, const std::string& fullScreen, const std::string& walls)
    {
        // kind sets both the main viewer and the event monitor. E-map, console and KDV console are
        // on monitor 1, and playback is on monitor 2.
        db().execute("UPDATE ScreenLayout SET Form_MainViewer = ?, Form_EventMonitor = ?, Form_EMapView = 1,"
                     " Form_PlayBack = 2, Form_Console = 1, Form_KDVConsole = 1, Form_FullScreen = ?, "
                     "Form_VideoWall = ?",
            { kind, kind, fullScreen, walls });
    }
};

TEST_F(ScreenLayout, FullScreenEntriesFollowTheMonitorCount)
{
    struct Case {
        int16_t monitors;
        bool edition;
        std::string stored;
        std::vector<int16_t> fullScreen;
        bool fixed;
    };
    // Traces: with three monitors, "3,1,2" keeps two entries. With two monitors, "4,2" repairs 4
    // to its index plus one, which is 1, and sets fixed. With the edition and four monitors there
    // are four entries, and the missing ones become 3 and 4.
    const std::vector<Case> cases = {
        { 3, false, "3,1,2", { 3, 1 }, false },
        { 2, false, "1", { 1, 2 }, false }, // a missing entry i becomes i + 1
        { 1, false, "", { 1 }, true }, // the playback window was on monitor 2
        { 2, false, "4,2", { 1, 2 }, true }, // monitor 4 is gone
        { 4, true, "2,1", { 2, 1, 3, 4 }, false },
    };
    for (const auto& c : cases) {
        store(1, c.stored, "");
        GetScreenLayout(c.monitors, c.edition);
        EXPECT_EQ(ScreenLayoutInfo().Form_FullScreen, c.fullScreen) << c.stored;
        // The list holds one pane-state record per full-screen entry.
        EXPECT_EQ(FullScreenPaneState().size(), c.fullScreen.size());
        EXPECT_EQ(bScreenLayoutFixed(), c.fixed) << c.stored;
    }
}

TEST_F(ScreenLayout, GoneMonitorsAreRepaired)
{
    // With two monitors, monitor 4 falls back to 1 for the main viewer and event monitor, while
    // playback on 2 stays. An empty wall text gives one wall with no monitor.
    store(4, "", "");
    GetScreenLayout(2, false);
    EXPECT_EQ(ScreenLayoutInfo().Form_MainViewer, 1);
    EXPECT_EQ(ScreenLayoutInfo().Form_EventMonitor, 1);
    EXPECT_EQ(ScreenLayoutInfo().Form_PlayBack, 2);
    EXPECT_EQ(ScreenLayoutInfo().Form_VideoWall, std::vector<int16_t> { -1 });
    EXPECT_TRUE(bScreenLayoutFixed());
    // Once every stored window is on an existing monitor, the flag clears again.
    store(2, "", "");
    GetScreenLayout(2, false);
    EXPECT_FALSE(bScreenLayoutFixed());
}

TEST_F(ScreenLayout, VideoWallsWithTheEdition)
{
    store(1, "", "1,3,9,5");
    // With six monitors and the edition, walls on 3 and 5 stay, while 1 and 9 become -1.
    GetScreenLayout(6, true);
    EXPECT_EQ(ScreenLayoutInfo().Form_VideoWall, (std::vector<int16_t> { -1, 3, -1, 5 }));
    EXPECT_EQ(VideoWallPaneState().size(), 4u);
    EXPECT_TRUE(bScreenLayoutFixed()); // 9 is beyond the monitors
    store(1, "", "3,x");
    // The unreadable "x" becomes -1 and is logged. With four monitors there are three walls, so
    // the third is added as -1.
    GetScreenLayout(4, true);
    EXPECT_EQ(ScreenLayoutInfo().Form_VideoWall, (std::vector<int16_t> { 3, -1, -1 }));
    EXPECT_NE(logText().find("GetScreenLayout"), std::string::npos); // the unreadable entry
    GetScreenLayout(1, true);
    EXPECT_EQ(ScreenLayoutInfo().Form_VideoWall, std::vector<int16_t> { -1 });
}

TEST_F(ScreenLayout, EmptyOrMissingTable)
{
    // An empty table leaves every number 0 and sets no repair flag. With two monitors it still
    // gives two full-screen entries.
    db().execute("DELETE FROM ScreenLayout");
    GetScreenLayout(2, false);
    EXPECT_EQ(ScreenLayoutInfo().Form_MainViewer, 0);
    EXPECT_EQ(ScreenLayoutInfo().Form_FullScreen, (std::vector<int16_t> { 0, 0 }));
    EXPECT_FALSE(bScreenLayoutFixed());
    db().execute("DROP TABLE ScreenLayout");
    // Without the table, each list keeps a single 0 entry.
    GetScreenLayout(2, false);
    EXPECT_EQ(ScreenLayoutInfo().Form_FullScreen, std::vector<int16_t> { 0 });
    EXPECT_EQ(ScreenLayoutInfo().Form_VideoWall, std::vector<int16_t> { 0 });
}

} // namespace
