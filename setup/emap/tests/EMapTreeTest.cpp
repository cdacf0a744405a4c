/*
 * Drives the e-map editor's state functions through a fixture that opens the page on a seeded
 * working copy. The tests check the tree of main map, groups, recorder maps, camera groups and
 * channels, and the side panel. They also check the add, modify and remove commands, tree drags
 * and the map tab. gtest builds a new fixture object for each test, so every test gets a fresh
 * Seed and edits to seed.groups and seed.icons never carry over. Most steps press a node first,
 * because the commands act on the state that press leaves behind.
 */
#include "setup/emap/EMapGroups.h"
#include "setup/emap/EMapTabs.h"
#include "setup/emap/EMapTreeDrop.h"
#include "setup/emap/tests/EMapSeed.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace setup::emap {
namespace {

using test::Row;
using test::Seed;

std::string parentOf(const Tree& t, std::string_view key)
{
    const auto* n = FindNode(t, key);
    return n ? n->parentKey : "<none>";
}

class EMapEditor : public ::testing::Test {
protected:
    // Every test starts from the opened page, with the main map chosen and OK and Cancel off.
    void SetUp() override { OpenPage(s, seed.working()); }
    // A left press on the node with this key, the same path a user's click takes.
    void choose(const std::string& key) { PressNode(s, seed.working(), &key, MouseButton::Left); }
    // Looks a map up by name in the working rows; -1 means no row has that name, which the removal
    // test uses to show a row is gone.
    int16_t idOf(std::string_view name) const
    {
        for (const auto& g : seed.groups)
            if (g.sName == name)
                return g.iMap_ID;
        return -1;
    }
    Seed seed;
    EditorState s;
};

TEST_F(EMapEditor, TheTreeHangsEveryNodeUnderItsParentInTypeOrder)
{
    EXPECT_EQ(parentOf(s.tree, "G2"), "MainMap");
    EXPECT_EQ(parentOf(s.tree, "S4"), "G2");
    EXPECT_EQ(parentOf(s.tree, "S5"), "MainMap");
    EXPECT_EQ(parentOf(s.tree, "T6"), "S4");
    EXPECT_EQ(parentOf(s.tree, "C_4_1"), "S4");
    EXPECT_EQ(parentOf(s.tree, "C_4_3"), "T6");
    EXPECT_EQ(parentOf(s.tree, "C_5_1"), "S5");
    EXPECT_FALSE(FindNode(s.tree, "C_4_4")) << "a channel on no map has no node";
    EXPECT_FALSE(FindNode(s.tree, "C_4_5")) << "a channel without an address has no node";
    EXPECT_EQ(FindNode(s.tree, "C_4_1")->picture, Picture::Camera);
    // The opened page chooses and marks the main map, OK and Cancel off.
    EXPECT_EQ(s.selKey, "MainMap");
    // prevKey is the node the map tab returns to; it starts equal to the selection.
    EXPECT_EQ(s.prevKey, "MainMap");
    EXPECT_FALSE(s.applyEnabled);
}

TEST_F(EMapEditor, ParentsAreFoundWhateverTheArrayOrder)
{
    // A group appended after the recorder maps still holds the recorder moved under it; a
    // recorder map naming no group, a camera group of a missing recorder map and a row of an
    // unknown type hang under the main map.
    seed.groups.push_back(Row(1, 9, "West", "MainMap"));
    // Index 5 is the row the test reads as S5, here moved under the appended group, whose Row(1,
    // 9, ...) appears as key G9.
    seed.groups[5].sParent = "West";
    seed.groups.push_back(Row(2, 7, "Gone", "Nowhere"));
    seed.groups.push_back(Row(3, 8, "Lost", "S12"));
    seed.groups.push_back(Row(7, 1, "Odd", "MainMap"));
    // FindNode on G1 below still gives North, so the earlier row keeps the key.
    seed.groups.push_back(Row(1, 1, "Twin", "MainMap")); // a key already used
    const Tree t = BuildTree(seed.groups, seed.icons, seed.kdt, "MainMap");
    EXPECT_EQ(parentOf(t, "S5"), "G9");
    EXPECT_EQ(parentOf(t, "S7"), "MainMap");
    EXPECT_EQ(parentOf(t, "T8"), "MainMap");
    EXPECT_EQ(parentOf(t, "U10"), "MainMap");
    EXPECT_EQ(FindNode(t, "G1")->text, "North");
    // Each node after the first must follow its parent: a parent missing from the tree makes find
    // return end, whose offset t.size() is never below i, so that case fails too.
    for (size_t i = 1; i < t.size(); ++i) {
        const auto at = std::ranges::find(t, t[i].parentKey, &TreeNode::key);
        EXPECT_LT(at - t.begin(), static_cast<long>(i)) << t[i].key << " comes before its parent";
    }
}

TEST_F(EMapEditor, ThePanelShowsTheChosenNode)
{
    choose("G2");
    EXPECT_EQ(s.panel.name, "South");
    EXPECT_EQ(s.panel.nameBox, "South");
    EXPECT_EQ(s.panel.editKind, 1);
    EXPECT_TRUE(s.panel.modify && s.panel.remove && !s.panel.add);
    EXPECT_EQ(s.panel.members, (std::vector<MemberRow> { { MemberType::Recorder, "Lobby" } }));
    // The tree drag flag follows the chosen node: off for a group here, on for a recorder map
    // below.
    EXPECT_FALSE(s.treeDrag);

    choose("S4");
    EXPECT_EQ(s.panel.name, "Lobby");
    EXPECT_EQ(s.panel.editKind, 3);
    EXPECT_TRUE(s.panel.add && !s.panel.modify);
    EXPECT_TRUE(s.treeDrag);
    // Camera groups first, then channels in channel order: the list is not re-sorted.
    EXPECT_EQ(s.panel.members,
        (std::vector<MemberRow> { { MemberType::Group, "Door" }, { MemberType::Channel, "Cam4-1" },
            { MemberType::Channel, "Cam4-2" } }));
    // S4's own id is 4, yet groupId stays 2 from the press on G2.
    EXPECT_EQ(s.groupId, 2) << "kept from the group chosen before";

    choose("C_4_1");
    EXPECT_FALSE(s.panel.nameBoxEnabled);
    EXPECT_TRUE(s.panel.members.empty());
    const std::string right = "T6";
    // A right press chooses T6 as well and lists its one channel, while leaving tree dragging off.
    PressNode(s, seed.working(), &right, MouseButton::Right);
    EXPECT_EQ(s.panel.members, (std::vector<MemberRow> { { MemberType::Channel, "Cam4-3" } }));
    EXPECT_FALSE(s.treeDrag);
    // A null key is a press on empty tree space.
    PressNode(s, seed.working(), nullptr, MouseButton::Left);
    EXPECT_EQ(s.selKey, "T6") << "empty space changes nothing";
}

TEST_F(EMapEditor, AddRefusesRepeatedEmptyAndHomeMapNames)
{
    // Names compare case-sensitively: "West" and "north" pass, while a second "West", the group
    // "North" and the home map's name are repeats.
    EXPECT_EQ(AddMap(s, seed.working(), "West", "/app").message, 0);
    EXPECT_EQ(AddMap(s, seed.working(), "West", "/app").message, Text::NameRepeat);
    EXPECT_EQ(AddMap(s, seed.working(), "North", "/app").message, Text::NameRepeat);
    EXPECT_EQ(AddMap(s, seed.working(), "MainMap", "/app").message, Text::NameRepeat);
    EXPECT_EQ(AddMap(s, seed.working(), "", "/app").message, Text::NameEmpty);
    EXPECT_EQ(AddMap(s, seed.working(), "north", "/app").message, 0);
    // Groups stay before the recorder maps, numbered 1..5; camera groups take their index.
    EXPECT_EQ(seed.groups[4].sName, "West");
    // West takes index 4 and id 4, pushing the recorder maps down; after "north" as well, Door
    // moves from 6 to 8.
    EXPECT_EQ(seed.groups[4].iMap_ID, 4);
    // The picture path is built from the base directory passed in, "/app" here.
    EXPECT_EQ(seed.groups[4].sMap_Path, "/app/MAP/map1.jpg");
    EXPECT_EQ(idOf("north"), 5);
    EXPECT_EQ(idOf("Door"), 8);
    EXPECT_EQ(parentOf(s.tree, "G4"), "MainMap");
    EXPECT_TRUE(s.applyEnabled);
    EXPECT_EQ(s.selKey, "MainMap");

    // A camera group on a recorder map: names of recorder maps and camera groups are taken.
    choose("S4");
    // Under a recorder map, recorder map and camera group names collide, but the group name
    // "North" does not.
    EXPECT_EQ(AddMap(s, seed.working(), "Yard", "/app").message, Text::NameRepeat);
    EXPECT_EQ(AddMap(s, seed.working(), "North", "/app").message, 0);
    EXPECT_EQ(seed.groups.back().sParent, "S4");
    // The new camera group is appended, so its id equals its index, size minus one.
    EXPECT_EQ(seed.groups.back().iMap_ID, static_cast<int16_t>(seed.groups.size() - 1));
    EXPECT_EQ(s.selKey, "S4");
}

TEST_F(EMapEditor, RemovingTheSecondOfThreeGroupsCompactsAndRehomesInPlace)
{
    choose("G2");
    // Removing South (id 2) renumbers East from 3 to 2 and moves its recorder map Lobby up from
    // index 4 to 3.
    ASSERT_TRUE(RemoveMap(s, seed.working()).changed);
    EXPECT_EQ(idOf("North"), 1);
    EXPECT_EQ(idOf("East"), 2);
    EXPECT_EQ(idOf("South"), -1);
    const auto& lobby = seed.groups[3];
    ASSERT_EQ(lobby.sName, "Lobby");
    EXPECT_EQ(lobby.sParent, "MainMap");
    // The rehomed recorder map keeps its map and info offsets, unlike a tree drop onto the main
    // map.
    EXPECT_DOUBLE_EQ(lobby.dMapX, 0.3);
    EXPECT_DOUBLE_EQ(lobby.dInfoY, 0.7);
    EXPECT_EQ(parentOf(s.tree, "S4"), "MainMap");
    EXPECT_EQ(s.selKey, "MainMap");
    // Every row is flagged changed once renumbering has touched them.
    EXPECT_TRUE(std::ranges::all_of(seed.groups, &EMapGroupInfo::bChanged));
}

TEST_F(EMapEditor, RemoveAndModifyAfterTheMapTabUseTheRowNotTheMovedSelection)
{
    choose("G2");
    OpenMapTab(s, seed.groups); // the selection moves to the main map
    BackToTreeTab(s);
    ASSERT_EQ(s.selKey, "MainMap");
    // ModifyMap renames row 2, South, though the selection is now the main map, and renames the
    // parent of South's recorder map with it.
    ASSERT_TRUE(ModifyMap(s, seed.working(), "Sud").changed);
    EXPECT_EQ(seed.groups[2].sName, "Sud");
    EXPECT_EQ(seed.groups[4].sParent, "Sud");
    EXPECT_EQ(seed.groups[5].sParent, "MainMap") << "the main map's recorder maps stay";

    choose("G2");
    OpenMapTab(s, seed.groups);
    BackToTreeTab(s);
    // The removal likewise acts on South, not on the main map the selection now shows.
    ASSERT_TRUE(RemoveMap(s, seed.working()).changed);
    EXPECT_EQ(seed.groups[3].sName, "Lobby");
    EXPECT_EQ(seed.groups[3].sParent, "MainMap");
    EXPECT_TRUE(FindNode(s.tree, "S4")) << "the recorder map stays in the tree";
}

TEST_F(EMapEditor, CameraGroupsCarryTheirIconsAlong)
{
    choose("T6");
    // The unchanged name gives NoChange, and the recorder map name "Yard" gives a repeat.
    EXPECT_EQ(ModifyMap(s, seed.working(), "Door").message, Text::NoChange);
    EXPECT_EQ(ModifyMap(s, seed.working(), "Yard").message, Text::NameRepeat);
    ASSERT_TRUE(ModifyMap(s, seed.working(), "Gate").changed);
    // Slot 2 of icons[3], the channel the tree shows as C_4_3, follows the rename and is flagged;
    // the selection goes to the parent recorder map S4.
    EXPECT_EQ(seed.icons[3].iconSlots[2].sParent, "Gate");
    EXPECT_TRUE(seed.icons[3].bChanged[2]);
    EXPECT_EQ(s.selKey, "S4");
    EXPECT_EQ(parentOf(s.tree, "C_4_3"), "T6");

    seed.icons[3].iconSlots[2].dMapX = 0.25;
    choose("T6");
    // Removing the camera group hands its channel to the recorder map, keeping the 0.25 offset set
    // just before.
    ASSERT_TRUE(RemoveMap(s, seed.working()).changed);
    EXPECT_EQ(seed.icons[3].iconSlots[2].sParent, "Lobby");
    EXPECT_DOUBLE_EQ(seed.icons[3].iconSlots[2].dMapX, 0.25);
    EXPECT_EQ(parentOf(s.tree, "C_4_3"), "S4");
    EXPECT_EQ(s.selKey, "S4");
}

TEST_F(EMapEditor, TreeDropsMoveRecorderMapsAndOwnChannelsOnly)
{
    choose("S4");
    // From S4, group G1 is a valid drop target and camera group T6 is not.
    EXPECT_EQ(DragPicture(s, "G1"), Picture::Recorder);
    EXPECT_EQ(DragPicture(s, "T6"), Picture::RecorderRefused);
    const std::string north = "G1";
    DropOnNode(s, seed.working(), &north);
    EXPECT_EQ(seed.groups[4].sParent, "North");
    // A drop onto a group clears the map position but keeps the info offsets; the selection then
    // moves to the target.
    EXPECT_EQ(seed.groups[4].dMapX, 0);
    EXPECT_DOUBLE_EQ(seed.groups[4].dInfoX, 0.6) << "info offsets stay on a group drop";
    EXPECT_TRUE(seed.groups[4].bChanged);
    EXPECT_EQ(parentOf(s.tree, "S4"), "G1");
    EXPECT_EQ(parentOf(s.tree, "C_4_1"), "S4");
    EXPECT_EQ(s.selKey, "G1");
    EXPECT_TRUE(s.applyEnabled);

    choose("S4");
    const std::string main = "MainMap";
    DropOnNode(s, seed.working(), &main);
    EXPECT_EQ(seed.groups[4].sParent, "MainMap");
    // A drop onto the main map clears the info offset as well.
    EXPECT_EQ(seed.groups[4].dInfoX, 0);

    // A channel onto another recorder's map changes nothing and chooses the target.
    const auto before = seed.icons;
    choose("C_4_1");
    // C_4_1 may go to camera group T6 under its own recorder map but not to the other recorder map
    // S5.
    EXPECT_EQ(DragPicture(s, "S5"), Picture::CameraRefused);
    EXPECT_EQ(DragPicture(s, "T6"), Picture::Camera);
    const std::string yard = "S5";
    DropOnNode(s, seed.working(), &yard);
    EXPECT_EQ(seed.icons[3].iconSlots, before[3].iconSlots);
    EXPECT_FALSE(seed.icons[3].bChanged[0]);
    EXPECT_EQ(s.selKey, "S5");

    choose("C_4_1");
    const std::string door = "T6";
    DropOnNode(s, seed.working(), &door);
    EXPECT_EQ(seed.icons[3].iconSlots[0].sParent, "Door");
    // After the drop the channel's info position reads 4.
    EXPECT_EQ(seed.icons[3].iconSlots[0].iInfo_Position, 4);
    EXPECT_TRUE(seed.icons[3].bChanged[0]);
    EXPECT_EQ(parentOf(s.tree, "C_4_1"), "T6");
}

TEST_F(EMapEditor, TheMapTabShowsTheMapHoldingTheNodeAndMatchesEntriesByPosition)
{
    // A colon inside a name shows that the map tab finds entries by index rather than by splitting
    // the entry text.
    seed.groups[6].sName = "Door:A";
    seed.icons[3].iconSlots[2].sParent = "Door:A";
    Rebuild(s, seed.working());
    choose("C_4_3");
    OpenMapTab(s, seed.groups);
    EXPECT_EQ(s.prevKey, "C_4_3");
    EXPECT_EQ(s.selKey, "T6");
    // Seven entries, one per row: entry 4 is the recorder map, and entry 6 is the camera group
    // holding C_4_3, which also becomes the tree's selection.
    ASSERT_EQ(s.combo.size(), 7u);
    EXPECT_EQ(s.combo[4].text, "---:4:Lobby");
    EXPECT_EQ(s.combo[6].text, "----:Door:A");
    EXPECT_EQ(s.comboIndex, 6);
    ChooseMap(s, 4);
    EXPECT_EQ(s.selKey, "S4");
    ChooseMap(s, 0);
    // ChooseMap alone moves the selection; AfterMapChoice then refreshes the panel, here turning
    // Add on for the main map.
    AfterMapChoice(s, seed.working());
    EXPECT_EQ(s.selKey, "MainMap");
    EXPECT_TRUE(s.panel.add);
    BackToTreeTab(s);
    // Going back keeps the main map chosen and makes it the new return point.
    EXPECT_EQ(s.selKey, "MainMap");
    EXPECT_EQ(s.prevKey, "MainMap");
}

} // namespace
} // namespace setup::emap
