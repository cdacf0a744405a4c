/*
 * Tests DisplayTable rows with RecordingSink displays, which record every call the table makes on
 * them. The tests cover binding and unbinding sinks with a channel and status, drawing frames only
 * to sinks of the matching source type, and passing notifications and overlays. They also check
 * that closed or out-of-range rows refuse every call, that forgotten or throwing sinks are
 * handled, and that Init and Release are counted.
 */
#include "kernel/stream/DisplayTable.h"
#include "kernel/stream/tests/RecordingSink.h"

#include <gtest/gtest.h>

using namespace kernel::stream;
using kernel::stream::testing::RecordingSink;
using K = drumvane_nb::DisplayNotifyKind;

namespace {

// Every test starts from an initialised table with one open row, which TearDown releases.
struct TableTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(table.Init(), 0);
        row = table.OpenRow();
        ASSERT_GE(row, 0);
    }
    void TearDown() override { table.Release(); }
    DisplayTable table;
    int32_t row = -1;
};

} // namespace

TEST_F(TableTest, BindingPutsChannelAndStatusAndUnbindingClearsThem)
{
    RecordingSink a;
    ASSERT_EQ(table.AddDisplay(row, &a, 70, 3), 0);
    EXPECT_EQ(a.channel, 70);
    EXPECT_EQ(a.status, 3);
    EXPECT_EQ(table.CountDisplays(row), 1);
    // Unbinding resets the sink's channel and status to -1 and calls its detach once.
    ASSERT_EQ(table.RemoveDisplay(row, &a), 0);
    EXPECT_EQ(a.channel, -1);
    EXPECT_EQ(a.status, -1);
    EXPECT_EQ(a.detached.load(), 1);
    EXPECT_EQ(table.CountDisplays(row), 0);
    EXPECT_EQ(table.RemoveDisplay(row, &a), -1); // not bound any more
}

TEST_F(TableTest, NullDisplayCannotBeBound)
{
    EXPECT_EQ(table.AddDisplay(row, nullptr, 1, 3), -1);
    EXPECT_EQ(table.CountDisplays(row), 0);
}

// A sink that is bound again reuses its freed entry, and binding it twice only updates the status,
// so a frame is drawn to it once.
TEST_F(TableTest, RebindingReusesTheFreeSlotAndDoubleBindingAddsNoEntry)
{
    RecordingSink a, b;
    ASSERT_EQ(table.AddDisplay(row, &a, 1, 3), 0);
    ASSERT_EQ(table.RemoveDisplay(row, &a), 0);
    ASSERT_EQ(table.AddDisplay(row, &a, 1, 3), 0);
    ASSERT_EQ(table.AddDisplay(row, &a, 1, 5), 0); // bound already: status put again
    EXPECT_EQ(a.status, 5);
    EXPECT_EQ(table.CountDisplays(row), 1);
    const uint8_t pic[2 * 2 * 3] = {};
    ASSERT_EQ(table.RenderFrame(row, kSourceDecoded, pic, 2, 2), 0);
    EXPECT_EQ(a.pictures, 1); // one entry: drawn once
    ASSERT_EQ(table.AddDisplay(row, &b, 1, 3), 0);
    EXPECT_EQ(table.CountDisplays(row), 2);
}

// An empty row reports 0 by 0. The 640x480 and 480x640 sinks both cover 307,200 pixels, and the
// one bound earlier wins; the 320x240 sink loses despite being bound first.
TEST_F(TableTest, LargestSizeKeepsTheFirstAmongEqualAreas)
{
    int32_t w = -1, h = -1;
    EXPECT_EQ(table.GetLargestSize(row, w, h), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    RecordingSink a(640, 480), b(480, 640), c(320, 240);
    table.AddDisplay(row, &c, 1, 3);
    table.AddDisplay(row, &a, 1, 3);
    table.AddDisplay(row, &b, 1, 3);
    EXPECT_EQ(table.GetLargestSize(row, w, h), 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

// Sinks default to kSourceDecoded. RenderFrame only reaches sinks whose source matches, so a sees
// one frame and b sees two.
TEST_F(TableTest, PicturesGoOnlyToDisplaysOfThatSource)
{
    RecordingSink a, b;
    table.AddDisplay(row, &a, 1, 3);
    table.AddDisplay(row, &b, 1, 3);
    ASSERT_EQ(table.SetSourceType(row, &b, kSourceMotion), 0);
    EXPECT_EQ(table.GetSourceType(row, &b), kSourceMotion);
    std::vector<uint8_t> pic(4 * 4 * 3, 0);
    table.RenderFrame(row, kSourceDecoded, pic.data(), 4, 4);
    table.RenderFrame(row, kSourceMotion, pic.data(), 4, 4);
    table.RenderFrame(row, kSourceMotion, pic.data(), 4, 4);
    EXPECT_EQ(a.pictures, 1);
    EXPECT_EQ(b.pictures, 2);
    ASSERT_EQ(table.ClearSourceTypes(row), 0);
    EXPECT_EQ(table.GetSourceType(row, &b), kSourceDecoded);
    EXPECT_EQ(table.GetSourceType(row, &a), kSourceDecoded);
    RecordingSink unbound;
    EXPECT_EQ(table.GetSourceType(row, &unbound), -1);
    EXPECT_EQ(table.SetSourceType(row, &unbound, 1), -1);
}

// A value of 25 reaches the sink only for frame rate, bit rate and connection status. The 16-byte
// payload reaches it only for motion alarm, motion start, video info and codec change. Every other
// kind gets 0 and no payload.
TEST_F(TableTest, NotifyPassesOnlyWhatEachKindCarries)
{
    RecordingSink a;
    table.AddDisplay(row, &a, 1, 3);
    const std::byte payload[16] = { std::byte { 7 } };
    struct Case {
        K kind;
        int32_t expectValue;
        std::size_t expectPayload;
    } cases[] = {
        { K::FrameRate, 25, 0 },
        { K::BitRate, 25, 0 },
        { K::VideoLoss, 0, 0 },
        { K::ConnectionStatus, 25, 0 },
        { K::MotionAlarm, 0, 16 },
        { K::MotionStart, 0, 16 },
        { K::VideoInfo, 0, 16 },
        { K::CodecChange, 0, 16 },
        { K::VideoReturn, 0, 0 },
        { K::ThreatAlarm, 0, 0 },
        { K::ObjectLossReset, 0, 0 },
    };
    for (const auto& c : cases) {
        a.notes.clear();
        ASSERT_EQ(table.Notify(row, c.kind, 25, payload), 0);
        ASSERT_EQ(a.notes.size(), 1u);
        EXPECT_EQ(a.notes[0].value, c.expectValue) << int(c.kind);
        EXPECT_EQ(a.notes[0].payload.size(), c.expectPayload) << int(c.kind);
    }
}

// A sink numbers its own overlay items, starting at 1 for a and at 100 for b. Removing a tag
// removes each sink's own item, and unbinding b removes b's items too.
TEST_F(TableTest, OverlayIdsAreKeptPerDisplay)
{
    EXPECT_EQ(table.AddOverlay(row, DisplayOverlayKind::Threat, kOverlayTagThreat, {}), 0); // no pane
    RecordingSink a, b;
    b.nextItem = 100; // each display numbers its own items
    table.AddDisplay(row, &a, 1, 3);
    table.AddDisplay(row, &b, 1, 3);
    const std::byte region[20] = {};
    EXPECT_EQ(table.AddOverlay(row, DisplayOverlayKind::LostRegion, kOverlayTagRegionFirst + 2, region), 100);
    ASSERT_EQ(table.RemoveOverlay(row, DisplayOverlayKind::LostRegion, kOverlayTagRegionFirst + 2), 0);
    ASSERT_EQ(a.removed.size(), 1u);
    ASSERT_EQ(b.removed.size(), 1u);
    EXPECT_EQ(a.removed[0].second, 1);
    EXPECT_EQ(b.removed[0].second, 100);
    // Unbinding takes the display's own items with it.
    table.AddOverlay(row, DisplayOverlayKind::Threat, kOverlayTagThreat, {});
    ASSERT_EQ(table.RemoveDisplay(row, &b), 0);
    ASSERT_EQ(b.removed.size(), 2u);
    EXPECT_EQ(b.removed[1].second, 101);
    EXPECT_EQ(table.RemoveOverlay(row, DisplayOverlayKind::Threat, 99), -1); // no such tag
}

// The closed row and the indices -1, -7 and 1000 all fail every call with -1, and nothing is
// drawn.
TEST_F(TableTest, EveryOperationOnAClosedOrMissingRowFails)
{
    RecordingSink a;
    table.AddDisplay(row, &a, 1, 3);
    ASSERT_EQ(table.CloseRow(row), 0);
    int32_t w, h;
    const uint8_t pic[3] = {};
    for (int32_t r : { row, -1, -7, 1000 }) {
        EXPECT_EQ(table.CountDisplays(r), -1);
        EXPECT_EQ(table.AddDisplay(r, &a, 1, 3), -1);
        EXPECT_EQ(table.RemoveDisplay(r, &a), -1);
        EXPECT_EQ(table.RenderFrame(r, 0, pic, 1, 1), -1);
        EXPECT_EQ(table.Notify(r, K::VideoLoss, 0), -1);
        EXPECT_EQ(table.GetLargestSize(r, w, h), -1);
        EXPECT_EQ(table.AddOverlay(r, DisplayOverlayKind::Threat, 0, {}), -1);
        EXPECT_EQ(table.ClearSourceTypes(r), -1);
        EXPECT_EQ(table.IsRowClosed(r), -1);
        EXPECT_EQ(table.CloseRow(r), -1);
    }
    EXPECT_EQ(a.pictures, 0);
    // The closed row is reused, empty.
    EXPECT_EQ(table.OpenRow(), row);
    EXPECT_EQ(table.CountDisplays(row), 0);
    EXPECT_EQ(table.IsRowClosed(row), 0);
}

// ForgetDisplay returns 2, the entries dropped across both rows. It drops them without calling
// detach, and later frames and notices never reach the sink.
TEST_F(TableTest, AForgottenDisplayIsNeverCalledOrMatchedAgain)
{
    RecordingSink a;
    const int32_t other = table.OpenRow();
    table.AddDisplay(row, &a, 1, 3);
    table.AddDisplay(other, &a, 2, 3);
    EXPECT_EQ(table.ForgetDisplay(&a), 2);
    const uint8_t pic[3] = {};
    table.RenderFrame(row, 0, pic, 1, 1);
    table.Notify(other, K::VideoLoss, 0);
    EXPECT_EQ(a.pictures, 0);
    EXPECT_TRUE(a.notes.empty());
    EXPECT_EQ(table.CountDisplays(row), 0);
    EXPECT_EQ(table.RemoveDisplay(row, &a), -1);
    EXPECT_EQ(a.detached.load(), 0); // no call on a display that is going away
}

// The throwing sink does not stop the next sink from drawing or make RenderFrame fail, and the
// table's mutex is free afterwards.
TEST_F(TableTest, AThrowingDisplayDoesNotStopTheOthersOrKeepTheLock)
{
    RecordingSink bad, good;
    bad.throwOnDraw = true;
    table.AddDisplay(row, &bad, 1, 3);
    table.AddDisplay(row, &good, 1, 3);
    const uint8_t pic[3] = {};
    EXPECT_EQ(table.RenderFrame(row, 0, pic, 1, 1), 0);
    EXPECT_EQ(good.pictures, 1);
    EXPECT_TRUE(table.mutex().try_lock());
    table.mutex().unlock();
}

// Init is counted: after two Init calls, the first Release leaves row 0 open, and only the second
// one closes the table.
TEST(DisplayTableLife, ReleaseWithoutInitFailsAndRowsNeedAStartedTable)
{
    DisplayTable t;
    EXPECT_EQ(t.Release(), -1);
    EXPECT_EQ(t.OpenRow(), -1);
    ASSERT_EQ(t.Init(), 0);
    ASSERT_EQ(t.Init(), 0);
    EXPECT_EQ(t.OpenRow(), 0);
    EXPECT_EQ(t.Release(), 0);
    EXPECT_EQ(t.IsRowClosed(0), 0); // one reference left
    EXPECT_EQ(t.Release(), 0);
    EXPECT_EQ(t.IsRowClosed(0), -1);
}
