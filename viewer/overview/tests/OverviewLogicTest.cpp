// Colours, the plain reply, the grid geometry and the polling bookkeeping.
#include "viewer/overview/OverviewLogic.h"

#include <gtest/gtest.h>

namespace viewer::overview {
namespace {

// Each row gives a status with the colour the plain-CGI family and the XML family should give it;
// nullopt means that family has no colour for it. For example, status 5 is yellow for plain but
// green for XML, statuses 8, 16 and 300 have colours only for XML, and 7 has none in either.
TEST(OverviewLogic, ColoursByFamily)
{
    struct Case {
        int32_t status;
        std::optional<OleColor> plain, xml;
    };
    const Case cases[] = { { 0, kWhite, kWhite }, { 1, kBlue, kBlue }, { 3, kGreen, kGreen },
        { 5, kYellow, kGreen }, { 8, std::nullopt, kGreen }, { 16, std::nullopt, kGrey }, { 99, kRed, kRed },
        { 300, std::nullopt, kRed }, { 7, std::nullopt, std::nullopt } };
    for (const auto& c : cases) {
        EXPECT_EQ(GridColour(Family::PlainCgi, c.status), c.plain) << c.status;
        EXPECT_EQ(GridColour(Family::Xml, c.status), c.xml) << c.status;
    }
    // Status 5 of a plain recorder: yellow in the grid, red "Recording" in the Status cell.
    const auto cell = StatusCellFor(Family::PlainCgi, 5);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->back, kRed);
    EXPECT_EQ(cell->textId, 111);
    // Yellow gives no status cell of its own, so a plain recorder's status 5 cell comes only from
    // StatusCellFor.
    EXPECT_FALSE(StatusCellFromColour(kYellow));
    // Only the exact type "KDT" is plain CGI; "KDT856" falls to XML.
    EXPECT_EQ(FamilyOf("KDT"), Family::PlainCgi);
    EXPECT_EQ(FamilyOf("KDT856"), Family::Xml);
}

TEST(OverviewLogic, PlainReply)
{
    Module_DB_Access::KDTInfo kdt;
    kdt.iKDT_Maxchannel = 4;
    kdt.lSub_CH_Status = {};
    kdt.lSub_CH_Status[2] = 7;
    EXPECT_FALSE(ApplyPlainReply("ok\n1,1", kdt)); // case counts
    EXPECT_EQ(kdt.lSub_CH_Status[0], 0);
    EXPECT_TRUE(ApplyPlainReply("OK\n1,2", kdt));
    EXPECT_EQ(kdt.lSub_CH_Status[1], 2);
    EXPECT_EQ(kdt.lSub_CH_Status[2], 7); // no number for it: unchanged
    std::vector<std::string> errors;
    // Numbers go to channels in order: 1 to channel 0, "x" is one error and leaves channel 1 at 2,
    // 0 and 99 go to channels 2 and 3, and the two 5s lie beyond the four channels.
    EXPECT_TRUE(ApplyPlainReply("OK\n1,x,0,99,5,5", kdt, &errors));
    EXPECT_EQ(kdt.lSub_CH_Status[1], 2);
    EXPECT_EQ(kdt.lSub_CH_Status[3], 99);
    EXPECT_EQ(kdt.lSub_CH_Status[4], 0); // beyond the channel count
    EXPECT_EQ(errors.size(), 1u);
}

TEST(OverviewLogic, GridGeometry)
{
    // A 15015 by 8175 area with 4 recorders and 16 channels gives 900-wide columns, 915-high rows,
    // a 615-wide first column and 10 pt; 2 recorders with 32 channels drop the font to 8 pt.
    const auto s = StatusGridLayout(15015, 8175, 4, 16);
    EXPECT_EQ(s.colWidth, 900);
    EXPECT_EQ(s.rowHeight, 915);
    EXPECT_EQ(s.col0Width, 615);
    EXPECT_EQ(s.fontPt, 10);
    EXPECT_EQ(StatusGridLayout(15015, 8175, 2, 32).fontPt, 8);
    EXPECT_EQ(StatusGridLayout(15015, 8175, 0, 0).rows, 0);
    EXPECT_EQ(DetailValueWidth(15015), 5508); // 5507.5 to the even neighbour
}

TEST(OverviewLogic, PollBookStaleAndOutstanding)
{
    PollBook book;
    // outstanding holds only while some queue entry still carries the handle sent recorded for
    // that recorder; a handle of -1 frees it.
    std::vector<device::RecSyncRec> queue(2);
    book.sent(3, 42);
    queue[1].lHandle = 42;
    EXPECT_TRUE(book.outstanding(3, queue));
    queue[1].lHandle = -1;
    EXPECT_FALSE(book.outstanding(3, queue));
    // One pass fewer than kStaleAfterPolls without an answer is not yet stale; the next pass makes
    // it stale, and an answer clears it.
    for (int i = 0; i < kStaleAfterPolls - 1; ++i)
        book.beginPass();
    EXPECT_FALSE(book.stale(3));
    book.beginPass();
    EXPECT_TRUE(book.stale(3));
    book.answered(3);
    EXPECT_FALSE(book.stale(3));
}

} // namespace
} // namespace viewer::overview
