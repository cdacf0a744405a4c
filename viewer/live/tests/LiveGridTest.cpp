/*
 * Tests LiveGrid together with a DeviceTree against a FakeKernel that records every connect and
 * disconnect call. The fixture builds an 800 by 600 grid, links grid and tree both ways, and
 * grants live rights from a `denied` set keyed by recorder times 64 plus channel. Each test
 * configures channels with AddChannel and then calls start(). It then drives the grid through
 * drops, split changes and hand-run connect ticks. The checks cover pane assignments, the kernel
 * call log, twip geometry, titles, status colours, tree contents and paging.
 */
#include "viewer/live/LiveGrid.h"
#include "viewer/live/DeviceTree.h"
#include "viewer/live/PaneTitle.h"

#include "common/lang/LangText.h"
#include "tests/support/QtApp.h"
#include "viewer/live/tests/LiveTestSupport.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

using namespace viewer::live;
using viewer::live::test::AddChannel;
using viewer::live::test::FakeKernel;
using viewer::live::test::KernelCall;

namespace {

class LiveGridTest : public ::testing::Test {
protected:
    // Module globals are reset before the grid is built, so channels added by an earlier test do
    // not reach this one.
    void SetUp() override
    {
        dv::test::qtApp();
        Module_DB_Access::ResetGlobals();
        grid = std::make_unique<LiveGrid>();
        grid->resize(800, 600);
        grid->setKernel(&kernel);
        // Only right 0 is checked against `denied`; any other right is granted. For recorder 1,
        // channel 1 the key is 1*64+1 = 65.
        grid->setPrivilege(
            [this](int s, int c, int right) { return right != 0 || !denied.count(s * 64 + c); });
        tree = std::make_unique<DeviceTree>();
        // The tree applies the same key as the grid but takes no right argument, so a denied
        // channel is both hidden from the tree and refused on a pane.
        tree->setLiveRight([this](int s, int c) { return !denied.count(s * 64 + c); });
        tree->setGrid(grid.get());
        grid->setDeviceTree(tree.get());
    }
    void TearDown() override
    {
        // The grid is destroyed first, while the tree it points to still exists; the tree is
        // released afterwards by the fixture's member destruction.
        grid.reset();
        Module_DB_Access::ResetGlobals();
    }
    // Call this after AddChannel: the tree lists the channels configured at the moment it is
    // drawn.
    void start()
    {
        tree->TreeDeviceList_Draw();
        grid->Forminitial();
        grid->Timer_ChkConnect().stop(); // the tests tick by hand
    }
    // Simulates a drag from the tree: the tree's Tag carries the channel key and the grid reads it
    // on the drop.
    void dropChannel(int32_t code, int pane)
    {
        tree->Tag = QString::fromStdString(ChannelKey(code));
        grid->Video_DragDrop(pane, tree.get());
    }
    // Recorder and root keys such as "S0001" or "Root" are dropped on pane 0.
    void dropNode(const QString& key)
    {
        tree->Tag = key;
        grid->Video_DragDrop(0, tree.get());
    }
    void split(int16_t s)
    {
        // ChangeSplitMode takes the start channel by reference, so a local absorbs any value it
        // writes back.
        int32_t start = 0;
        grid->ChangeSplitMode(0, true, start, s);
    }
    // Each tick runs one pass of the connect loop, and the tests show at most one pane connecting
    // per pass.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            grid->Timer_ChkConnect_Timer();
    }
    // Several passes let queued notifications, such as those posted by a control's Notify, reach
    // the pane before the checks.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Returns the assigned channel of the first `count` panes; an empty pane reads -1.
    std::vector<int32_t> paneChannels(int count) const
    {
        std::vector<int32_t> out;
        for (int p = 0; p < count; ++p)
            out.push_back(grid->connectState().MainPaneChannel(p));
        return out;
    }

    // Records each kernel call with its kind, pane, channel and request; `result` can override the
    // connect outcome.
    FakeKernel kernel;
    std::set<int32_t> denied;
    std::unique_ptr<LiveGrid> grid;
    std::unique_ptr<DeviceTree> tree;
};

TEST_F(LiveGridTest, SplitsWithChannelsDroppedOntoPanes)
{
    // Channels 64 and 65 are on the second recorder, so the drops mix recorders.
    for (int32_t c : { 0, 1, 2, 3, 64, 65 })
        AddChannel(c, "cam" + std::to_string(c));
    start();
    struct Case {
        int16_t split;
        std::vector<int> panes; // panes the channels are dropped onto
    };
    const Case cases[] = { { 1, { 0 } }, { 4, { 3, 0, 1 } }, { 16, { 15, 7, 0 } }, { 64, { 63, 40, 1, 0 } } };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.split);
        // Start from an empty layout of the split.
        int32_t none = 0;
        // An empty list with the given split clears every pane before the drops.
        grid->Video_Connect(4, none, k.split, "");
        grid->ComponentLocation(k.split, 0);
        kernel.calls.clear();
        const std::vector<int32_t> channels { 0, 65, 2, 64 };
        for (size_t i = 0; i < k.panes.size(); ++i)
            dropChannel(channels[i], k.panes[i]);
        // Nothing connects until the loop runs; then one pane a tick, in pane order.
        EXPECT_TRUE(kernel.connectedChannels().empty());
        // One tick per drop is enough, because each pass connects one pane.
        ticks(static_cast<int>(k.panes.size()));
        std::vector<int> sorted = k.panes;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> connectedPanes;
        for (const auto& c : kernel.calls)
            if (c.kind == KernelCall::Connect)
                connectedPanes.push_back(c.pane);
        // Connects follow pane order, not drop order: in split 64 the drops onto 63, 40, 1 and 0
        // connect as 0, 1, 40, 63.
        EXPECT_EQ(connectedPanes, sorted);
        for (size_t i = 0; i < k.panes.size(); ++i) {
            EXPECT_TRUE(grid->connectState().MainPaneConnected(k.panes[i]));
            EXPECT_EQ(grid->Video(k.panes[i]).lCurrentChannel(), channels[i]);
        }
        // The panes of the split are laid out over the whole area and nothing else shows.
        int visible = 0;
        for (int p = 0; p < kPaneCount; ++p)
            visible += grid->pane(p).isHidden() ? 0 : 1;
        EXPECT_LE(visible, 64);
        // The last pane of every split reaches the far corner: 800 and 600 pixels at 15 twips a
        // pixel give 12000 by 9000.
        const QRectF last = grid->pane(k.split - 1).frameTwips();
        EXPECT_DOUBLE_EQ(last.right(), 800 * 15.0);
        EXPECT_DOUBLE_EQ(last.bottom(), 600 * 15.0);
    }
}

TEST_F(LiveGridTest, GeometryOfSplitsFourAndThirteen)
{
    AddChannel(0);
    start();
    split(4);
    // Split 4 divides the 12000 by 9000 area into 6000 by 4500 quarters; pane 3 is the
    // bottom-right one.
    EXPECT_EQ(grid->pane(3).frameTwips(), QRectF(6000, 4500, 6000, 4500));
    auto& p0 = grid->pane(0);
    // The title strip is 255 twips high, leaving 4500 - 255 = 4245 for the video below it.
    EXPECT_EQ(p0.childTwips(p0.lbVideoTitle()), QRectF(15, 0, 6000, 255));
    EXPECT_EQ(p0.childTwips(p0.Video()), QRectF(0, 255, 6000, 4245));
    EXPECT_EQ(p0.childTwips(p0.shapeICON_State()).left(), 5750);
    EXPECT_EQ(p0.childTwips(p0.icon(IconPTZ)).left(), 5510);
    EXPECT_EQ(p0.childTwips(p0.icon(IconReconnect)).left(), 3830);
    // The icons sit right to left from the state light at 5750; the title keeps 3840 twips, just
    // left of the reconnect icon at 3830.
    EXPECT_EQ(grid->titleFreeWidth(0), 3840);
    split(13);
    // Split 13 centres a double-size pane 0 at (3000, 2250) and places twelve 3000 by 2250 panes
    // around it, with pane 12 in the bottom-right corner.
    EXPECT_EQ(grid->pane(0).frameTwips(), QRectF(3000, 2250, 6000, 4500));
    EXPECT_EQ(grid->pane(12).frameTwips(), QRectF(9000, 6750, 3000, 2250));
    EXPECT_TRUE(grid->pane(13).isHidden());
    EXPECT_EQ(grid->layout().currentSplit(), 13);
    // A value that is not a split hides everything and keeps the split variables.
    split(2);
    EXPECT_EQ(grid->layout().currentSplit(), 13);
    EXPECT_TRUE(grid->pane(0).isHidden());
}

TEST_F(LiveGridTest, TitlesAsDroppedAndAsLaidOut)
{
    // Recorder index 1 is shown as NVR2 and channel index 4 as CH 5.
    AddChannel(64 + 4, "Gate"); // recorder 2, channel 5
    start();
    split(4);
    dropChannel(68, 2);
    // A drop writes the spaced form of the title; a layout pass rewrites it in the compact form
    // checked below.
    EXPECT_EQ(grid->pane(2).lbVideoTitle().text(), "NVR2 CH 5-Gate");
    EXPECT_TRUE(grid->pane(2).iconsVisible());
    // A layout composes the fitted title; a frame-rate event adds the rate.
    grid->ComponentLocation(4, 0);
    EXPECT_EQ(grid->pane(2).lbVideoTitle().text(), "NVR2:CH5-Gate");
    grid->Video_OnFrameRate(2, 68, 25);
    EXPECT_EQ(grid->pane(2).lbVideoTitle().text(), "NVR2:CH5-Gate [25]");
    EXPECT_EQ(grid->pane(2).lbVideoTitle().toolTip(), "NVR2:CH5-Gate [25]");
    // A rate event whose channel differs from the pane's, here -1, leaves the title as it was.
    grid->Video_OnFrameRate(2, -1, 30);
    EXPECT_EQ(grid->pane(2).lbVideoTitle().text(), "NVR2:CH5-Gate [25]");
    // In split 64 on 800 pixels the free width is negative: the title empties.
    int32_t s = 0;
    grid->Video_Connect(4, s, 64, "68");
    grid->ComponentLocation(64, 0);
    EXPECT_EQ(grid->pane(0).lbVideoTitle().text(), "");
    // The tooltip keeps the full title without the rate even when the label is empty.
    EXPECT_EQ(grid->pane(0).lbVideoTitle().toolTip(), "NVR2:CH5-Gate");
}

TEST_F(LiveGridTest, PaneStatusEventsInOrder)
{
    AddChannel(0);
    start();
    split(4);
    dropChannel(0, 1);
    ticks(1);
    auto& v = grid->Video(1);
    struct Step {
        int32_t status;
        QColor light;
        QString osd;
        QColor osdColour;
    };
    // Status 4 shows this language text as the on-screen string.
    const QString loss = Module_PublicFunction::GetLangText(114);
    // Each step applies after the previous one, so the expected OSD colour carries the alarm red
    // from status 4 until status -1 restores the default grey (30, 30, 30).
    const Step steps[] = {
        { 3, QColor(128, 128, 128), "2", QColor(30, 30, 30) }, // the drop numbered the pane
        { 1, QColor(0, 0, 255), "", QColor(30, 30, 30) },
        { 5, QColor(0, 0, 255), "", QColor(30, 30, 30) },
        { 4, QColor(0, 0, 255), loss, QColor(255, 0, 0) },
        { 1, QColor(0, 0, 255), "", QColor(255, 0, 0) }, // the alarm colour stays
        { 257, QColor(0, 0, 255), "", QColor(255, 0, 0) }, // a break code changes nothing
        { 3, QColor(128, 128, 128), "", QColor(255, 0, 0) },
        { -1, QColor(0, 0, 0), "", QColor(30, 30, 30) },
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.status);
        v.Notify(drumvane_nb::DisplayNotifyKind::ConnectionStatus, s.status, {});
        settle();
        EXPECT_EQ(grid->pane(1).stateLight(), s.light);
        EXPECT_EQ(v.sOsdString(), s.osd);
        EXPECT_EQ(v.osdColor(), s.osdColour);
    }
    // Video loss turns the light yellow, and video return brings back the connected blue.
    v.Notify(drumvane_nb::DisplayNotifyKind::VideoLoss, 0, {});
    settle();
    EXPECT_EQ(grid->pane(1).stateLight(), QColor(255, 255, 0));
    v.Notify(drumvane_nb::DisplayNotifyKind::VideoReturn, 0, {});
    settle();
    EXPECT_EQ(grid->pane(1).stateLight(), QColor(0, 0, 255));
    // An empty pane ignores its control's status.
    grid->pane(2).setStateLight(QColor(0, 0, 0));
    // Pane 2 has no channel, so a status of 1, which would turn an assigned pane blue, is not
    // shown.
    grid->Video_OnConnectionStatus(2, 1);
    EXPECT_EQ(grid->pane(2).stateLight(), QColor(0, 0, 0));
}

TEST_F(LiveGridTest, ReassigningAPaneDisconnectsTheOldStreamFirst)
{
    AddChannel(0);
    AddChannel(1);
    start();
    split(4);
    dropChannel(0, 0);
    ticks(1);
    ASSERT_EQ(grid->Video(0).lCurrentChannel(), 0);
    kernel.calls.clear();
    dropChannel(1, 0);
    ticks(1);
    // Both calls come from one tick: the old stream is released before the new one is requested.
    ASSERT_EQ(kernel.calls.size(), 2u);
    EXPECT_EQ(kernel.calls[0].kind, KernelCall::Disconnect);
    EXPECT_EQ(kernel.calls[0].channel, 0);
    EXPECT_EQ(kernel.calls[1].kind, KernelCall::Connect);
    EXPECT_EQ(kernel.calls[1].channel, 1);
    EXPECT_EQ(kernel.calls[1].request.lChType, 0);
    // Channel 1 is requested with camera ID 2, one above its index.
    EXPECT_EQ(kernel.calls[1].request.lCameraID, 2);
    // A pane swap releases both before either reconnects, lower pane first.
    dropChannel(0, 3);
    ticks(1);
    kernel.calls.clear();
    // Dragging pane 0's control onto pane 3 swaps the assignments at once; only the streams wait
    // for the ticks.
    grid->Video_DragDrop(3, &grid->Video(0));
    EXPECT_EQ(grid->connectState().MainPaneChannel(0), 0);
    EXPECT_EQ(grid->connectState().MainPaneChannel(3), 1);
    ticks(2);
    ASSERT_EQ(kernel.calls.size(), 4u);
    EXPECT_EQ(kernel.calls[0].kind, KernelCall::Disconnect);
    EXPECT_EQ(kernel.calls[1].kind, KernelCall::Disconnect);
    EXPECT_EQ(kernel.calls[2].pane, 0);
    EXPECT_EQ(kernel.calls[3].pane, 3);
}

TEST_F(LiveGridTest, FailingPaneDoesNotBlockTheOthers)
{
    for (int32_t c : { 0, 1, 2, 3 })
        AddChannel(c);
    start();
    // A connect of channel index 0 returns 0, which the grid treats as a failure; every other
    // channel returns 1.
    kernel.result = [](const ConnectRequest& r) { return r.lChannelIndex == 0 ? 0 : 1; };
    split(4);
    // Six ticks give the loop time to retry pane 0 and still reach panes 1 to 3.
    ticks(6);
    for (int p = 1; p < 4; ++p)
        EXPECT_TRUE(grid->connectState().MainPaneConnected(p)) << p;
    EXPECT_FALSE(grid->connectState().MainPaneConnected(0));
    EXPECT_EQ(grid->connectState().MainPaneConnectResult(0), 0);
    // A withdrawn right neither blocks nor is attempted.
    int32_t s = 0;
    grid->Video_Connect(4, s, 4, "0,1,2,3");
    // Key 1 denies recorder 0, channel 1, which sits on pane 1 of the new list.
    denied = { 1 };
    kernel.calls.clear();
    // Clearing `result` lets every remaining connect succeed.
    kernel.result = nullptr;
    ticks(4);
    for (const auto& c : kernel.calls)
        EXPECT_NE(c.channel, 1);
    EXPECT_TRUE(grid->connectState().MainPaneConnected(3));
}

TEST_F(LiveGridTest, SuspendAndResume)
{
    for (int32_t c : { 0, 1 })
        AddChannel(c);
    start();
    split(4);
    ticks(2);
    // Suspending drops the stream but keeps the pane's assignment, so resuming can restore it.
    grid->proVideoStop(true);
    EXPECT_EQ(grid->Video(0).lCurrentChannel(), -1);
    EXPECT_EQ(grid->connectState().MainPaneChannel(0), 0);
    ticks(2);
    kernel.calls.clear();
    grid->proVideoStop(false);
    ticks(2);
    // After resuming, two ticks reconnect both assigned channels.
    EXPECT_EQ(kernel.connectedChannels(), (std::vector<int32_t> { 0, 1 }));
}

TEST_F(LiveGridTest, DeviceTreeListsOnlyWatchableChannels)
{
    AddChannel(0, "a");
    AddChannel(1, "b");
    // 64*15+63 = 1023, the last channel of the sixteenth recorder, keyed "CH1023".
    AddChannel(64 * 15 + 63, "last");
    // A recorder with an address and number but no channels still gets its own node.
    Module_DB_Access::KDTList()[3].sKDT_IP = "10.0.0.3"; // a recorder without channels
    Module_DB_Access::KDTList()[3].iKDT_Num = 4;
    denied = { 1 };
    start();
    EXPECT_NE(tree->nodeByKey("CH0000"), nullptr);
    EXPECT_EQ(tree->nodeByKey("CH0001"), nullptr);
    ASSERT_NE(tree->nodeByKey("CH1023"), nullptr);
    // The node text numbers channels from 1, so channel 0 is shown as CH:1.
    EXPECT_EQ(tree->nodeByKey("CH0000")->text(0), "CH:1-a");
    ASSERT_NE(tree->nodeByKey("S0003"), nullptr);
    EXPECT_EQ(tree->nodeByKey("S0003")->childCount(), 0);
    EXPECT_EQ(tree->nodeByKey("S0015")->text(0), "NVR - 16 Rec15");
    EXPECT_TRUE(tree->nodeByKey("Root")->isExpanded());
    // A denied channel dropped onto a pane with a channel leaves it empty.
    split(4);
    dropChannel(0, 2);
    // The denied channel replaces channel 0 with nothing; the pane shows its own number, 3,
    // instead.
    dropChannel(1, 2);
    EXPECT_EQ(grid->connectState().MainPaneChannel(2), -1);
    EXPECT_EQ(grid->Video(2).sOsdString(), "3");
}

TEST_F(LiveGridTest, RecorderAndRootDrops)
{
    for (int c = 0; c < 5; ++c)
        AddChannel(64 + c);
    AddChannel(0);
    start();
    split(1);
    dropNode("S0001");
    // Five channels on recorder 1 bring split 6, with the sixth pane left empty.
    EXPECT_EQ(grid->layout().currentSplit(), 6);
    EXPECT_EQ(grid->layout().selectedKdt(), 1);
    EXPECT_EQ(paneChannels(6), (std::vector<int32_t> { 64, 65, 66, 67, 68, -1 }));
    dropNode("Root");
    // Dropping the root leaves the recorder selection (-1) and fills split 16 in key order.
    EXPECT_EQ(grid->layout().currentSplit(), 16);
    EXPECT_EQ(grid->layout().selectedKdt(), -1);
    EXPECT_EQ(paneChannels(3), (std::vector<int32_t> { 0, 64, 65 }));
}

TEST_F(LiveGridTest, DoubleClickSingleViewAndBack)
{
    for (int c = 0; c < 16; ++c)
        AddChannel(c == 5 ? 70 : c);
    start();
    split(16);
    const auto before = paneChannels(16);
    ASSERT_EQ(grid->Video(5).lCurrentChannel(), 6);
    // Double-clicking a pane shows its channel alone in pane 0; a second double-click restores the
    // split and every pane's earlier channel.
    grid->Video_DblClick(5);
    EXPECT_EQ(grid->layout().currentSplit(), 1);
    EXPECT_TRUE(grid->layout().singleView());
    EXPECT_EQ(grid->connectState().MainPaneChannel(0), 6);
    grid->Video_DblClick(0);
    EXPECT_EQ(grid->layout().currentSplit(), 16);
    EXPECT_FALSE(grid->layout().singleView());
    EXPECT_EQ(paneChannels(16), before);
}

TEST_F(LiveGridTest, SplitPanelPagesThroughChannels)
{
    for (int c = 0; c < 40; ++c)
        AddChannel(c);
    start();
    split(4);
    // The first press comes from split 4, so it starts at channel 0; later presses step by 16.
    grid->ImageSplit_Click(5);
    EXPECT_EQ(grid->connectState().MainPaneChannel(0), 0);
    grid->ImageSplit_Click(5);
    EXPECT_EQ(grid->connectState().MainPaneChannel(0), 16);
    grid->ImageSplit_Click(5);
    EXPECT_EQ(grid->connectState().MainPaneChannel(0), 32);
    // The third page holds only channels 32 to 39, so pane 8 stays empty.
    EXPECT_EQ(grid->connectState().MainPaneChannel(8), -1);
    grid->ImageSplit_Click(5);
    // Once all 40 channels have been shown, paging starts over at 0.
    EXPECT_EQ(grid->connectState().MainPaneChannel(0), 0);
}

TEST_F(LiveGridTest, PaneDroppedOnTreeLosesItsChannel)
{
    AddChannel(0);
    start();
    split(4);
    dropChannel(0, 1);
    ticks(1);
    // Dropping a pane's control onto the tree empties the pane at once; its stream is released on
    // the following ticks.
    tree->TreeDeviceList_DragDrop(&grid->Video(1));
    EXPECT_EQ(grid->connectState().MainPaneChannel(1), -1);
    EXPECT_EQ(grid->Video(1).sOsdString(), "2");
    EXPECT_FALSE(grid->pane(1).iconsVisible());
    ticks(2);
    EXPECT_EQ(grid->Video(1).lCurrentChannel(), -1);
}

TEST_F(LiveGridTest, ListChangeReleasesOnlyPanesThatShowedChannels)
{
    for (int32_t c : { 0, 5, 6 })
        AddChannel(c);
    start();
    int32_t s = 0;
    // Entries map to panes by position: 5 goes to pane 5 and 6 to pane 10.
    grid->Video_Connect(4, s, 16, "0,-1,-1,-1,-1,5,-1,-1,-1,-1,6");
    EXPECT_EQ(paneChannels(11), (std::vector<int32_t> { 0, -1, -1, -1, -1, 5, -1, -1, -1, -1, 6 }));
    EXPECT_EQ(grid->Video(1).sOsdString(), "2"); // an empty entry keeps the pane number
    EXPECT_EQ(grid->Video(11).sOsdString(), ""); // no entry: no number
    kernel.calls.clear();
    // Switching to a four-pane list releases only the panes beyond it that held channels, namely 5
    // and 10, while the empty panes make no calls.
    grid->Video_Connect(4, s, 4, "0");
    std::vector<int> released;
    for (const auto& c : kernel.calls)
        if (c.kind == KernelCall::Disconnect && c.pane >= 4)
            released.push_back(c.pane);
    EXPECT_EQ(released, (std::vector<int> { 5, 10 }));
    EXPECT_TRUE(grid->layout().listLayout());
}

} // namespace
