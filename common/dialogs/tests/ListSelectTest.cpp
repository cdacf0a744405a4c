/*
 * Tests the list selection dialog in two layers. First, the widget-free ListSelectState functions
 * are called directly with fixed recorder slots and patterns. Second, the Form_List_Select widget
 * is driven through child widgets found by object name, with scripted prompts that record every
 * message and answer questions. The state tests cover which rows each list offers, sort-by-ID and
 * result order, repeated and invalid items, the one-item refusal on OK, close outcomes, owner
 * filtering, the wall split limit and block moves. The widget tests check whether ListSelectResult
 * ends up holding the joined items, "cancel", or stays untouched.
 */
#include "common/app/AppGlobals.h"
#include "common/dialogs/Form_List_Select.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace common::dialogs;

namespace {

// Sixteen slots: recorders 1 to 5 and 12 configured, slot 6 free (number 7, no address).
std::vector<RecorderSlot> recorderSlots()
{
    // Each slot's number is its position plus one, so slot 11 is recorder 12.
    std::vector<RecorderSlot> out(16);
    for (int i = 0; i < 16; ++i)
        out[static_cast<size_t>(i)].iKDT_Num = static_cast<int16_t>(i + 1);
    auto configure = [&](int slot, const char* name, int channels) {
        auto& s = out[static_cast<size_t>(slot)];
        s.sKDT_Name = name;
        s.sKDT_IP = QStringLiteral("10.0.0.%1").arg(slot + 1);
        s.iKDT_Maxchannel = static_cast<int16_t>(channels);
        // Every configured recorder gets 64 channel entries with an address on each even channel
        // below its count; for example, Gate with 8 channels has addresses at channels 0, 2, 4 and
        // 6.
        s.sSub_CH_IP.assign(64, {});
        for (int j = 0; j < channels; j += 2)
            s.sSub_CH_IP[static_cast<size_t>(j)] = "cam";
    };
    configure(0, "Hall", 4);
    configure(1, "Gate", 8);
    configure(2, "Yard", 16);
    configure(3, "Roof", 1);
    configure(4, "Dock", 2);
    configure(11, "Lab", 4);
    out[6].sKDT_IP.clear();
    return out;
}

std::vector<PatternEntry> patterns()
{
    // The pattern list covers several cases: two of alice's patterns share the name Twin with
    // splits 4 and 9, one pattern belongs to bob, and Big has split 16, above the wall limit of 9.
    return {
        { 1, "Quad", 4, "alice" },
        { 2, "Big", 16, "alice" },
        { 3, "Six", 6, "alice" },
        { 4, "Twin", 4, "alice" },
        { 5, "Twin", 9, "alice" },
        { 6, "Other", 4, "bob" },
        { 7, "", 4, "alice" },
    };
}

std::vector<int> ids(const ListSelectState& s, ListSide side)
{
    std::vector<int> out;
    for (const auto& r : s.rows[side])
        out.push_back(r.id);
    return out;
}

ListSelectState recorders(const QString& list, bool sortByID)
{
    ListSelectState s;
    const auto kdt = recorderSlots();
    // prepareRecorders returns a value only for an item that is not a number, so every list passed
    // through this helper must hold numbers only.
    EXPECT_FALSE(prepareRecorders(s, ModeRecorders, list, sortByID, kdt));
    // activate builds both row lists, and every later check reads those lists.
    activate(s);
    return s;
}

ListSelectState patternState(int16_t mode, const QString& list, bool sortByID)
{
    ListSelectState s;
    const auto p = patterns();
    preparePatterns(s, mode, p, list, sortByID, "alice");
    activate(s);
    return s;
}

int rowOf(const ListSelectState& s, ListSide side, int id)
{
    for (size_t i = 0; i < s.rows[side].size(); ++i) {
        if (s.rows[side][i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

// Recorder numbers are turned into positions in the current total list just before the click,
// because rows shift after each Add.
void add(ListSelectState& s, std::initializer_list<int> recorderIds)
{
    std::set<int> rows;
    for (int id : recorderIds)
        rows.insert(rowOf(s, TotalList, id));
    listClicked(s, TotalList, rows);
    addSelected(s);
}

TEST(ListSelectState, TotalListSkipsFreeAndSelectedRecorders)
{
    auto s = recorders("2", false);
    EXPECT_EQ(ids(s, TotalList), (std::vector<int> { 1, 3, 4, 5, 12 }));
    EXPECT_EQ(ids(s, SelectedList), (std::vector<int> { 2 }));
    // Row 1 is recorder 3, Yard: 16 channels with addresses on the even ones give 8. Row 3 is
    // Dock: 2 channels give 1.
    EXPECT_EQ(s.rows[TotalList][1].middle, 8) << "channels with an address below the channel count";
    EXPECT_EQ(s.rows[TotalList][3].middle, 1);
}

TEST(ListSelectState, SortByIdDecidesTheResultOrder)
{
    for (bool sorted : { true, false }) {
        auto s = recorders("", sorted);
        add(s, { 12 });
        add(s, { 3 });
        // 12 is added before 3. With sorting the result follows the IDs; without it, the result
        // follows the order of adding.
        EXPECT_EQ(resultText(s), sorted ? "3,12" : "12,3");
        EXPECT_TRUE(s.okEnabled);
    }
}

TEST(ListSelectState, RepeatedRecorderNumber)
{
    auto plain = recorders("4,4", false);
    EXPECT_EQ(ids(plain, SelectedList), (std::vector<int> { 4, 4 }));
    EXPECT_EQ(resultText(plain), "4,4");
    auto sorted = recorders("4,4", true);
    // In sorted mode a repeated number is written only once.
    EXPECT_EQ(resultText(sorted), "4");
    listClicked(plain, SelectedList, { 0 });
    removeSelected(plain);
    EXPECT_TRUE(plain.SelectKDTList.empty()) << "removal by number takes both";
}

TEST(ListSelectState, NotANumberEndsThePreparationThere)
{
    // A non-number item, an empty item in the middle, or a trailing empty item each stop the
    // preparation after 3, so the 5 is never read.
    for (const char* list : { "3,x,5", "3,,5", "3," }) {
        ListSelectState s;
        const auto kdt = recorderSlots();
        EXPECT_TRUE(prepareRecorders(s, ModeRecorders, list, false, kdt)) << list;
        activate(s);
        EXPECT_EQ(resultText(s), "3") << list;
    }
    auto unknown = recorders("9,2", false);
    EXPECT_EQ(resultText(unknown), "9,2") << "a number matches its slot whether or not it has an address";
}

TEST(ListSelectState, OkRefusesExactlyOneItem)
{
    auto s = recorders("3", false);
    // OK is forced on so the test can see the refusal disable it while Cancel stays enabled.
    s.okEnabled = true;
    EXPECT_EQ(pressOk(s), OkOutcome::Refused);
    EXPECT_FALSE(s.okEnabled);
    EXPECT_TRUE(s.cancelEnabled);
    listClicked(s, SelectedList, { 0 });
    removeSelected(s);
    // Removing the only item enables OK again, and an empty selected list closes with an empty
    // result.
    EXPECT_TRUE(s.okEnabled);
    EXPECT_EQ(pressOk(s), OkOutcome::Close);
    EXPECT_EQ(resultText(s), "");
}

TEST(ListSelectState, CloseBoxDependsOnTheButtons)
{
    auto s = recorders("", false);
    // With no change, closing counts as Cancel; after an Add, closing asks to save; after Cancel
    // has been pressed, a further close reports that the dialog is already closing.
    EXPECT_EQ(closeRequested(s), CloseOutcome::Cancel);
    add(s, { 1 });
    EXPECT_EQ(closeRequested(s), CloseOutcome::AskToSave);
    pressCancel(s);
    EXPECT_EQ(closeRequested(s), CloseOutcome::AlreadyClosing);
}

TEST(ListSelectState, PatternsOfTheLoginUserOnly)
{
    auto s = patternState(ModePatterns, "Quad,Other,Six", false);
    EXPECT_EQ(resultText(s), "Quad,Six") << "bob's pattern is dropped";
    // The total list keeps alice's unselected Big and both Twins; bob's pattern 6 is not offered
    // in either list.
    EXPECT_EQ(ids(s, TotalList), (std::vector<int> { 2, 4, 5 }));
}

TEST(ListSelectState, WallModeOffersSmallSplitsOnly)
{
    auto s = patternState(ModeWallPatterns, "Big", false);
    EXPECT_EQ(ids(s, SelectedList), (std::vector<int> { 2 })) << "named patterns stand whatever their split";
    // Big's split of 16 is above kWallSplitLimit, so wall mode keeps it only because it was named;
    // the splits 4, 6, 4 and 9 are offered.
    EXPECT_EQ(ids(s, TotalList), (std::vector<int> { 1, 3, 4, 5 }));
    listClicked(s, SelectedList, { 0 });
    removeSelected(s);
    EXPECT_EQ(ids(s, TotalList), (std::vector<int> { 1, 3, 4, 5 })) << "16 panes is not offered again";
}

TEST(ListSelectState, PatternsWithTheSameName)
{
    auto s = patternState(ModePatterns, "Twin", true);
    // With two patterns named Twin, only the first match, ID 4, becomes selected.
    EXPECT_EQ(ids(s, SelectedList), (std::vector<int> { 4 }));
    EXPECT_EQ(ids(s, TotalList), (std::vector<int> { 1, 2, 3 })) << "neither Twin is offered";
    // Adding the Quad adds an entry with ID, split and name only.
    listClicked(s, TotalList, { 0 });
    addSelected(s);
    ASSERT_EQ(s.SelectPatternList.size(), 2u);
    EXPECT_EQ(s.SelectPatternList[1].pattern.sOwner, "");
    EXPECT_EQ(resultText(s), "Quad,Twin");
    listClicked(s, SelectedList, { static_cast<int>(rowOf(s, SelectedList, 4)) });
    removeSelected(s);
    EXPECT_EQ(resultText(s), "Quad");
    // Removing Twin makes both Twins, IDs 4 and 5, available again in the total list.
    EXPECT_EQ(ids(s, TotalList), (std::vector<int> { 2, 3, 4, 5 }));
}

TEST(ListSelectState, MovingBlocksOfRows)
{
    // Each case starts from the selected order 1 to 5, moves the given rows one step and checks
    // the new order and where the selection went. For example, moving rows 1 and 2 down swaps them
    // with 4. When moving rows 0 and 2 up, row 0 stays at the top and row 2 rises to 1. A block
    // already at an edge does not move.
    struct Case {
        bool down;
        std::set<int> rows;
        std::vector<int> order;
        std::set<int> selectedAfter;
    } cases[] = {
        { true, { 4 }, { 1, 2, 3, 4, 5 }, { 4 } },
        { true, { 1, 2 }, { 1, 4, 2, 3, 5 }, { 2, 3 } },
        { false, { 0, 2 }, { 1, 3, 2, 4, 5 }, { 0, 1 } },
        { true, { 3, 4 }, { 1, 2, 3, 4, 5 }, { 3, 4 } },
        { false, { 0, 1 }, { 1, 2, 3, 4, 5 }, { 0, 1 } },
    };
    for (const auto& c : cases) {
        auto s = recorders("1,2,3,4,5", false);
        listClicked(s, SelectedList, c.rows);
        moveSelected(s, c.down);
        EXPECT_EQ(ids(s, SelectedList), c.order);
        EXPECT_EQ(s.selection[SelectedList], c.selectedAfter);
        EXPECT_TRUE(s.downEnabled) << "the arrows keep their states";
        EXPECT_TRUE(s.okEnabled);
    }
    // The moved order survives a later Add.
    auto s = recorders("1,2,3", false);
    listClicked(s, SelectedList, { 2 });
    moveSelected(s, false);
    add(s, { 12 });
    // Recorder 3, moved above 2, keeps its place when 12 is appended, because sortByID is false
    // here.
    EXPECT_EQ(resultText(s), "1,3,2,12");
}

TEST(ListSelectState, ClicksClearTheOtherListAndHeadingsClearBoth)
{
    auto s = recorders("1,2", false);
    listClicked(s, SelectedList, { 0 });
    EXPECT_TRUE(s.removeEnabled);
    EXPECT_FALSE(s.addEnabled);
    // Selecting in the total list clears the selected list's selection and swaps which arrow is
    // enabled.
    listClicked(s, TotalList, { 0, 1 });
    EXPECT_TRUE(s.selection[SelectedList].empty());
    EXPECT_TRUE(s.addEnabled);
    EXPECT_FALSE(s.removeEnabled);
    // A click that leaves nothing selected disables Add again.
    listClicked(s, TotalList, {});
    EXPECT_FALSE(s.addEnabled);
    listClicked(s, SelectedList, { 1 });
    columnClicked(s);
    EXPECT_TRUE(s.selection[TotalList].empty());
    EXPECT_TRUE(s.selection[SelectedList].empty());
    EXPECT_FALSE(s.addEnabled || s.removeEnabled || s.downEnabled || s.upEnabled);
    // Heading clicks clear the selections but do not reorder the rows.
    EXPECT_EQ(ids(s, SelectedList), (std::vector<int> { 1, 2 }));
}

// Records every text shown and answers each yes/no question with answer, so a test can check both
// whether a prompt appeared and what a yes or a no leads to.
class ScriptedPrompts : public ListSelectPrompts {
public:
    std::vector<QString> shown;
    bool answer = true;
    void information(const QString& text) override { shown.push_back(text); }
    bool askYesNo(const QString& text) override
    {
        shown.push_back(text);
        return answer;
    }
};

struct ListSelectDialog : ::testing::Test {
    ListSelectDialog()
    {
        // The fixture sets a temporary app folder and the login user alice, whose patterns are the
        // ones that count. The result is preset to "untouched" so a test can tell whether the
        // dialog wrote it; the destructor restores both globals.
        dv::test::qtApp();
        common::app::setAppFolder(dir.path());
        common::app::setLoginUserName("alice");
        ListSelectResult() = "untouched";
    }
    ~ListSelectDialog() override
    {
        common::app::setAppFolder({});
        common::app::setLoginUserName(common::app::kAnonymousUser);
    }
    QTreeWidget* list(Form_List_Select& d, int i)
    {
        return d.findChild<QTreeWidget*>(QStringLiteral("lstSet%1").arg(i));
    }
    QToolButton* arrow(Form_List_Select& d, int i)
    {
        return d.findChild<QToolButton*>(QStringLiteral("cmdDirection%1").arg(i));
    }
    QPushButton* apply(Form_List_Select& d, int i)
    {
        return d.findChild<QPushButton*>(QStringLiteral("lbApply%1").arg(i));
    }
    void select(QTreeWidget* l, std::initializer_list<int> rows)
    {
        l->clearSelection();
        for (int r : rows)
            l->topLevelItem(r)->setSelected(true);
        // All rows are selected first and then one click is emitted, for the first row only, the
        // way a single mouse click would report it.
        emit l->itemClicked(l->topLevelItem(*rows.begin()), 0);
    }
    dv::test::TempDir dir;
    std::shared_ptr<ScriptedPrompts> prompts = std::make_shared<ScriptedPrompts>();
};

TEST_F(ListSelectDialog, RecorderSequenceAddedAndSavedSortedById)
{
    Form_List_Select d(nullptr, prompts);
    const auto kdt = recorderSlots();
    // Mode 0 with no preset list and sortByID true. The total list then has six rows, recorders 1
    // to 5 and 12, because the slots without an address are left out.
    d.SetSettingLiveNVR(0, "", true, kdt);
    d.show();
    EXPECT_FALSE(apply(d, 0)->isEnabled()) << "OK waits for an arrow";
    EXPECT_TRUE(apply(d, 1)->isEnabled());
    EXPECT_FALSE(arrow(d, 2)->isVisible()) << "no Up and Down when sorted by ID";
    ASSERT_EQ(list(d, 0)->topLevelItemCount(), 6);
    EXPECT_EQ(list(d, 0)->headerItem()->text(1), "CHs");

    select(list(d, 0), { 5 }); // recorder 12
    EXPECT_TRUE(arrow(d, 0)->isEnabled());
    arrow(d, 0)->click();
    select(list(d, 0), { 2 }); // recorder 3
    arrow(d, 0)->click();
    ASSERT_EQ(list(d, 1)->topLevelItemCount(), 2);
    // Sorted by ID, 3 comes first in the selected list even though 12 was added first. Column 0
    // holds the ID and column 2 the name.
    EXPECT_EQ(list(d, 1)->topLevelItem(0)->text(0), "3");
    EXPECT_EQ(list(d, 1)->topLevelItem(0)->text(2), "Yard");
    EXPECT_TRUE(apply(d, 0)->isEnabled());
    apply(d, 0)->click();
    EXPECT_EQ(ListSelectResult(), "3,12");
    EXPECT_FALSE(d.isVisible());
}

TEST_F(ListSelectDialog, UnchangedWindowClosedGivesCancel)
{
    Form_List_Select d(nullptr, prompts);
    d.SetSettingPattern(1, patterns(), "", false);
    d.show();
    EXPECT_EQ(list(d, 1)->topLevelItemCount(), 0);
    d.close();
    // Closing an unchanged window gives "cancel" without any prompt.
    EXPECT_EQ(ListSelectResult(), "cancel");
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(ListSelectDialog, OneItemIsRefusedThenRemovedAndSavedEmpty)
{
    Form_List_Select d(nullptr, prompts);
    d.SetSettingPattern(2, patterns(), "Quad", false);
    d.show();
    select(list(d, 0), { 0 });
    arrow(d, 0)->click();
    select(list(d, 1), { 1 });
    arrow(d, 1)->click(); // back to the one item, OK enabled by the arrow
    ASSERT_EQ(list(d, 1)->topLevelItemCount(), 1);
    // OK with a single item shows one message, keeps the dialog open, disables OK, leaves Cancel
    // enabled and does not write the result.
    apply(d, 0)->click();
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(apply(d, 0)->isEnabled());
    EXPECT_TRUE(apply(d, 1)->isEnabled());
    EXPECT_EQ(ListSelectResult(), "untouched");
    select(list(d, 1), { 0 });
    arrow(d, 1)->click();
    apply(d, 0)->click();
    EXPECT_EQ(ListSelectResult(), "");
    EXPECT_FALSE(d.isVisible());
}

TEST_F(ListSelectDialog, ClosingAChangedWindowAsks)
{
    for (bool yes : { true, false }) {
        Form_List_Select d(nullptr, prompts);
        d.SetSettingPattern(1, patterns(), "Quad,Six", false);
        d.show();
        select(list(d, 1), { 1 });
        // The moved row stays selected in its new place.
        arrow(d, 3)->click(); // Six above Quad
        EXPECT_EQ(list(d, 1)->topLevelItem(0)->text(2), "Six");
        EXPECT_TRUE(list(d, 1)->topLevelItem(0)->isSelected());
        prompts->answer = yes;
        // A changed window asks on close. Yes saves the new order and no gives "cancel"; in both
        // cases the window closes.
        d.close();
        EXPECT_EQ(ListSelectResult(), yes ? "Six,Quad" : "cancel");
        EXPECT_FALSE(d.isVisible());
    }
}

} // namespace
