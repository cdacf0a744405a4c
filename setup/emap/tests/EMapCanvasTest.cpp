/*
 * Tests the canvas painter and the element drag helpers on the seeded working copies. The
 * CanvasPaint fixture builds the tree from the seed and paints one map with one key marked, using
 * a fixed label size. It then checks the places, pictures and order of the scene's elements. The
 * drag tests press, move and release an element, then check the fractions stored in the rows and
 * the apply flag.
 */
#include "setup/emap/EMapCanvas.h"
#include "setup/emap/EMapDrag.h"
#include "setup/emap/tests/EMapSeed.h"

#include <clocale>

#include <algorithm>

#include <gtest/gtest.h>

namespace setup::emap {
namespace {

using test::Row;
using test::Seed;

// Every label measures 900 by 225 whatever its caption, so label places in these tests follow from
// icon places alone.
SizeF label225(const std::string&)
{
    return { 900, 225 };
}

class CanvasPaint : public ::testing::Test {
protected:
    Scene paint(std::string_view map, std::string_view marked)
    {
        // The tree is rebuilt on each paint, so seed changes made inside a test are picked up.
        tree = BuildTree(seed.groups, seed.icons, seed.kdt, "MainMap");
        return PaintMap(seed.working(), tree, map, marked, label225);
    }
    // The expected numbers in these tests use a map area of 9615 by 7005.
    static bool onCanvas(const RectF& r)
    {
        return r.left >= 0 && r.top >= 0 && r.right() <= Canvas::Map.width
            && r.bottom() <= Canvas::Map.height;
    }
    Seed seed;
    Tree tree;
};

// The centre is 0.5 × 9615 = 4807.5, so the 480-wide icon's left is 4807.5 − 240 = 4567.5. The
// label's top is 3262.5 + 480 = 3742.5, directly under the icon, and the label is centred at
// 4807.5 − 450.
TEST_F(CanvasPaint, AStoredPointCentresTheIconWithItsLabelBelow)
{
    seed.icons[3].iconSlots[0].dMapX = 0.5;
    seed.icons[3].iconSlots[0].dMapY = 0.5;
    // S4 is recorder map 4. Marking C_4_1 makes slot 0 of server index 3 the active element, and
    // the tag carries that server index 3.
    const Scene sc = paint("S4", "C_4_1");
    ASSERT_FALSE(sc.elements.empty());
    const auto& e = sc.elements.back();
    EXPECT_TRUE(e.active) << "the marked channel is drawn last, active";
    EXPECT_EQ(e.index, 0);
    EXPECT_EQ(e.tag, 3);
    EXPECT_EQ(e.iconPicture, Picture::Camera);
    EXPECT_EQ(e.infoPicture, Picture::InfoBox);
    EXPECT_DOUBLE_EQ(e.icon.left, 4567.5);
    EXPECT_DOUBLE_EQ(e.icon.top, 3262.5);
    EXPECT_DOUBLE_EQ(e.label.top, 3742.5);
    EXPECT_DOUBLE_EQ(e.label.left, 4807.5 - 450);
    EXPECT_EQ(e.caption, "1:Cam4-1");
    // The recorder's camera group comes first, grey, from the grid.
    EXPECT_TRUE(sc.elements[0].cameraGroup);
    EXPECT_EQ(sc.elements[0].iconPicture, Picture::CameraGroupGrey);
    EXPECT_EQ(sc.elements[0].icon, (RectF { 200, 200, 480, 480 }));
    EXPECT_FALSE(sc.elements[0].infoVisible);
    // mapRow 4 is Lobby's index in the working groups. The small map's rectangle ends at 7830 +
    // 1785 = 9615 and 5505 + 1500 = 7005, the bottom-right corner of the map.
    EXPECT_EQ(sc.mapRow, 4);
    EXPECT_TRUE(sc.smallVisible);
    EXPECT_EQ(sc.small, (RectF { 7830, 5505, 1785, 1500 }));
}

// The grid fills column by column, nine places per column, 705 apart starting at 200. Index 9
// starts the second column, 1700 further right. Index 54 would fall in the seventh column at 200 +
// 6 × 1700 = 10400, so it is pulled back to 9615 − 480.
TEST_F(CanvasPaint, GridPlacesStayOnTheCanvasForSixtyFourUnplacedChannels)
{
    // Recorder 5 gets 64 channels, and every slot is hung on Yard, so all 64 are members of map
    // S5.
    seed.addRecorder(5, "Yard", 64, 64);
    for (auto& slot : seed.icons[4].iconSlots)
        slot.sParent = "Yard";
    const Scene sc = paint("S5", "");
    ASSERT_EQ(sc.elements.size(), 64u);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(sc.elements[k].icon.top, 200 + 705 * k);
    EXPECT_EQ(sc.elements[9].icon, (RectF { 1900, 200, 480, 480 }));
    for (const auto& e : sc.elements) {
        EXPECT_TRUE(onCanvas(e.icon)) << e.caption << " at " << e.icon.left << "," << e.icon.top;
        EXPECT_TRUE(onCanvas(e.label)) << e.caption;
    }
    EXPECT_EQ(sc.elements[54].icon.left, 9615 - 480) << "the seventh column is pulled onto the canvas";
}

TEST_F(CanvasPaint, StoredPlacesOutsideTheMapAreDrawnClampedAndKeptAsStored)
{
    // The clamp acts on the icon's centre, not on the whole icon. The centre stops at 9615 and at
    // 0, leaving half of the icon outside the map, and the row's stored 1.7 is not rewritten by
    // painting.
    seed.groups[5].dMapX = 1.7;
    seed.groups[5].dMapY = -0.2;
    const Scene sc = paint("MainMap", "");
    // For map elements the tag is the row's index in the working groups.
    const auto it = std::ranges::find(sc.elements, 5, &CanvasElement::tag);
    ASSERT_NE(it, sc.elements.end());
    EXPECT_DOUBLE_EQ(it->icon.left, 9615 - 240);
    EXPECT_DOUBLE_EQ(it->icon.top, -240);
    EXPECT_DOUBLE_EQ(seed.groups[5].dMapX, 1.7);
}

// The new group takes row 7 while sharing the number 4 with recorder map Lobby. The key's letter
// decides which of them is active: G4 gives tag 7 and S4 gives tag 4.
TEST_F(CanvasPaint, TheMarkedKeyDecidesTheKindOfTheActiveMember)
{
    // Group 4 and recorder map 4 both hang on the main map.
    seed.groups.push_back(Row(1, 4, "Hall", "MainMap"));
    seed.groups[4].sParent = "MainMap";
    Scene sc = paint("MainMap", "G4");
    std::vector<int> active;
    for (const auto& e : sc.elements)
        if (e.active)
            active.push_back(e.tag);
    EXPECT_EQ(active, std::vector<int> { 7 });
    EXPECT_EQ(sc.elements.back().iconPicture, Picture::Group);
    EXPECT_EQ(sc.mapRow, 0);
    EXPECT_FALSE(sc.smallVisible);

    sc = paint("MainMap", "S4");
    ASSERT_TRUE(sc.elements.back().active);
    EXPECT_EQ(sc.elements.back().tag, 4);
    EXPECT_EQ(sc.elements.back().iconPicture, Picture::Recorder);
    EXPECT_EQ(std::ranges::count_if(sc.elements, &CanvasElement::active), 1);
}

TEST_F(CanvasPaint, GroupAndCameraGroupMapsShowTheirMembersAndParentMap)
{
    seed.groups[0].sMap_Path = "/maps/main.png";
    seed.groups[4].sMap_Path = "/maps/lobby.png";
    seed.groups[6].sMap_Path = "/maps/door.png";
    // On group G2 the small map shows the parent main map's picture, and Lobby is the only member.
    // Its caption reads number:name.
    Scene sc = paint("G2", "S4");
    EXPECT_EQ(sc.smallPath, "/maps/main.png");
    ASSERT_EQ(sc.elements.size(), 1u);
    EXPECT_TRUE(sc.elements[0].active);
    EXPECT_EQ(sc.elements[0].caption, "4:Lobby");

    // T6 is camera group Door under S4. Its small map is Lobby's picture, and its only member is
    // slot 2, the channel hung on Door.
    sc = paint("T6", "C_4_3");
    EXPECT_EQ(sc.mapPath, "/maps/door.png");
    EXPECT_EQ(sc.smallPath, "/maps/lobby.png");
    ASSERT_EQ(sc.elements.size(), 1u);
    EXPECT_EQ(sc.elements[0].index, 2);
    EXPECT_TRUE(sc.elements[0].active);
    EXPECT_TRUE(sc.elements[0].infoVisible);
}

// The icon sits at the bottom-right corner. A label past the left edge moves to 60, one past the
// right edge moves to 9615 − 900 − 60, and one past the bottom moves up to top 7005 − 480 − 120.
TEST_F(CanvasPaint, LabelsAreKeptInsideTheMap)
{
    const RectF icon { 9135, 6525, 480, 480 };
    EXPECT_EQ(KeepLabelInside({ -10, 100, 900, 225 }, icon).left, 60);
    EXPECT_EQ(KeepLabelInside({ 9000, 100, 900, 225 }, icon).left, 9615 - 900 - 60);
    EXPECT_EQ(KeepLabelInside({ 100, 7005, 900, 225 }, icon).top, 7005 - 480 - 120);
}

// In the German locale a comma is the decimal separator, and the stored fractions must come out
// the same regardless.
TEST(EMapDrag, EdgesStoreTheirFractionsWhateverTheLocale)
{
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    Seed seed;
    bool apply = false;
    const RectF icon { 3000, 3000, 480, 480 };
    // Pressing at 3100,3100 on the icon at 3000,3000 keeps a grab offset of 100,100. The far-off
    // move is then clamped so the icon stays on the map.
    DragState d = PressElement(icon, { 3100, 3100 });
    // Far past the left and top edges: the icon stops at 0, 0.
    auto pos = MoveElement(d, { -5000, -5000 }, { 480, 480 });
    ASSERT_TRUE(pos);
    EXPECT_EQ(*pos, (PointF { 0, 0 }));
    EXPECT_FALSE(MoveElement(d, { -5000, -5000 }, { 480, 480 })) << "no move without pointer travel";
    // The icon's centre is stored as a fraction rounded to four places: 240 / 9615 gives 0.0250
    // and 240 / 7005 gives 0.0343.
    ASSERT_TRUE(ReleaseElement(
        d, seed.working(), "S4", DragKind::MemberIcon, 3, 1, { pos->x, pos->y, 480, 480 }, apply));
    EXPECT_EQ(seed.icons[3].iconSlots[1].dMapX, 0.0250);
    EXPECT_EQ(seed.icons[3].iconSlots[1].dMapY, 0.0343);
    EXPECT_TRUE(seed.icons[3].bChanged[1]);
    EXPECT_TRUE(apply);
    EXPECT_FALSE(d.moving);

    d = PressElement(icon, { 3100, 3100 });
    pos = MoveElement(d, { 50000, 50000 }, { 480, 480 });
    ASSERT_TRUE(ReleaseElement(
        d, seed.working(), "S4", DragKind::MemberIcon, 3, 1, { pos->x, pos->y, 480, 480 }, apply));
    // At the far corner, (9615 − 240) / 9615 gives 0.9750 and (7005 − 240) / 7005 gives 0.9657.
    EXPECT_EQ(seed.icons[3].iconSlots[1].dMapX, 0.9750);
    EXPECT_EQ(seed.icons[3].iconSlots[1].dMapY, 0.9657);
    std::setlocale(LC_ALL, "C");

    // The small map in its design place, on a group map: the group's own row.
    EXPECT_TRUE(
        ReleaseElement(d, seed.working(), "G2", DragKind::SmallMap, 2, 0, { 7680, 5280, 1785, 1500 }, apply));
    EXPECT_EQ(seed.groups[2].dSMapX, 0.8916);
    EXPECT_EQ(seed.groups[2].dSMapY, 0.8608);
    EXPECT_EQ(Fraction(0.5, 1), 0.5);
}

// Each release below has nothing to store into or an index out of range: a small map on the main
// map, a member icon on a channel key, row 99, and slot 64. Each returns false and leaves the
// groups equal, yet each still sets apply.
TEST(EMapDrag, PairsWithoutFieldsAndBadIndexesStoreNothingButEnableApply)
{
    Seed seed;
    const auto before = seed.groups;
    bool apply = false;
    DragState d;
    EXPECT_FALSE(
        ReleaseElement(d, seed.working(), "MainMap", DragKind::SmallMap, 0, 0, { 0, 0, 10, 10 }, apply));
    EXPECT_FALSE(
        ReleaseElement(d, seed.working(), "C_4_1", DragKind::MemberIcon, 3, 0, { 0, 0, 10, 10 }, apply));
    EXPECT_FALSE(
        ReleaseElement(d, seed.working(), "G1", DragKind::MemberIcon, 99, 0, { 0, 0, 10, 10 }, apply));
    EXPECT_FALSE(
        ReleaseElement(d, seed.working(), "S4", DragKind::MemberInfo, 3, 64, { 0, 0, 10, 10 }, apply));
    EXPECT_EQ(seed.groups, before);
    EXPECT_TRUE(apply);
}

} // namespace
} // namespace setup::emap
