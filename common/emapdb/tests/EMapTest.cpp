/*
 * Runs the e-map loaders against the fixture database. The global lists are cleared before each
 * test, so results from one test cannot leak into the next. Each test seeds or drops tables with
 * SQL through c() and then inspects the global lists.
 */
#include "common/emapdb/EMap.h"
#include "common/db/tests/DbFixture.h"

namespace {

using namespace Module_DB_Access;

class EMap : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        dbtest::DbFixture::SetUp();
        ResetEMapGlobals();
    }
    // Shortcut to the fixture's connection, used to seed and drop tables.
    const platform::db::Connection& c() const { return *DBConnection(); }
};

TEST_F(EMap, EmptyGroupTableGivesTheHomeMap)
{
    ASSERT_TRUE(GetEMapGroup());
    ASSERT_EQ(EMapGroupList().size(), 1u);
    EXPECT_EQ(EMapGroupList()[0].sName, "MainMap");
    EXPECT_EQ(EMapGroupList()[0].iMap_Type, 0);
    EXPECT_EQ(EMapGroupList()[0].sMap_Path, "");
    // The edit list equals the group list here only because both hold the home map. With real
    // rows, the edit list holds defaults.
    EXPECT_EQ(EMapGroupEditList(), EMapGroupList());
}

TEST_F(EMap, GroupsOrderedByKindThenNumber)
{
    c().execute(
        "INSERT INTO EMapGroup VALUES (2, 1, 'NVR1', 'MainMap', 0.1, 0.2, 0, 0, 0.3, 0.4, 2, 'nvr.jpg')");
    c().execute(
        "INSERT INTO EMapGroup VALUES (1, 1, 'Hall', 'MainMap', 0.5, 0.5, 0.6, 0.6, 0.7, 0.7, 1, NULL)");
    // The rows are inserted out of order, so the ORDER BY must give (0,0) MainMap, (1,0) Yard,
    // (1,1) Hall, (2,1) NVR1.
    c().execute("INSERT INTO EMapGroup VALUES (0, 0, 'MainMap', '', 0, 0, 0, 0, 0, 0, 0, 'site.png')");
    c().execute("INSERT INTO EMapGroup VALUES (1, 0, 'Yard', 'MainMap', NULL, 0.5, 0, 0, 0, 0, 0, '')");
    ASSERT_TRUE(GetEMapGroup());
    const auto& l = EMapGroupList();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0].sName, "MainMap");
    EXPECT_EQ(l[1].sName, "Yard");
    EXPECT_EQ(l[1].dMapX, 0); // Null: logged, left at 0
    EXPECT_EQ(l[2].sName, "Hall");
    EXPECT_EQ(l[2].sMap_Path, ""); // no value
    EXPECT_EQ(l[2].dSMapY, 0.6);
    EXPECT_EQ(l[3].iInfo_Position, 2);
    EXPECT_EQ(l[3].dInfoY, 0.4);
    EXPECT_EQ(EMapGroupEditList().size(), 4u);
    // The edit list is sized to four entries but left unfilled.
    EXPECT_EQ(EMapGroupEditList()[3].sName, "");
}

TEST_F(EMap, IconsLandInTheirSlotsAndBadRowsAreSkipped)
{
    c().execute("INSERT INTO EMapIcon VALUES (3, 10, 'Hall', 0.25, 0.75, 0.3, 0.8, 1)");
    c().execute("INSERT INTO EMapIcon VALUES (3, 10, 'Yard', 0.5, 0.5, 0.5, 0.5, 2)"); // the later row wins
    // Each pair lies just outside one bound: recorder 0 or 17, channel 0 or 65.
    for (auto [kdt, ch] : std::vector<std::pair<int, int>> { { 0, 1 }, { 17, 1 }, { 1, 0 }, { 1, 65 } })
        c().execute("INSERT INTO EMapIcon VALUES (?, ?, 'Bad', 0, 0, 0, 0, 0)", { kdt, ch });
    ASSERT_TRUE(GetEMapIconEx());
    const auto& slot = EMapIconList()[2].iconSlots[9];
    EXPECT_EQ(slot.sParent, "Yard");
    EXPECT_EQ(slot.iInfo_Position, 2);
    for (const auto& kdt : EMapIconList())
        for (const auto& s : kdt.iconSlots)
            EXPECT_NE(s.sParent, "Bad");
    // A slot that no row reaches keeps its empty default.
    EXPECT_EQ(EMapIconList()[0].iconSlots[0].sParent, "");
}

TEST_F(EMap, MissingTablesGiveFalseAndKeepTheLists)
{
    // The preloaded two-entry list must survive the failed load unchanged.
    EMapGroupList().assign(2, EMapGroupInfo {});
    c().execute("DROP TABLE EMapGroup");
    c().execute("DROP TABLE EMapIcon");
    EXPECT_FALSE(GetEMapGroup());
    EXPECT_FALSE(GetEMapIconEx());
    EXPECT_EQ(EMapGroupList().size(), 2u);
}

} // namespace
