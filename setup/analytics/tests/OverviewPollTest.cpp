// The analytics overview's poll and removal decisions, without widgets or recorders.
#include "setup/analytics/OverviewPoll.h"

#include <gtest/gtest.h>

#include <vector>

namespace setup::analytics {
namespace {

namespace db = Module_DB_Access;
using Clock = OverviewPoll::Clock;

// A loopback recorder entry with the given type and channel count, defaulting to 2.
db::KDTInfo Recorder(const char* type, int channels = 2)
{
    db::KDTInfo k;
    k.sKDT_IP = "127.0.0.1";
    k.sKDT_DeviceType = type;
    k.iKDT_Maxchannel = static_cast<int16_t>(channels);
    return k;
}

// Of the four types, only KDT and KDT856 are counted. Start clears each status record's custom
// events and answered flag, and sets overviewPolled.
TEST(OverviewPoll, OnlyOurFamiliesAreCountedAndAllAreReadInTheFirstTick)
{
    db::KDTArray recorders {};
    recorders[0] = Recorder("KDT");
    recorders[3] = Recorder("OrlaqPro");
    recorders[5] = Recorder("KDT856");
    recorders[9] = Recorder("Other");
    AnalyticsStatus status;
    status.records[0].iCustomEvent[1] = 1;
    status.records[0].bAnswered = true;
    OverviewPoll poll;
    const auto t0 = Clock::now();
    poll.Start(recorders, status, t0);
    EXPECT_TRUE(status.overviewPolled);
    EXPECT_EQ(status.records[0].iCustomEvent[1], 0);
    EXPECT_FALSE(status.records[0].bAnswered);
    EXPECT_EQ(poll.toPoll(), 2);
    std::vector<std::pair<int, RecorderFamily>> read;
    // A tick at the start time itself reads both recorders in slot order: slot 0 as Cgi and slot 5
    // as Xml. It returns true because the poll is finished.
    EXPECT_TRUE(poll.Tick(recorders, t0, [&](int slot, RecorderFamily f) { read.emplace_back(slot, f); }));
    const std::vector<std::pair<int, RecorderFamily>> expected { { 0, RecorderFamily::Cgi },
        { 5, RecorderFamily::Xml } };
    EXPECT_EQ(read, expected);
    EXPECT_EQ(poll.done(), 2);
    EXPECT_FALSE(poll.running());
}

// With no recorder, the first tick returns true and calls the read callback zero times.
TEST(OverviewPoll, NoRecorderEndsAtOnce)
{
    db::KDTArray recorders {};
    AnalyticsStatus status;
    OverviewPoll poll;
    poll.Start(recorders, status, Clock::now());
    int reads = 0;
    EXPECT_TRUE(poll.Tick(recorders, Clock::now(), [&](int, RecorderFamily) { ++reads; }));
    EXPECT_EQ(reads, 0);
}

TEST(OverviewPoll, APlainRecorderKeepsTheOtherChannelsCustomEvents)
{
    // Channel 0 has motion and camera motion, and channel 1 has tripwire. The trigger states start
    // at {3, 2, 2}.
    db::KDTInfo k = Recorder("KDT", 3);
    db::IntelligentSettingInfo s {};
    s.bMotionEnable[0] = true;
    s.bTripwireEnable[1] = true;
    k.bSub_CH_Cam_MD_Enabled[0] = true;
    Module_XML::KDTMDData record;
    record.iTriggerState = { 3, 2, 2 };
    const RemovalPlan plan = PlanRemoval(k, s, 0, 0, record);
    EXPECT_TRUE(plan.clearCustom && plan.clearCamera);
    EXPECT_EQ(record.iCustomEvent[0], 0);
    // Channel 1 still has tripwire, so only channel 0's custom event is cleared.
    EXPECT_EQ(record.iCustomEvent[1], 1);
    EXPECT_EQ(record.iCustomEvent[2], 0);
    // Channel 0's trigger state goes from 3 to 1, and channel 1 keeps 2.
    EXPECT_EQ(record.iTriggerState[0], 1); // both kinds: the recorder's own stays
    EXPECT_EQ(record.iTriggerState[1], 2);

    Module_XML::KDTMDData only;
    only.iTriggerState[1] = 2;
    db::IntelligentSettingInfo none {};
    k.bSub_CH_Cam_MD_Enabled[1] = true;
    // With no analytics on channel 1, only the camera part is planned, and its trigger state 2
    // becomes 0.
    const RemovalPlan camera = PlanRemoval(k, none, 0, 1, only);
    EXPECT_FALSE(camera.clearCustom);
    EXPECT_TRUE(camera.clearCamera);
    EXPECT_EQ(only.iTriggerState[1], 0);
}

TEST(OverviewPoll, AnXmlRecorderSwitchesTheChannelsActions)
{
    db::KDTInfo k = Recorder("KDT856");
    db::IntelligentSettingInfo s {};
    s.bMaliciousEnable[1] = true;
    k.bSub_CH_Cam_MD_Enabled[1] = true;
    Module_XML::KDTMDData record;
    // Marks the action list as read, so the plan edits its entries.
    record.lActionListResult = Module_XML::kActionListRead;
    Module_XML::CHEventAction custom;
    custom.CH = 2;
    custom.Event = Module_XML::kEventCustom;
    custom.Enable = 1;
    Module_XML::CHEventAction motion = custom;
    motion.Event = Module_XML::kEventCameraMotion;
    Module_XML::CHEventAction other = custom;
    other.CH = 1;
    record.CHEventActionList = { custom, motion, other };
    record.iTriggerState[1] = 2;
    // Both channel 2 entries, custom and camera motion, get Enable 0. The channel 1 entry stays 1.
    const RemovalPlan plan = PlanRemoval(k, s, 4, 1, record);
    EXPECT_TRUE(plan.clearCustom && plan.clearCamera);
    EXPECT_EQ(record.CHEventActionList[0].Enable, 0);
    EXPECT_EQ(record.CHEventActionList[1].Enable, 0);
    EXPECT_EQ(record.CHEventActionList[2].Enable, 1);
    EXPECT_EQ(record.iTriggerState[1], 0);

    // Local removal sets the id to -1, clears camera, event and analytics switches, and marks the
    // recorder and the channel as changed.
    RemoveLocally(k, s, 1);
    EXPECT_EQ(k.lSub_CH_IntelligentID[1], -1);
    EXPECT_FALSE(k.bSub_CH_Cam_MD_Enabled[1] || k.bEventSet[1] || AnalyticsEnabled(s, 1));
    EXPECT_TRUE(k.bModified && s.bChanged[1]);
}

} // namespace
} // namespace setup::analytics
