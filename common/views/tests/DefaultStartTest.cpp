/*
 * Checks GetDefaultStart and SaveDefaultStart against the DefaultStart table for the fixture's
 * login user, alice. The cases are the default row a new user gets, repairs to a stored row, the
 * fixed-layout override, saving per user, and Null or unreadable columns. In sForm_FullScreen each
 * monitor has a "start:SEQ" pair, which is read into iFullScreenStart and iFullScreenStartSEQ.
 */
#include "common/views/DefaultStart.h"
#include "common/viewformats/ChannelCodeList.h"
#include "common/views/tests/ViewTestSupport.h"

namespace {

using namespace Module_DB_Access;

class DefaultStart : public viewtest::ViewFixture {
protected:
    // A stored row for alice with the given window flags and full-screen text.
    void storeRow(int16_t mainViewer, const std::string& fullScreen)
    {
        // The two placeholders take iForm_MainViewer and sForm_FullScreen in that order. The other
        // values are fixed: e-map 1, iLastSplit 0, start pattern "N/A", split 9 and SEQ mode 2.
        db().execute(
            "INSERT INTO DefaultStart (sOwner, bFixStart, bSEQStart, bEventNotify, bSearchNotify, "
            "iStartSplit,"
            " iLastSplit, MVChannel, sStartPatternName, iSEQMode, iSEQTime, sSEQKDTList, sSEQPatternList,"
            " iForm_MainViewer, iForm_EventMonitor, iForm_EMapView, iForm_PlayBack, iForm_Console,"
            " iForm_KDVConsole, iFixDisplayMode, sForm_FullScreen)"
            " VALUES ('alice', 0, 0, 0, 1, 9, 0, '', 'N/A', 2, 7, '1,2', 'A,B', ?, 0, 1, 0, 0, 0, 2, ?)",
            { mainViewer, fullScreen });
    }
};

TEST_F(DefaultStart, NewUserGetsTheDefaultRow)
{
    GetDefaultStart(3);
    const auto& d = DefaultStartInfo();
    EXPECT_TRUE(d.bFixStart);
    EXPECT_FALSE(d.bSEQStart);
    EXPECT_TRUE(d.bEventNotify);
    EXPECT_TRUE(d.bSearchNotify);
    EXPECT_EQ(d.iStartSplit, 16);
    EXPECT_EQ(d.iLastSplit, 16);
    EXPECT_EQ(d.iSEQTime, 5);
    EXPECT_EQ(d.iForm_MainViewer, 1);
    EXPECT_EQ(d.MVChannel, common::viewformats::EmptyPaneList());
    EXPECT_EQ(d.iFullScreenStart, (std::vector<int16_t> { 0, 0, 0 }));
    // The default row is written back too, so three monitors give three "0:0" pairs.
    EXPECT_EQ(db().scalar("SELECT sForm_FullScreen FROM DefaultStart WHERE sOwner = 'alice'").toText(),
        "0:0,0:0,0:0");
    EXPECT_EQ(db().scalar("SELECT MVChannel FROM DefaultStart WHERE sOwner = 'alice'").toText(),
        common::viewformats::EmptyPaneList());
    GetDefaultStart(3); // a second start adds no second row
    EXPECT_EQ(count("SELECT count(*) FROM DefaultStart"), 1);
}

TEST_F(DefaultStart, StoredRowIsRepaired)
{
    // With two monitors, "0:0,1:2" gives monitor 2 start 1 and SEQ 2. The row's iLastSplit 0 reads
    // back as 16 and its "N/A" as an empty pattern name.
    storeRow(0, "0:0,1:2");
    GetDefaultStart(2);
    const auto& d = DefaultStartInfo();
    EXPECT_TRUE(d.bFixStart); // neither kind was set
    EXPECT_EQ(d.iLastSplit, 16);
    EXPECT_EQ(d.sStartPatternName, "");
    EXPECT_EQ(d.MVChannel, common::viewformats::EmptyPaneList());
    EXPECT_EQ(d.iStartSplit, 9);
    EXPECT_EQ(d.iSEQMode, 2);
    EXPECT_EQ(d.sSEQPatternList, "A,B");
    EXPECT_EQ(d.iForm_MainViewer, 0); // e-map and full-screen window 1 open
    EXPECT_EQ(d.iFullScreenStart, (std::vector<int16_t> { 0, 1 }));
    EXPECT_EQ(d.iFullScreenStartSEQ, (std::vector<int16_t> { 0, 2 }));
}

TEST_F(DefaultStart, MainViewerForcedWhenNothingOpens)
{
    // With e-map cleared and every full-screen start 0, nothing would open, so the main viewer is
    // forced to 1.
    storeRow(0, "0:0,0:0");
    db().execute("UPDATE DefaultStart SET iForm_EMapView = 0");
    GetDefaultStart(3);
    EXPECT_EQ(DefaultStartInfo().iForm_MainViewer, 1);
    EXPECT_EQ(DefaultStartInfo().iFullScreenStart, (std::vector<int16_t> { 0, 0, 0 }));
    // A single bare entry gives monitor 1 start 1. Its SEQ value and the monitors with no entry
    // read as 0.
    db().execute("UPDATE DefaultStart SET sForm_FullScreen = '1'");
    GetDefaultStart(3);
    EXPECT_EQ(DefaultStartInfo().iFullScreenStart, (std::vector<int16_t> { 1, 0, 0 }));
    EXPECT_EQ(DefaultStartInfo().iFullScreenStartSEQ, (std::vector<int16_t> { 0, 0, 0 }));
}

TEST_F(DefaultStart, FixedLayoutOpensOnlyTheMainViewer)
{
    storeRow(0, "1:0,1:1");
    // With a repaired layout, only the main viewer opens in memory: e-map and the full-screen
    // starts are cleared.
    bScreenLayoutFixed() = true;
    GetDefaultStart(2);
    EXPECT_EQ(DefaultStartInfo().iForm_MainViewer, 1);
    EXPECT_EQ(DefaultStartInfo().iForm_EMapView, 0);
    EXPECT_EQ(DefaultStartInfo().iFullScreenStart, (std::vector<int16_t> { 0, 0 }));
    EXPECT_EQ(
        db().scalar("SELECT iForm_EMapView FROM DefaultStart").toInt32(), 1); // the row keeps its values
}

TEST_F(DefaultStart, SaveRoundTripKeyedByUser)
{
    GetDefaultStart(2);
    auto& d = DefaultStartInfo();
    d.iLastSplit = 4;
    d.MVChannel = "5,6,7";
    d.bEventNotify = false;
    d.iFullScreenStart = { 1, 0 };
    d.iFullScreenStartSEQ = { 3, 0 };
    SaveDefaultStart();
    // bob gets a fresh default row of his own, so alice's saved changes are not shared.
    common::app::setLoginUserName("bob");
    GetDefaultStart(2);
    EXPECT_EQ(DefaultStartInfo().iLastSplit, 16);
    EXPECT_TRUE(DefaultStartInfo().bEventNotify);
    common::app::setLoginUserName("alice");
    // Resetting before the read shows that alice's values come back from the table and not from
    // memory.
    ResetViewGlobals();
    GetDefaultStart(2);
    EXPECT_EQ(DefaultStartInfo().iLastSplit, 4);
    EXPECT_EQ(DefaultStartInfo().MVChannel, "5,6,7");
    EXPECT_FALSE(DefaultStartInfo().bEventNotify);
    EXPECT_EQ(DefaultStartInfo().iFullScreenStart, (std::vector<int16_t> { 1, 0 }));
    EXPECT_EQ(DefaultStartInfo().iFullScreenStartSEQ, (std::vector<int16_t> { 3, 0 }));
    EXPECT_EQ(count("SELECT count(*) FROM DefaultStart"), 2);
}

TEST_F(DefaultStart, NullAndUnreadableColumnsKeepTheirValues)
{
    // The "x" in the first pair cannot be read, so monitor 1 starts at 0. The second pair "1:1"
    // still gives start 1.
    storeRow(1, "x:1,1:1");
    db().execute("UPDATE DefaultStart SET iStartSplit = NULL, sSEQKDTList = NULL");
    // A Null iStartSplit leaves the value that was set before the read, here 25. The failure is
    // logged under the procedure's label.
    DefaultStartInfo().iStartSplit = 25;
    GetDefaultStart(2);
    EXPECT_EQ(DefaultStartInfo().iStartSplit, 25);
    EXPECT_EQ(DefaultStartInfo().sSEQKDTList, "");
    EXPECT_EQ(DefaultStartInfo().iFullScreenStart, (std::vector<int16_t> { 0, 1 }));
    EXPECT_NE(logText().find("Module_DB_Access - GetDefaultStart"), std::string::npos);
}

} // namespace
