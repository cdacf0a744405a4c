/*
 * Checks the node builder that turns map and camera rows into an indexed tree. It covers channel
 * codes, how each map finds its parent by name or by an "S" recorder number, how cameras find
 * their map, and the alert walk up the tree. Each test builds nodes with BuildNodes from test rows
 * and reads the parent and group indices that come out, where -1 means shown nowhere.
 */
#include "viewer/emap/EMapNodes.h"
#include "viewer/emap/tests/EMapTestRows.h"

#include <gtest/gtest.h>

namespace viewer::emap {
namespace {

using test::Cam;
using test::Map;

TEST(EMapNodes, ChannelCodes)
{
    // The code is (recorder - 1) * 64 + (channel - 1): recorder 3, channel 10 gives 2 * 64 + 9 =
    // 137, and 16, 64 gives the top value 1023.
    EXPECT_EQ(ChannelCode(1, 1), 0);
    EXPECT_EQ(ChannelCode(2, 1), 64);
    EXPECT_EQ(ChannelCode(3, 10), 137);
    EXPECT_EQ(ChannelCode(16, 64), 1023);
}

TEST(EMapNodes, ParentsByNameAndRecorderNumber)
{
    const auto n = BuildNodes(
        {
            Map(0, 0, "MainMap", ""),
            Map(1, 1, "Hall", "MainMap"),
            Map(1, 2, "Early", "Late"), // its parent sorts after it: shown nowhere
            Map(1, 3, "ByS", "S4"), // maps of kind 1 never find a recorder read later
            Map(2, 2, "NVR2", "MainMap"),
            Map(2, 4, "NVR4", "MainMap"),
            Map(3, 1, "Cams", "S2"),
            Map(3, 2, "Orphan", "S9"), // no recorder 9: under the top map
            Map(3, 3, "Lower", "s2"), // lower-case: a name, and no map has it
            Map(3, 4, "Late", "Hall"),
        },
        {});
    ASSERT_EQ(n.groups.size(), 10u);
    EXPECT_EQ(n.groups[0].iParentIndex, 0);
    // The top map's name is kept with one space on each side.
    EXPECT_EQ(n.groups[0].sName, " MainMap ");
    EXPECT_EQ(n.groups[1].iParentIndex, 0);
    EXPECT_EQ(n.groups[2].iParentIndex, -1);
    EXPECT_EQ(n.groups[3].iParentIndex, 0);
    // "S2" names the map of kind 2 and number 2, which sits at index 4.
    EXPECT_EQ(n.groups[6].iParentIndex, 4);
    EXPECT_EQ(n.groups[7].iParentIndex, 0);
    EXPECT_EQ(n.groups[8].iParentIndex, -1);
    // Late's parent Hall was read earlier, so Late resolves even though Early could not reach
    // Late.
    EXPECT_EQ(n.groups[9].iParentIndex, 1);
}

TEST(EMapNodes, SelfParentHangsNowhere)
{
    const auto n
        = BuildNodes({ Map(0, 0, "MainMap", ""), Map(1, 1, "Loop", "Loop"), Map(2, 3, "R3", "S3") }, {});
    // A name, or an "S" number, that points back at the map itself leaves it with no parent.
    EXPECT_EQ(n.groups[1].iParentIndex, -1);
    EXPECT_EQ(n.groups[2].iParentIndex, -1);
}

TEST(EMapNodes, CamerasFindTheirMapByNameOnly)
{
    const auto n = BuildNodes({ Map(0, 0, "MainMap", ""), Map(2, 1, "NVR1", "MainMap") },
        { Cam(1, 1, "NVR1"), Cam(3, 10, "S1"), Cam(2, 2, "MainMap") });
    EXPECT_EQ(n.cameras[0].iGroupIndex, 1);
    // A camera's "S1" is not looked up as a recorder, so it stays on no map while still getting
    // its code 137.
    EXPECT_EQ(n.cameras[1].iGroupIndex, -1);
    EXPECT_EQ(n.cameras[1].iChannelCode, 137);
    EXPECT_EQ(n.cameras[2].iGroupIndex, 0);
    EXPECT_EQ(CountCameras(n, 1), 1);
    EXPECT_EQ(CountChildMaps(n, 0), 1);
    EXPECT_EQ(MapOfChannel(n, 0), 1);
    EXPECT_EQ(MapOfChannel(n, ChannelCode(2, 2)), 0); // on the top map
}

TEST(EMapNodes, AlertWalkFindsCamerasTwoLevelsDownAndEndsOnLoops)
{
    auto n = BuildNodes({ Map(0, 0, "MainMap", ""), Map(1, 1, "A", "MainMap"), Map(1, 2, "B", "A"),
                            Map(1, 3, "C", "MainMap") },
        { Cam(1, 1, "B") });
    EXPECT_FALSE(AlertBelow(n, 1));
    n.cameras[0].bAlert = true;
    // AlertBelow is true for a map when an alerted camera sits on it or on any map below it, so
    // the top map, A and B ring while C does not; an index of -1 answers false.
    EXPECT_TRUE(AlertBelow(n, 0));
    EXPECT_TRUE(AlertBelow(n, 1));
    EXPECT_TRUE(AlertBelow(n, 2));
    EXPECT_FALSE(AlertBelow(n, 3));
    EXPECT_FALSE(AlertBelow(n, -1));
    // A loop of parents made by hand still ends.
    n.groups[1].iParentIndex = 2;
    n.cameras[0].bAlert = false;
    EXPECT_FALSE(AlertBelow(n, 1));
}

} // namespace
} // namespace viewer::emap
