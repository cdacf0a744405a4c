// The preset page's decisions: the lists a recorder gives, and what a channel choice or a
// patrol answer leaves on the page.
#include "viewer/ptz/PresetPanelState.h"

#include <gtest/gtest.h>

namespace {

using namespace viewer::ptz;

TEST(PresetPanelState, ListsHoldRecordersWithAnAddressAndTheirPtzChannels)
{
    Module_DB_Access::KDTArray servers {};
    servers[0].sKDT_IP = "10.0.0.1";
    servers[0].sKDT_Name = "Hall";
    servers[0].iKDT_Maxchannel = 3;
    for (size_t c : { 0u, 1u, 2u, 3u })
        servers[0].sSub_CH_IP[c] = "10.0.1.1";
    servers[0].sSub_CH_IP[1].clear(); // no camera
    servers[0].bSub_CH_PTZ = {};
    for (size_t c : { 1u, 2u, 3u }) // 3 lies past the recorder's channels
        servers[0].bSub_CH_PTZ[c] = true;
    servers[0].sSub_CH_Name[2] = "Dome";
    servers[3].sKDT_IP = "10.0.0.4";
    servers[3].sKDT_Name = "Yard";
    servers[3].iKDT_Maxchannel = 1000; // never past the 64 slots
    EXPECT_EQ(RecorderItems(servers), (std::vector<std::string> { "1:Hall", "4:Yard" }));
    EXPECT_EQ(ChannelItems(servers[0]), (std::vector<std::string> { "3:Dome" }));
    EXPECT_TRUE(ChannelItems(servers[3]).empty());
    EXPECT_TRUE(ChannelItems(servers[5]).empty());
}

TEST(PresetPanelState, AChannelChoiceFillsTheListAndSetsThePatrolButton)
{
    PresetPanelState s;
    s.presets = { "1:Old" };
    s.patrolEnabled = true;
    s = BeginChannelChoice(s, 2, 5);
    EXPECT_TRUE(s.filling);
    EXPECT_TRUE(s.presets.empty());
    EXPECT_EQ(AutoPanChannel(s), 2 * 64 + 5);

    PresetPageState answer;
    answer.presets = { "1:Door", "2:" };
    answer.patrolEnabled = true;
    answer.patrolCaption = kTextStop;
    const auto filled = AfterChannelChoice(s, answer);
    EXPECT_FALSE(filled.filling);
    EXPECT_EQ(filled.presets, answer.presets);
    EXPECT_TRUE(filled.patrolEnabled);
    EXPECT_EQ(filled.patrolCaption, kTextStop);

    answer.presetsEnabled = false; // no right: listed, but neither list nor patrol usable
    const auto refused = AfterChannelChoice(s, answer);
    EXPECT_FALSE(refused.presetsEnabled);
    EXPECT_FALSE(refused.patrolEnabled);
    EXPECT_EQ(refused.presets, answer.presets);

    PresetPageState offline;
    offline.shownText = kTextNotConnected; // stopped early: still filling, nothing else changed
    const auto stopped = AfterChannelChoice(s, offline);
    EXPECT_TRUE(stopped.filling);
    EXPECT_TRUE(stopped.patrolEnabled);
    EXPECT_TRUE(stopped.presets.empty());
}

TEST(PresetPanelState, APatrolAnswerChangesOnlyWhatItNames)
{
    PresetPanelState s;
    s.patrolEnabled = true;
    s.patrolCaption = kTextStop;
    EXPECT_EQ(AfterPatrol(s, {}).patrolCaption, kTextStop); // a failed status request
    PresetPageState stopped;
    stopped.patrolCaption = kTextStart;
    stopped.patrolEnabled = false;
    const auto after = AfterPatrol(s, stopped);
    EXPECT_EQ(after.patrolCaption, kTextStart);
    EXPECT_FALSE(after.patrolEnabled);
}

} // namespace
