/*
 * Checks GetVideoWall and SaveVideoWall on the VideoWall table. It covers the wall count set by
 * the monitors and the edition, and rows keyed by login user and by the wall's monitor minus 2. It
 * also covers saves with and without layout, and stored texts that are read entry by entry, with
 * unreadable parts logged.
 */
#include "common/views/VideoWall.h"
#include "common/views/ScreenLayout.h"
#include "common/views/tests/ViewTestSupport.h"

namespace {

using namespace Module_DB_Access;

class VideoWall : public viewtest::ViewFixture {
protected:
    void layout(const std::string& walls, int16_t monitors)
    {
        // GetVideoWall takes its walls from ScreenLayoutInfo, so the layout is reread with the
        // edition on before each wall read.
        db().execute("UPDATE ScreenLayout SET Form_VideoWall = ?", { walls });
        GetScreenLayout(monitors, true);
    }
};

TEST_F(VideoWall, WallCountFollowsTheMonitors)
{
    layout("", 4);
    // Four monitors give three walls and seven give four. Without the edition the list is empty.
    GetVideoWall(4, true);
    EXPECT_EQ(VideoWallList().size(), 3u);
    layout("", 7);
    GetVideoWall(7, true);
    EXPECT_EQ(VideoWallList().size(), 4u);
    GetVideoWall(4, false);
    EXPECT_TRUE(VideoWallList().empty());
}

TEST_F(VideoWall, SaveAndLoadByMonitorKey)
{
    layout("3,2", 3); // wall 0 on monitor 3 (key 1), wall 1 on monitor 2 (key 0)
    GetVideoWall(3, true);
    ASSERT_EQ(VideoWallList().size(), 2u);
    // A wall with no stored row starts at kDefaultWallSplit, which is 9.
    EXPECT_EQ(VideoWallList()[0].iSplit, 9);
    EXPECT_EQ(VideoWallList()[1].iVideoWallPosition, 1);
    auto& w = VideoWallList()[0];
    w.iSplit = 4;
    w.Channel.fill(-1);
    w.Channel[0] = 1001;
    w.Channel[63] = 1064;
    w.sSEQPatternList = "Gate,Yard";
    w.iDS_DisplayMode = 2;
    w.sDS_Pattern = "Gate";
    w.Left = 0.25f;
    w.Top = 1.0f / 3;
    w.Width = 0.5f;
    w.Height = 0.125f;
    w.OSD_Size[0] = 2;
    // Wall 0 is saved under key 1, monitor 3 minus 2. Wall 1, on key 0, has no row yet.
    SaveVideoWall(0, false, true);
    EXPECT_EQ(count("SELECT count(*) FROM VideoWall WHERE VideoWallIndex = 1 AND sLoginUser = 'alice'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM VideoWall WHERE VideoWallIndex = 0"), 0);
    // Without layout, neither split nor channels are written even though lastSplit is true, so the
    // new row holds Null in both.
    SaveVideoWall(1, true, false);
    EXPECT_EQ(
        count(
            "SELECT count(*) FROM VideoWall WHERE VideoWallIndex = 0 AND iSplit IS NULL AND Channel IS NULL"),
        1);

    common::app::setLoginUserName("bob");
    GetVideoWall(3, true);
    // bob has no rows, so his wall 0 reads the default split 9.
    EXPECT_EQ(VideoWallList()[0].iSplit, 9);
    common::app::setLoginUserName("alice");
    GetVideoWall(3, true);
    const auto& back = VideoWallList()[0];
    EXPECT_EQ(back.iSplit, 4);
    EXPECT_EQ(back.Channel[0], 1001);
    EXPECT_EQ(back.Channel[1], -1);
    EXPECT_EQ(back.Channel[63], 1064);
    EXPECT_EQ(back.sSEQPatternList, "Gate,Yard");
    EXPECT_EQ(back.iDS_DisplayMode, 2);
    EXPECT_EQ(back.sDS_Pattern, "Gate");
    // The fraction 1/3 reads back exactly equal to the float that was saved.
    EXPECT_EQ(back.Top, 1.0f / 3);
    EXPECT_EQ(back.Height, 0.125f);
    EXPECT_EQ(back.OSD_Size[0], 1); // not stored
    EXPECT_EQ(back.iVideoWallPosition, 0); // added rows carry none
    // The wall added without layout has no split or channels stored.
    EXPECT_EQ(VideoWallList()[1].iSplit, 0);
    EXPECT_EQ(VideoWallList()[1].Channel[5], -1);

    // Saving without layout leaves split and channels.
    VideoWallList()[0].iSplit = 16;
    VideoWallList()[0].Channel[0] = 7;
    // An emptied display-pattern text is saved even without layout, so it does not keep "Gate".
    VideoWallList()[0].sDS_Pattern = "";
    SaveVideoWall(0, false, false);
    GetVideoWall(3, true);
    EXPECT_EQ(VideoWallList()[0].iSplit, 4);
    EXPECT_EQ(VideoWallList()[0].Channel[0], 1001);
    EXPECT_EQ(VideoWallList()[0].sDS_Pattern, "");
}

TEST_F(VideoWall, WallWithoutMonitorGetsDefaults)
{
    // A row exists under key 0, which is monitor 2. Wall 0, on monitor 1, has no monitor, so the
    // row is not read for it and wall 0 gets split 9.
    db().execute("INSERT INTO VideoWall (sLoginUser, VideoWallIndex, iSplit) VALUES ('alice', 0, 4)");
    layout("1,3", 3); // wall 0 on the first monitor: none
    GetVideoWall(3, true);
    EXPECT_EQ(VideoWallList()[0].iSplit, 9);
    SaveVideoWall(0, false, true); // refused and logged
    EXPECT_EQ(count("SELECT count(*) FROM VideoWall"), 1);
    EXPECT_NE(logText().find("video wall 0 has no monitor"), std::string::npos);
}

TEST_F(VideoWall, MalformedStoredTexts)
{
    // The entries of "5,x,6" are read one by one. The unreadable middle entry and every missing
    // pane become -1, and pane 1 is logged. The screen position "0.5,bad" sets Left to 0.5 and
    // leaves Top at 0.
    db().execute(
        "INSERT INTO VideoWall (sLoginUser, VideoWallIndex, iSplit, iLastSplit, Channel, sScreenPosition,"
        " iVideoWallPosition, iDS_DisplayMode, iDS_FixDisplayMode) VALUES ('alice', 0, 4, 4, '5,x,6', "
        "'0.5,bad', 2, 0, 0)");
    layout("2", 2);
    GetVideoWall(2, true);
    const auto& w = VideoWallList()[0];
    EXPECT_EQ(w.Channel[0], 5);
    EXPECT_EQ(w.Channel[1], -1);
    EXPECT_EQ(w.Channel[2], 6);
    EXPECT_EQ(w.Channel[3], -1);
    EXPECT_EQ(w.Left, 0.5f);
    EXPECT_EQ(w.Top, 0.0f);
    EXPECT_EQ(w.iVideoWallPosition, 2);
    const auto log = logText();
    EXPECT_NE(log.find("screen position"), std::string::npos);
    EXPECT_NE(log.find("unreadable entries for panes 1"), std::string::npos);
}

} // namespace
