/*
 * Checks SaveEMapGroup and SaveEMapIcon against GetEMapGroup and GetEMapIconEx, and that a failed
 * map rewrite keeps the previous rows.
 */
#include "setup/configdb/EMapWriter.h"
#include "common/db/Globals.h"
#include "common/emapdb/EMap.h"
#include "setup/configdb/tests/WriterFixture.h"

namespace {

using namespace Module_DB_Access;

class EMapWriter : public configdbtest::WriterFixture { };

// Every field besides type, id, name and parent gets a fixed value, so the round trip compares
// those fields too.
EMapGroupInfo map(int16_t type, int16_t id, std::string name, std::string parent)
{
    EMapGroupInfo g;
    g.iMap_Type = type;
    g.iMap_ID = id;
    g.sName = std::move(name);
    g.sParent = std::move(parent);
    g.dMapX = 0.2621;
    g.dInfoY = 0.5;
    g.iInfo_Position = 4;
    g.sMap_Path = "/opt/station/MAP/map1.jpg";
    return g;
}

TEST_F(EMapWriter, MapsAndIconsRoundTripAndEveryConfiguredChannelGetsARow)
{
    EMapGroupList()
        = { map(0, 0, kHomeMapName, ""), map(1, 1, "Lobby", kHomeMapName), map(3, 1, "Cams", "S5") };
    EMapGroupList()[0].iInfo_Position = 0;
    auto& kdt = KDTList()[2];
    kdt.sKDT_IP = "10.0.0.3";
    for (int c = 0; c < 8; ++c)
        kdt.sSub_CH_IP[c] = "10.0.1." + std::to_string(c + 1);
    auto& icons = EMapIconList()[2].iconSlots;
    icons[1] = { "Lobby", 0.25, 0.75, 0.3, 0.8, 4 };
    icons[20] = { "Lobby", 0.5, 0.5, 0.5, 0.5, 4 }; // no address: no row
    ASSERT_TRUE(SaveEMapGroup());
    ASSERT_TRUE(SaveEMapIcon());
    // Slot 2 is stored as recorder 3, and icon slot n as channel n+1. Icon slot 0 was never
    // placed, so its row has no parent and zero coordinates.
    EXPECT_EQ(shell(db(), "SELECT iKDT, iChannel, sParent, dMapX FROM EMapIcon WHERE iChannel <= 2;"),
        "3|1||0.0\n3|2|Lobby|0.25\n");
    // Each of the eight addressed channels gets a row, placed or not.
    EXPECT_EQ(shell(db(), "SELECT COUNT(*) FROM EMapIcon;"), "8\n");
    EXPECT_EQ(shell(db(), "SELECT dMapX FROM EMapGroup WHERE sName = 'Lobby';"), "0.2621\n");

    const auto saved = EMapGroupList();
    const auto savedIcons = EMapIconList()[2].iconSlots;
    ResetEMapGlobals();
    ASSERT_TRUE(GetEMapGroup());
    ASSERT_TRUE(GetEMapIconEx());
    EXPECT_EQ(EMapGroupList(), saved);
    EXPECT_EQ(EMapIconList()[2].iconSlots[1], savedIcons[1]);
    // The unstored icon reloads with no parent.
    EXPECT_TRUE(EMapIconList()[2].iconSlots[20].sParent.empty());
}

TEST_F(EMapWriter, AFailedRewriteKeepsTheMaps)
{
    EMapGroupList() = { map(0, 0, kHomeMapName, ""), map(1, 1, "Lobby", kHomeMapName) };
    ASSERT_TRUE(SaveEMapGroup());
    const auto before = shell(db(), "SELECT * FROM EMapGroup;");
    EMapGroupList().push_back(map(1, 2, "Yard", kHomeMapName));
    int inserts = 0;
    // The third insert, for the new Yard row, fails after the first two were written.
    probeInserts("EMapGroup", [&] { return ++inserts < 3; });
    EXPECT_FALSE(SaveEMapGroup());
    EXPECT_EQ(shell(db(), "SELECT * FROM EMapGroup;"), before);
    EXPECT_EQ(errorRecords("Module_DB_Access - SaveEMapGroup"), 1);
}

} // namespace
