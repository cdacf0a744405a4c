// The SEQ page on a live grid with a recording kernel: SEQ ALL pages in order, each step's
// new streams connected only after the previous step's were released and the kernel's
// removals are done, a restricted user cycling without empty pages, and the recorder
// sequence stepping through ticked rows.
#include "viewer/sequence/SequencePanel.h"

#include "common/views/ViewGlobals.h"
#include "tests/support/QtApp.h"
#include "viewer/live/LiveGrid.h"
#include "viewer/live/tests/LiveTestSupport.h"
#include "viewer/sequence/tests/SeqPage.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <set>

using namespace viewer::sequence;
using viewer::live::test::AddChannel;
using viewer::live::test::KernelCall;

namespace {

// Reports pending as the kernel's outstanding removal count, so a test can hold the sequence's
// step as if old streams were still being removed.
class RemovingKernel : public viewer::live::test::FakeKernel {
public:
    int32_t pending = 0;
    int32_t GetRPMTry2RemoveCount() override { return pending; }
};

class SequencePanelTest : public ::testing::Test {
protected:
    // The Qt application must exist before any widget is made. The privilege callback uses the
    // same recorder * 64 + channel encoding as denied. The panel is registered in ports.sequences
    // so the grid can reach it.
    void SetUp() override
    {
        dv::test::qtApp();
        Module_DB_Access::ResetGlobals();
        Module_DB_Access::ResetViewGlobals();
        grid = std::make_unique<viewer::live::LiveGrid>();
        grid->resize(800, 600);
        grid->setKernel(&kernel);
        grid->setPrivilege([this](int s, int c, int) { return !denied.count(s * 64 + c); });
        page = viewer::sequence::test::SeqPage();
        panel = std::make_unique<SequencePanel>(*page, *grid);
        viewer::live::LiveGridPorts ports;
        ports.sequences = panel.get();
        grid->setPorts(ports);
    }
    void TearDown() override
    {
        // Teardown runs in reverse order of construction: the panel goes before the page and grid
        // it was built over.
        panel.reset();
        page.reset();
        grid.reset();
        Module_DB_Access::ResetGlobals();
    }
    void enter()
    {
        // Stopping the connect timer leaves the test as the only driver of connects, through
        // Timer_ChkConnect_Timer.
        grid->Forminitial();
        grid->Timer_ChkConnect().stop();
        int32_t start = 0;
        grid->ChangeSplitMode(0, true, start, 16);
        panel->Enter();
    }
    // Runs the connect loop until every assigned pane is connected.
    void connectAll()
    {
        // A fixed 70 passes is used instead of a check on the panes.
        for (int i = 0; i < 70; ++i)
            grid->Timer_ChkConnect_Timer();
    }
    std::vector<int32_t> shown(int split) const
    {
        std::vector<int32_t> out;
        // Empty panes read as -1, as the expected pages show.
        for (int p = 0; p < split; ++p)
            out.push_back(grid->connectState().MainPaneChannel(p));
        return out;
    }
    RemovingKernel kernel;
    std::set<int32_t> denied;
    std::unique_ptr<viewer::live::LiveGrid> grid;
    std::unique_ptr<QWidget> page;
    std::unique_ptr<SequencePanel> panel;
};

} // namespace

TEST_F(SequencePanelTest, SeqAllPagesStepAfterThePreviousStreamsStopped)
{
    for (int c = 0; c < 10; ++c)
        AddChannel(c);
    enter();
    // Ten channels offer up to nine videos; the four-video size shows the first page.
    auto* view4 = page->findChild<QRadioButton*>("optSEQViewCH_1");
    // Ten channels enable the view sizes up to index 3 but not index 4. Index 1 is the four-video
    // size.
    EXPECT_TRUE(page->findChild<QRadioButton*>("optSEQViewCH_3")->isEnabled());
    EXPECT_FALSE(page->findChild<QRadioButton*>("optSEQViewCH_4")->isEnabled());
    view4->setChecked(true);
    panel->optSEQViewCH_Click(1);
    connectAll();
    EXPECT_EQ(shown(4), (std::vector<int32_t> { 0, 1, 2, 3 }));
    page->findChild<QLineEdit*>("txtSEQ")->setText("5");
    panel->cmdSEQ_Click();
    ASSERT_TRUE(panel->running());
    EXPECT_EQ(panel->timer().interval(), 999);

    const std::vector<std::vector<int32_t>> expected { { 4, 5, 6, 7 }, { 8, 9, -1, -1 }, { 0, 1, 2, 3 } };
    for (size_t step = 0; step < expected.size(); ++step) {
        SCOPED_TRACE(step);
        kernel.calls.clear();
        // The kernel is still removing the last page's streams when the dwell runs out.
        kernel.pending = 1;
        for (int i = 0; i < 8; ++i)
            panel->timeSEQ_Timer();
        EXPECT_TRUE(kernel.calls.empty());
        EXPECT_EQ(panel->dwellBox().text(), "0");
        kernel.pending = 0;
        panel->timeSEQ_Timer();
        connectAll();
        EXPECT_EQ(shown(4), expected[step]);
        // Every release of the old page comes before the first connect of the new one.
        size_t lastDisconnect = 0;
        size_t firstConnect = kernel.calls.size();
        for (size_t i = 0; i < kernel.calls.size(); ++i) {
            if (kernel.calls[i].kind == KernelCall::Disconnect)
                lastDisconnect = i;
            else if (firstConnect == kernel.calls.size())
                firstConnect = i;
        }
        EXPECT_LT(lastDisconnect, firstConnect);
        EXPECT_EQ(panel->dwellBox().text(), "5");
    }
    // A second click on the running sequence stops it.
    panel->cmdSEQ_Click();
    EXPECT_FALSE(panel->running());
}

TEST_F(SequencePanelTest, DwellFiveStepsOnTheSixthTick)
{
    for (int c = 0; c < 10; ++c)
        AddChannel(c);
    enter();
    page->findChild<QLineEdit*>("txtSEQ")->setText("");
    panel->cmdSEQ_Click();
    EXPECT_EQ(panel->dwellBox().text(), "5"); // an empty box means 5
    connectAll();
    kernel.calls.clear();
    int ticks = 0;
    // Counting ticks up to the first kernel call gives six: five countdown ticks, then the step.
    while (kernel.calls.empty() && ticks < 50) {
        panel->timeSEQ_Timer();
        ++ticks;
    }
    EXPECT_EQ(ticks, 6);
}

TEST_F(SequencePanelTest, RestrictedUserCyclesWithoutEmptyPages)
{
    for (int c = 0; c < 10; ++c)
        AddChannel(c);
    denied = { 1, 5, 9 };
    enter();
    page->findChild<QRadioButton*>("optSEQViewCH_1")->setChecked(true);
    panel->optSEQViewCH_Click(1);
    page->findChild<QLineEdit*>("txtSEQ")->setText("5");
    panel->cmdSEQ_Click();
    std::vector<std::vector<int32_t>> pages { shown(4) };
    // Each group of six ticks is one full dwell of 5. pending stays 0, so no step waits.
    for (int step = 0; step < 4; ++step) {
        for (int i = 0; i < 6; ++i)
            panel->timeSEQ_Timer();
        pages.push_back(shown(4));
    }
    EXPECT_EQ(pages[0], (std::vector<int32_t> { 0, 2, 3, 4 }));
    EXPECT_EQ(pages[1], (std::vector<int32_t> { 6, 7, 8, -1 }));
    EXPECT_EQ(pages[2], pages[0]);
    for (const auto& p : pages)
        EXPECT_NE(p[0], -1);
}

TEST_F(SequencePanelTest, RecorderSequenceShowsTickedRows)
{
    // Channels fall on three recorders by recorder * 64 + channel: 0 and 1 on the first, 64-66 on
    // the second and 128 on the third. The recorder list gets one row for each.
    for (int32_t c : { 0, 1, 64, 65, 66, 128 })
        AddChannel(c);
    enter();
    auto& list = panel->recorderList();
    ASSERT_EQ(list.count(), 3);
    std::string second = "64,65,66";
    // The row text lists 64 entries, with -1 after the recorder's configured channels.
    for (int i = 3; i < 64; ++i)
        second += ",-1";
    EXPECT_EQ(panel->RecorderSequenceRow(2), second);
    // Rows 1 and 3 are ticked. The sequence first shows channel 0 in a split of 4, and after one
    // dwell it shows 128 in a split of 1, skipping the unticked row 2.
    list.item(0)->setCheckState(Qt::Checked);
    list.item(2)->setCheckState(Qt::Checked);
    auto* mode1 = page->findChild<QRadioButton*>("optSEQMode_1");
    ASSERT_TRUE(mode1->isEnabled());
    mode1->setChecked(true);
    panel->optSEQMode_Click(1);
    EXPECT_TRUE(page->findChild<QPushButton*>("cmdSEQ")->isEnabled());
    page->findChild<QLineEdit*>("txtSEQ")->setText("5");
    panel->cmdSEQ_Click();
    connectAll();
    EXPECT_EQ(shown(1), (std::vector<int32_t> { 0 }));
    EXPECT_EQ(grid->currentSplit(), 4);
    for (int i = 0; i < 6; ++i)
        panel->timeSEQ_Timer();
    connectAll();
    EXPECT_EQ(shown(1), (std::vector<int32_t> { 128 }));
    EXPECT_EQ(grid->currentSplit(), 1);
}
