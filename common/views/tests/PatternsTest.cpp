/*
 * Checks GetMyPattern, SaveMyPattern and DelMyPattern on the Pattern table. Rows are kept per
 * owner and unnamed entries are never stored. bChanged is cleared only by a save that succeeds. A
 * failed write, or a missing table, leaves both the stored rows and the in-memory list as they
 * were.
 */
#include "common/views/Patterns.h"
#include "common/views/tests/ViewTestSupport.h"

namespace {

using namespace Module_DB_Access;

class Patterns : public viewtest::ViewFixture { };

PatternInfo pattern(const std::string& owner, int16_t id, const std::string& name)
{
    // Split 4, channels "1,2,3,4", marked as changed.
    return { owner, id, 4, "1,2,3,4", name, true };
}

TEST_F(Patterns, RoundTripPerUser)
{
    GetMyPattern(0, "alice");
    ASSERT_EQ(PatternList().size(), 1u);
    // With no rows, the list holds one placeholder with iID -1.
    EXPECT_EQ(PatternList()[0].iID, -1);
    SaveMyPattern(0, "alice"); // the empty entry adds no row
    EXPECT_EQ(count("SELECT count(*) FROM Pattern"), 0);

    PatternList() = { pattern("alice", 1, "Gate"), pattern("alice", 2, ""), pattern("alice", 3, "Yard") };
    // The unnamed entry is skipped, so alice gets two rows and bChanged is cleared.
    SaveMyPattern(0, "alice");
    EXPECT_FALSE(PatternList()[0].bChanged);
    PatternList() = { pattern("bob", 1, "Gate") };
    SaveMyPattern(0, "bob");

    GetMyPattern(0, "alice");
    ASSERT_EQ(PatternList().size(), 2u);
    EXPECT_EQ(PatternList()[0].sName, "Gate");
    EXPECT_EQ(PatternList()[1].sName, "Yard");
    EXPECT_EQ(PatternList()[1].iID, 3);
    EXPECT_EQ(PatternList()[1].sCHSequence, "1,2,3,4");
    EXPECT_FALSE(PatternList()[1].bChanged);
    // A first argument of 1 with no owner reads every owner's patterns: alice's two and bob's one.
    GetMyPattern(1, "");
    EXPECT_EQ(PatternList().size(), 3u);

    // Deleting alice's "Gate" leaves bob's.
    DelMyPattern("alice", "Gate");
    GetMyPattern(0, "alice");
    ASSERT_EQ(PatternList().size(), 1u);
    EXPECT_EQ(PatternList()[0].sName, "Yard");
    GetMyPattern(0, "bob");
    ASSERT_EQ(PatternList().size(), 1u);
    EXPECT_EQ(PatternList()[0].sName, "Gate");
}

TEST_F(Patterns, FailingSaveKeepsTheEarlierRows)
{
    PatternList() = { pattern("alice", 1, "Gate"), pattern("alice", 2, "Yard") };
    SaveMyPattern(0, "alice");
    // A trigger now makes inserts fail. The save is logged, bChanged stays set, and alice's two
    // earlier rows remain.
    failInserts("Pattern");
    PatternList() = { pattern("alice", 1, "New") };
    SaveMyPattern(0, "alice");
    EXPECT_TRUE(PatternList()[0].bChanged); // not saved
    EXPECT_NE(logText().find("Module_DB_Access - SaveMyPattern"), std::string::npos);
    db().execute("DROP TRIGGER fail_Pattern");
    GetMyPattern(0, "alice");
    ASSERT_EQ(PatternList().size(), 2u);
    EXPECT_EQ(PatternList()[1].sName, "Yard");

    // A read-only connection: the same.
    db().execute("PRAGMA query_only = 1");
    PatternList() = { pattern("alice", 1, "New") };
    SaveMyPattern(1, "");
    db().execute("PRAGMA query_only = 0");
    GetMyPattern(0, "alice");
    EXPECT_EQ(PatternList().size(), 2u);
}

TEST_F(Patterns, MissingTableLeavesTheList)
{
    PatternList() = { pattern("alice", 7, "Kept") };
    db().execute("DROP TABLE Pattern");
    GetMyPattern(0, "alice");
    ASSERT_EQ(PatternList().size(), 1u);
    EXPECT_EQ(PatternList()[0].sName, "Kept");
}

} // namespace
