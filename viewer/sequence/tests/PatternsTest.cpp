// Patterns: the name check, compaction and numbering, and the rewrite of every reference
// after a delete or rename, in memory and on a real database.
#include "viewer/sequence/Patterns.h"
#include "viewer/sequence/PatternFixups.h"
#include "viewer/sequence/PatternReferences.h"

#include "common/views/DefaultStart.h"
#include "common/views/FullScreen.h"
#include "common/views/FullscreenSEQ.h"
#include "common/views/Patterns.h"
#include "common/views/tests/ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace viewer::sequence;
using Module_DB_Access::PatternInfo;

namespace {

// Starts from an empty vector and adds each name through AddPattern with the same user, a split of
// 4 and channels "0,1,2,3", so the tests that only care about names and positions get the names in
// the given order.
PatternVector Named(std::initializer_list<const char*> names)
{
    PatternVector list;
    for (const char* n : names)
        AddPattern(list, "alice", n, 4, "0,1,2,3");
    return list;
}

} // namespace

// Covers each verdict. Names are compared case-sensitively. A name equal to the third argument is
// accepted, which is how a rename may keep its own name. A comma is refused because stored name
// lists such as "Gate,Yard" are comma separated. The length limit is tested at its edge: 51
// characters is TooLong and 50 is Ok.
TEST(PatternNames, Checks)
{
    const PatternVector list = Named({ "Gate", "Yard" });
    EXPECT_EQ(CheckPatternName(list, "", ""), PatternNameCheck::Empty);
    EXPECT_EQ(CheckPatternName(list, "Gate", ""), PatternNameCheck::Repeat);
    EXPECT_EQ(CheckPatternName(list, "gate", ""), PatternNameCheck::Ok); // case counts
    EXPECT_EQ(CheckPatternName(list, "Gate", "Gate"), PatternNameCheck::Ok); // its own name
    EXPECT_EQ(CheckPatternName(list, "Gate,Yard", ""), PatternNameCheck::Comma);
    EXPECT_EQ(CheckPatternName(list, std::string(51, 'a'), ""), PatternNameCheck::TooLong);
    EXPECT_EQ(CheckPatternName(list, std::string(50, 'a'), ""), PatternNameCheck::Ok);
}

TEST(PatternList, CompactsAndNumbersFromOne)
{
    // A single slot with iID -1 stands for an empty list. RedimPattern leaves it alone, and the
    // first AddPattern fills that slot instead of appending, numbering it 1.
    PatternVector list(1);
    list[0].iID = -1;
    RedimPattern(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].iID, -1);
    // PatternChannels cuts the seven channels to the split of 6 and keeps the -1 entry, so the
    // stored text is "5,-1,7,8,9,10".
    AddPattern(list, "alice", "Gate", 6, PatternChannels(std::vector<int32_t> { 5, -1, 7, 8, 9, 10, 11 }, 6));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].iID, 1);
    EXPECT_EQ(list[0].sCHSequence, "5,-1,7,8,9,10");
    AddPattern(list, "alice", "Yard", 4, "1,2,3,4");
    AddPattern(list, "alice", "Door", 4, "1,2,3,4");
    // Clearing a name marks the pattern for removal. RedimPattern drops it and renumbers the rest,
    // so "Door" moves from index 2 to index 1 and gets iID 2.
    list[1].sName.clear();
    RedimPattern(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].sName, "Door");
    EXPECT_EQ(list[1].iID, 2);
    // With every name cleared, one blank slot is left rather than an empty vector, and
    // NamedPatternCount reports 0.
    list[0].sName.clear();
    list[1].sName.clear();
    RedimPattern(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].sName.empty());
    EXPECT_EQ(NamedPatternCount(list), 0);
}

TEST(PatternFixups, NameLists)
{
    // A delete removes the name, and a rename replaces every occurrence of it. When a list drops
    // to a single name, tooShort is set and the whole list is emptied. An empty entry such as the
    // one in "A,,B" is dropped even when nothing matched, and changed then stays false.
    EXPECT_EQ(FixNameList("A,B,C", "B", "").list, "A,C");
    EXPECT_EQ(FixNameList("A,B,A", "A", "Z").list, "Z,B,Z");
    const ListFix two = FixNameList("A,B", "A", "");
    EXPECT_TRUE(two.changed);
    EXPECT_TRUE(two.tooShort);
    EXPECT_EQ(two.list, "");
    const ListFix none = FixNameList("A,,B", "Q", "");
    EXPECT_FALSE(none.changed);
    EXPECT_EQ(none.list, "A,B");
}

TEST(PatternFixups, PositionsFollowTheRenumbering)
{
    // Position lists are 1-based and are mapped from the before list to the after list. Deleting B
    // (2) from "1,2,3" drops 2 and moves 3 down to 2, giving "1,2". Deleting A turns "2,3" into
    // "1,2".
    const PatternVector before = Named({ "A", "B", "C" });
    PatternVector afterB = before;
    afterB[1].sName.clear();
    RedimPattern(afterB);
    EXPECT_EQ(FixPositionList("1,2,3", PatternChange::Deleted, 2, before, afterB).list, "1,2");
    PatternVector afterA = before;
    afterA[0].sName.clear();
    RedimPattern(afterA);
    EXPECT_EQ(FixPositionList("2,3", PatternChange::Deleted, 1, before, afterA).list, "1,2");
    PatternVector five = Named({ "A", "B", "C", "D", "E" });
    PatternVector afterE = five;
    afterE[4].sName.clear();
    RedimPattern(afterE);
    // Deleting 5 from "2,5" leaves only "2". One position is too short, so the list is emptied.
    const ListFix left = FixPositionList("2,5", PatternChange::Deleted, 5, five, afterE);
    EXPECT_TRUE(left.tooShort);
    EXPECT_EQ(left.list, "");
    // A rename changes no number.
    PatternVector renamed = before;
    renamed[1].sName = "B2";
    EXPECT_EQ(FixPositionList("1,2,3", PatternChange::Renamed, 2, before, renamed).list, "1,2,3");
    // Stored garbage and numbers out of range never index the list.
    EXPECT_EQ(FixPositionList("1,x,3,99,-4", PatternChange::Deleted, 2, before, afterB).list, "1,2,99,-4");
}

TEST(PatternFixups, FullScreenModeChangeSavesTheDefaultStartAndReloads)
{
    // PatternReferenceStore is a set of callbacks through which CheckPatternStatus reads, saves
    // and reloads references; here they point at the local rows and start record. Deleting C (3)
    // turns window 0's "1,3" into "1", which is too short and so is emptied. Window 1's "1,2" is
    // unchanged and is not reloaded. Entry 3 of iFullScreenStartSEQ becomes 0, and the start
    // record is saved once.
    const PatternVector before = Named({ "A", "B", "C" });
    PatternVector after = before;
    after[2].sName.clear();
    RedimPattern(after);
    Module_DB_Access::DefaultStartRecord start;
    start.iFullScreenStartSEQ = { 3, 0 };
    std::vector<Module_DB_Access::FullscreenSEQInfo> rows(2);
    rows[0].FullscreenID = 0;
    rows[0].PatternList = "1,3";
    rows[1].FullscreenID = 1;
    rows[1].PatternList = "1,2";
    int startSaves = 0;
    std::vector<int> reloaded;
    PatternReferenceStore store;
    store.fullscreenCount = 2;
    // The window number indexes rows directly; fullscreenCount of 2 keeps it within the vector's
    // size.
    store.readFullscreen = [&](int w) { return rows[static_cast<size_t>(w)]; };
    store.saveFullscreen = [&](const Module_DB_Access::FullscreenSEQInfo& r) {
        rows[static_cast<size_t>(r.FullscreenID)] = r;
    };
    store.defaultStart = [&]() -> Module_DB_Access::DefaultStartRecord& { return start; };
    store.saveDefaultStart = [&] { ++startSaves; };
    store.reloadFullscreen = [&](int w) { reloaded.push_back(w); };
    CheckPatternStatus(PatternChange::Deleted, 3, "C", "", before, after, store);
    EXPECT_EQ(rows[0].PatternList, "");
    EXPECT_EQ(rows[1].PatternList, "1,2");
    EXPECT_EQ(start.iFullScreenStartSEQ, (std::vector<int16_t> { 0, 0 }));
    EXPECT_EQ(startSaves, 1);
    EXPECT_EQ(reloaded, (std::vector<int> { 0 }));
}

namespace {

class PatternRoundTrip : public viewtest::ViewFixture { };

} // namespace

// A round trip through stored data. A list is stored, then a default start that names patterns
// (sStartPatternName, sSEQPatternList) and a fullscreen row that gives positions. The rename and
// the delete each follow the same order: copy the list, edit it, RedimPattern, SaveMyPattern, then
// CheckPatternStatus with DatabasePatternReferences so the stored references are rewritten.
TEST_F(PatternRoundTrip, AddApplyRenameDeleteRewritesReferences)
{
    using namespace Module_DB_Access;
    // Loads the user's list into PatternList() before adding to it.
    GetMyPattern(0, "alice");
    GetDefaultStart(2);
    auto& list = PatternList();
    for (const char* n : { "Gate", "Yard", "Door" })
        AddPattern(list, "alice", n, 4, "0,1,2,-1");
    SaveMyPattern(0, "alice");
    auto& start = DefaultStartInfo();
    start.sStartPatternName = "Yard";
    start.sSEQPatternList = "Gate,Yard";
    start.iSEQMode = 2;
    SaveDefaultStart();
    FullScreenList().resize(2);
    FullscreenSEQInfo fs;
    fs.ID = 1;
    fs.UserName = "alice";
    fs.FullscreenID = 0;
    fs.PatternList = "1,2,3";
    SaveFullscreenSEQByPattern(0, "alice", fs);

    // Apply reads back what was stored.
    GetMyPattern(0, "alice");
    ASSERT_EQ(NamedPatternCount(PatternList()), 3);
    EXPECT_EQ(PatternList()[2].sName, "Door");
    EXPECT_EQ(PatternList()[2].sCHSequence, "0,1,2,-1");

    // Rename "Yard" to "Lane".
    PatternVector before = PatternList();
    PatternList()[1].sName = "Lane";
    RedimPattern(PatternList());
    SaveMyPattern(0, "alice");
    CheckPatternStatus(
        PatternChange::Renamed, 2, "Yard", "Lane", before, PatternList(), DatabasePatternReferences(1, {}));
    GetDefaultStart(2);
    EXPECT_EQ(DefaultStartInfo().sStartPatternName, "Lane");
    EXPECT_EQ(DefaultStartInfo().sSEQPatternList, "Gate,Lane");

    // Delete "Gate": the default start's sequence falls to SEQ ALL, positions move down.
    before = PatternList();
    const std::string name = PatternList()[0].sName;
    // The stored row is deleted by name, and the in-memory entry is removed by clearing its name
    // and compacting before the list is saved.
    DelMyPattern("alice", name);
    PatternList()[0].sName.clear();
    RedimPattern(PatternList());
    SaveMyPattern(0, "alice");
    CheckPatternStatus(
        PatternChange::Deleted, 1, name, "", before, PatternList(), DatabasePatternReferences(1, {}));

    GetMyPattern(0, "alice");
    ASSERT_EQ(PatternList().size(), 2u);
    EXPECT_EQ(PatternList()[0].sName, "Lane");
    EXPECT_EQ(PatternList()[0].iID, 1);
    GetDefaultStart(2);
    EXPECT_EQ(DefaultStartInfo().sSEQPatternList, "");
    EXPECT_EQ(DefaultStartInfo().iSEQMode, 0);
    EXPECT_EQ(DefaultStartInfo().sStartPatternName, "Lane");
    FullscreenSEQInfo back;
    GetMyFullscreenSEQByPattern(0, "alice", 0, back);
    EXPECT_EQ(back.PatternList, "1,2");
}

TEST(PatternEditing, CreateRenameDeleteAndTheNewEditorBlocksDelete)
{
    PatternVector list(1);
    list[0].iID = -1;
    // The editor holds a mode, a list index (-1 for a new pattern) and the name being edited.
    PatternEditor add { PatternEditor::Mode::New, -1, "" };
    // An empty name keeps the editor open instead of refusing it. A comma is refused, and the
    // verdict is carried in check.
    EXPECT_EQ(CommitPatternName(list, add, "", "alice", 4, "0,1,2,3").kind, PatternCommit::Kind::KeepOpen);
    const PatternCommit comma = CommitPatternName(list, add, "a,b", "alice", 4, "0,1,2,3");
    EXPECT_EQ(comma.kind, PatternCommit::Kind::Refused);
    EXPECT_EQ(comma.check, PatternNameCheck::Comma);
    EXPECT_EQ(CommitPatternName(list, add, "Yard", "alice", 4, "0,1,2,3").kind, PatternCommit::Kind::Created);
    EXPECT_EQ(CommitPatternName(list, add, "Gate", "alice", 9, "5").kind, PatternCommit::Kind::Created);
    ASSERT_EQ(list.size(), 2u);
    // "Yard" filled the blank slot, so it has iID 1.
    EXPECT_EQ(list[0].iID, 1); // the first saved pattern is number 1
    // The grid rows are sorted by name, and listIndex points back into the list. "Gate" sits at
    // index 1 but is shown first.
    const auto rows = PatternGridRows(list);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Gate"); // sorted by name
    EXPECT_EQ(rows[0].listIndex, 1);
    EXPECT_EQ(CommitPatternName(list, add, "Gate", "alice", 4, "").kind, PatternCommit::Kind::Refused);

    // A delete while a new pattern is being named is ignored.
    EXPECT_FALSE(DeletePatternAt(list, add, 0).deleted);
    EXPECT_EQ(list.size(), 2u);

    // A rename editor holds the index and the current name. Committing that same name is accepted
    // as Renamed.
    PatternEditor rename { PatternEditor::Mode::Rename, 0, "Yard" };
    const PatternCommit renamed = CommitPatternName(list, rename, "Yard", "alice", 0, "");
    EXPECT_EQ(renamed.kind, PatternCommit::Kind::Renamed); // its own name is accepted
    // A real rename returns the old iID, the old name and a copy of the list from before the
    // change, which are the inputs CheckPatternStatus needs.
    const PatternCommit lane = CommitPatternName(list, rename, "Lane", "alice", 0, "");
    EXPECT_EQ(lane.oldId, 1);
    EXPECT_EQ(lane.oldName, "Yard");
    EXPECT_EQ(lane.before[0].sName, "Yard");
    EXPECT_EQ(list[0].sName, "Lane");

    // A default editor allows the delete. The list is compacted, and "Gate" is renumbered to 1.
    const PatternDelete del = DeletePatternAt(list, {}, 0);
    ASSERT_TRUE(del.deleted);
    EXPECT_EQ(del.name, "Lane");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].sName, "Gate");
    EXPECT_EQ(list[0].iID, 1);
}
