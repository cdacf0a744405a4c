/*
 * Checks the full-screen views for each login user. It covers GetFullScreen and SaveFullScreen on
 * the FullScreen table, and the three sequence tables read and written by channel, by recorder and
 * by pattern. Sequence saves return 1 when stored, 0 when the write fails and -1 when a record
 * with ID -1 clears a row.
 */
#include "common/views/FullScreen.h"
#include "common/views/FullscreenSEQ.h"
#include "common/views/tests/ViewTestSupport.h"

namespace {

using namespace Module_DB_Access;

class FullScreen : public viewtest::ViewFixture { };

TEST_F(FullScreen, UserWithoutRowsGetsDefaults)
{
    // In this case three monitors give two entries, each with split 16, every pane -1, OSD size 1
    // and color 0.
    GetFullScreen(3, false);
    ASSERT_EQ(FullScreenList().size(), 2u);
    for (const auto& f : FullScreenList()) {
        EXPECT_EQ(f.iSplit, 16);
        EXPECT_EQ(f.Channel[0], -1);
        EXPECT_EQ(f.Channel[63], -1);
        EXPECT_EQ(f.OSD_Size[10], 1);
        EXPECT_EQ(f.OSD_Color[10], 0);
    }
}

TEST_F(FullScreen, SaveTwiceKeepsOneRowAndReadsBack)
{
    GetFullScreen(2, false);
    auto& f = FullScreenList()[1];
    f.iSplit = 4;
    f.Channel[0] = 1000;
    f.Channel[3] = 2005;
    f.OSD_Size[2] = 2;
    f.OSD_Color[5] = 6;
    SaveFullScreen(1);
    f.iSplit = 9;
    // The second save replaces the window's row instead of adding one.
    SaveFullScreen(1);
    EXPECT_EQ(count("SELECT count(*) FROM FullScreen WHERE sLoginUser = 'alice' AND FullscreenIndex = 1"), 1);
    // bob reads defaults, so rows are keyed by login user as well as by window index.
    common::app::setLoginUserName("bob");
    GetFullScreen(2, false);
    EXPECT_EQ(FullScreenList()[1].iSplit, 16);
    common::app::setLoginUserName("alice");
    GetFullScreen(2, false);
    const auto& back = FullScreenList()[1];
    EXPECT_EQ(back.iSplit, 9);
    EXPECT_EQ(back.Channel[0], 1000);
    EXPECT_EQ(back.Channel[1], -1);
    EXPECT_EQ(back.Channel[3], 2005);
    EXPECT_EQ(back.OSD_Size[2], 2);
    EXPECT_EQ(back.OSD_Size[3], 1);
    EXPECT_EQ(back.OSD_Color[5], 6);
    EXPECT_EQ(FullScreenList()[0].iSplit, 16);
    SaveFullScreen(5); // no such window: logged, nothing stored
    // The count covers every user, so only alice's window 1 row was ever stored.
    EXPECT_EQ(count("SELECT count(*) FROM FullScreen"), 1);
}

TEST_F(FullScreen, ShortChannelListLeavesPanesEmpty)
{
    std::string sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += (i ? "," : "") + std::to_string(100 + i);
    // The row holds only 16 channels. The 48 missing panes read as -1, and the short list is
    // logged.
    db().execute("INSERT INTO FullScreen VALUES ('alice', 0, 16, ?, '', '', '')", { sixteen });
    GetFullScreen(1, false);
    const auto& f = FullScreenList()[0];
    EXPECT_EQ(f.Channel[15], 115);
    EXPECT_EQ(f.Channel[16], -1); // never channel 0
    EXPECT_EQ(f.Channel[63], -1);
    EXPECT_NE(logText().find("Channel: channel list has 16 of 64 entries"), std::string::npos);
}

TEST_F(FullScreen, SequenceDefaultsAndRoundTrip)
{
    FullscreenSEQInfo r;
    // When no row is stored, the record gets defaults: ID 1, the given user and window, duration
    // 15, display mode 16, an empty channel list and DisplayAll false.
    GetMyFullscreenSEQByCH(0, "alice", 1, r);
    EXPECT_EQ(r.ID, 1);
    EXPECT_EQ(r.UserName, "alice");
    EXPECT_EQ(r.FullscreenID, 1);
    EXPECT_EQ(r.DurationTime, 15);
    EXPECT_EQ(r.DisplayMode, 16);
    EXPECT_EQ(r.ChannelList, "");
    EXPECT_FALSE(r.DisplayAll);

    // Each record fills only its own list column: "recorder\channel" pairs, recorder numbers or
    // pattern names.
    const FullscreenSEQInfo byCh { 1, "alice", 1, 20, 4, true, "1\\2,3\\4", "", "" };
    const FullscreenSEQInfo byNvr { 1, "alice", 1, 30, 16, false, "", "1,3", "" };
    const FullscreenSEQInfo byPattern { 1, "alice", 1, 40, 16, false, "", "", "Gate,Yard" };
    EXPECT_EQ(SaveFullscreenSEQByCH(0, "alice", byCh), 1);
    EXPECT_EQ(SaveFullscreenSEQByNVR(0, "alice", byNvr), 1);
    EXPECT_EQ(SaveFullscreenSEQByPattern(0, "alice", byPattern), 1);
    // Both bob's row and alice's window 0 row are extra rows that the later clear must leave
    // alone.
    auto other = byNvr;
    other.UserName = "bob";
    EXPECT_EQ(SaveFullscreenSEQByNVR(0, "bob", other), 1);
    other = byNvr;
    other.FullscreenID = 0;
    EXPECT_EQ(SaveFullscreenSEQByNVR(0, "alice", other), 1);

    FullscreenSEQInfo a, b, c;
    GetMyFullscreenSEQByCH(0, "alice", 1, a);
    GetMyFullscreenSEQByNVR(0, "alice", 1, b);
    GetMyFullscreenSEQByPattern(0, "alice", 1, c);
    EXPECT_EQ(a, byCh);
    b.DisplayMode = 16; // the by-recorder table has no split column
    EXPECT_EQ(b, byNvr);
    c.DisplayMode = 16;
    EXPECT_EQ(c, byPattern);

    // ID -1 clears alice's window 1 only.
    auto clear = byNvr;
    clear.ID = -1;
    EXPECT_EQ(SaveFullscreenSEQByNVR(0, "alice", clear), -1);
    EXPECT_EQ(count("SELECT count(*) FROM FullscreenSEQByNVR"), 2);
    EXPECT_EQ(
        count("SELECT count(*) FROM FullscreenSEQByNVR WHERE UserName = 'alice' AND FullscreenID = 1"), 0);
}

TEST_F(FullScreen, FailingSequenceSaveKeepsTheEarlierRow)
{
    const FullscreenSEQInfo byCh { 1, "alice", 0, 20, 4, true, "1\\2", "", "" };
    ASSERT_EQ(SaveFullscreenSEQByCH(0, "alice", byCh), 1);
    // Inserts into the table now fail. The save returns 0, and the earlier row still reads back
    // unchanged.
    failInserts("FullscreenSEQByChannel");
    auto changed = byCh;
    changed.DurationTime = 99;
    EXPECT_EQ(SaveFullscreenSEQByCH(0, "alice", changed), 0);
    FullscreenSEQInfo back;
    GetMyFullscreenSEQByCH(0, "alice", 0, back);
    EXPECT_EQ(back, byCh);
}

TEST_F(FullScreen, MissingSequenceTableLeavesTheRecord)
{
    // Without the table, the read changes nothing in the record, not even its ID or user.
    db().execute("DROP TABLE FullscreenSEQPattern");
    FullscreenSEQInfo r { 5, "x", 2, 3, 4, true, "", "", "P" };
    const auto before = r;
    GetMyFullscreenSEQByPattern(0, "alice", 2, r);
    EXPECT_EQ(r, before);
}

} // namespace
