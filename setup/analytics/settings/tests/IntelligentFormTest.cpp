/*
 * Tests the recorder-choice side of IntelligentForm: which recorders can be chosen, how
 * ChooseRecorder copies the working tables into the form, and the free-id rule. It also covers the
 * 16-id and 32-camera-event limits of ChannelChoiceClick and CaptureDrawing's commit of a control
 * drawing. Last, it checks how PrepareOk derives custom events, trigger states and action-list
 * entries for two device families. Edits stay in the form's Tmp copies.
 */
#include "setup/analytics/settings/IntelligentForm.h"

#include <gtest/gtest.h>

#include <memory>

namespace setup::analytics {
namespace {

namespace db = Module_DB_Access;

// Working copies with slots 0, 2 and 5 configured (5 of the family without analytics).
struct Working {
    db::KDTArray recorders {};
    std::array<IntelligentSettingInfo, db::kMaxKDT> settings {};
    std::array<Module_XML::KDTMDData, db::kMaxKDT> eventData {};
    Working()
    {
        for (int s : { 0, 2, 5 }) {
            auto& k = recorders[std::size_t(s)];
            k.sKDT_IP = "10.0.0." + std::to_string(s + 1);
            k.iKDT_Maxchannel = 16;
            for (int c = 0; c < 16; ++c)
                k.sSub_CH_IP[std::size_t(c)] = "10.1.0." + std::to_string(c + 1);
        }
        // Slot 5 is configured but left out of the analytics choice.
        recorders[5].sKDT_DeviceType = std::string(kNoAnalyticsDeviceType);
        settings[2].bMotionEnable[1] = true;
        // Channel 1 of slot 2 starts with motion on and its custom event set, for the copies and
        // PrepareOk to carry.
        eventData[2].iCustomEvent[1] = 1;
    }
    WorkingCopies view() const { return { recorders, settings, eventData }; }
};

class IntelligentFormTest : public ::testing::Test {
protected:
    std::unique_ptr<Working> w = std::make_unique<Working>();
    IntelligentFormState state;
};

TEST_F(IntelligentFormTest, TheChoiceListsConfiguredRecordersWithAnalyticsAndCopiesThem)
{
    EXPECT_EQ(AnalyticsRecorders(w->recorders), (std::vector<int16_t> { 0, 2 }));
    ChooseRecorder(state, 2, w->view());
    ASSERT_EQ(state.server, 2);
    EXPECT_TRUE(state.TmpIntelligentSetting.bMotionEnable[1]);
    EXPECT_EQ(state.TmpKDTMDData.iCustomEvent[1], 1);
    // Changes on the copies stay there until OK.
    state.TmpKDT.bSub_CH_Cam_MD_Enabled[0] = true;
    EXPECT_FALSE(w->recorders[2].bSub_CH_Cam_MD_Enabled[0]);
    ChooseRecorder(state, 0, w->view());
    // Choosing again copies the working tables afresh and drops the unsaved edit.
    ChooseRecorder(state, 2, w->view());
    EXPECT_FALSE(state.TmpKDT.bSub_CH_Cam_MD_Enabled[0]);
}

TEST_F(IntelligentFormTest, OkWithAnEmptyChoiceActsAsCancel)
{
    EXPECT_EQ(DecideOk(state), OkAction::Cancel);
    ChooseRecorder(state, 0, w->view());
    EXPECT_EQ(DecideOk(state), OkAction::Apply);
}

TEST_F(IntelligentFormTest, TheFreeIdIsTheLowestUnusedOverAllRecorders)
{
    w->recorders[0].lSub_CH_IntelligentID[0] = 1;
    w->recorders[0].lSub_CH_IntelligentID[1] = 2;
    w->recorders[2].lSub_CH_IntelligentID[3] = 4;
    ChooseRecorder(state, 2, w->view());
    // Ids 1, 2 and 4 are in use, so 3 is the lowest free.
    EXPECT_EQ(GetFreeIntelligentID(w->recorders, 2, state.TmpKDT), 3);
    // Slot 2 counts through the form's copy, not the working table.
    state.TmpKDT.lSub_CH_IntelligentID[3] = -1;
    // The copy's -1 frees id 4, but 3 is still the lowest.
    EXPECT_EQ(GetFreeIntelligentID(w->recorders, 2, state.TmpKDT), 3);
    state.TmpKDT.lSub_CH_IntelligentID[4] = 3;
    // Now 1, 2 and 3 are in use, and 4, freed in the copy, comes next.
    EXPECT_EQ(GetFreeIntelligentID(w->recorders, 2, state.TmpKDT), 4);
}

TEST_F(IntelligentFormTest, SixteenIdsAndThirtyTwoCameraEventsAreTheLimits)
{
    for (int c = 0; c < 16; ++c) {
        w->recorders[0].lSub_CH_IntelligentID[std::size_t(c)] = c + 1;
        w->recorders[0].bSub_CH_Cam_MD_Enabled[std::size_t(c)] = true;
        w->recorders[5].bSub_CH_Cam_MD_Enabled[std::size_t(c)] = true;
    }
    ChooseRecorder(state, 2, w->view());
    // Recorder 0 holds all 16 ids and channel 7 of the copy holds none, so turning motion on in
    // column 3 is refused.
    auto c = ChannelChoiceClick(state, w->recorders, 3, 7);
    EXPECT_EQ(c.refusedText, kTextTooManyAnalytics);
    EXPECT_FALSE(c.changed);
    EXPECT_FALSE(state.TmpIntelligentSetting.bMotionEnable[7]);
    // The refusal still marks the recorder and the channel.
    EXPECT_TRUE(state.TmpKDT.bModified);
    EXPECT_TRUE(state.TmpIntelligentSetting.bChanged[7]);

    // Column 7 is the camera event. Recorders 0 and 5 have 16 each, so this would be the 33rd.
    c = ChannelChoiceClick(state, w->recorders, 7, 7);
    EXPECT_EQ(c.refusedText, kTextTooManyCameraEvents);
    EXPECT_FALSE(state.TmpKDT.bSub_CH_Cam_MD_Enabled[7]);

    // One event fewer elsewhere and the camera event goes on; switching off always works.
    w->recorders[5].bSub_CH_Cam_MD_Enabled[0] = false;
    // Now 31 elsewhere plus this one makes 32, which is the limit.
    EXPECT_TRUE(ChannelChoiceClick(state, w->recorders, 7, 7).changed);
    EXPECT_TRUE(state.TmpKDT.bSub_CH_Cam_MD_Enabled[7]);
    EXPECT_TRUE(ChannelChoiceClick(state, w->recorders, 7, 7).changed);
    EXPECT_FALSE(state.TmpKDT.bSub_CH_Cam_MD_Enabled[7]);

    // A channel that holds an id passes the id limit.
    state.TmpKDT.lSub_CH_IntelligentID[9] = 16;
    // Recorder 0 now holds 15 ids and channel 9 holds id 16, so 16 are in use and channel 9 needs
    // no new one.
    w->recorders[0].lSub_CH_IntelligentID[15] = 0;
    EXPECT_TRUE(ChannelChoiceClick(state, w->recorders, 5, 9).changed);
    EXPECT_TRUE(state.TmpIntelligentSetting.bObjectLossEnable[9]);
}

TEST_F(IntelligentFormTest, TheLastModeOffGivesTheIdBackAndColumnsBelowThreeDoNothing)
{
    ChooseRecorder(state, 2, w->view());
    // Column 2 neither changes nor marks anything, unlike the refusals above.
    EXPECT_FALSE(ChannelChoiceClick(state, w->recorders, 2, 4).changed);
    EXPECT_FALSE(state.TmpKDT.bModified);

    ASSERT_TRUE(ChannelChoiceClick(state, w->recorders, 3, 4).changed);
    ASSERT_TRUE(ChannelChoiceClick(state, w->recorders, 6, 4).changed);
    EXPECT_EQ(state.TmpKDT.lSub_CH_IntelligentID[4], 1);
    EXPECT_TRUE(state.TmpKDT.bEventSet[4]);
    EXPECT_TRUE(ChoiceBoxChecked(state, 6, 4));
    ChannelChoiceClick(state, w->recorders, 3, 4);
    // Mode 6 is still on, so channel 4 keeps id 1.
    EXPECT_EQ(state.TmpKDT.lSub_CH_IntelligentID[4], 1);
    ChannelChoiceClick(state, w->recorders, 6, 4);
    // Switching off the last mode gives the id back as -1 and clears bEventSet.
    EXPECT_EQ(state.TmpKDT.lSub_CH_IntelligentID[4], -1);
    EXPECT_FALSE(state.TmpKDT.bEventSet[4]);
}

TEST_F(IntelligentFormTest, ADrawingSwitchesItsModeOnAndMarksTheChannel)
{
    ChooseRecorder(state, 2, w->view());
    state.page = 1;
    // Page 1, channel 1 of slot 2 owns rows numbered (3, 2).
    state.channel = 1;
    state.TmpOBLossROI.resize(1);
    // The lone free row is for the capture to reuse. The motion row belongs to another channel and
    // only shows that every array gets compacted.
    state.TmpOBLossROI[0].iServerNo = state.TmpOBLossROI[0].iChannelNo = -1;
    state.TmpMDROI.resize(1);
    state.TmpMDROI[0].iServerNo = 1;
    state.TmpMDROI[0].iChannelNo = 1;
    state.iDrawKind = AnalyticsDrawKind::ObjectLoss;

    ReportedDrawing d;
    d.rectangleNumbers = "1400,4000,2800,6000";
    // Before a picture nothing is stored.
    EXPECT_FALSE(CaptureDrawing(state, d).committed);
    EXPECT_FALSE(state.TmpIntelligentSetting.bChanged[1]);
    EXPECT_EQ(state.TmpOBLossROI[0].iServerNo, -1);

    d.picture = PictureSize { 704, 480 };
    ASSERT_TRUE(CaptureDrawing(state, d).committed);
    EXPECT_TRUE(state.TmpIntelligentSetting.bObjectLossEnable[1]);
    EXPECT_TRUE(state.TmpIntelligentSetting.bChanged[1]);
    ASSERT_EQ(state.TmpOBLossROI.size(), 1u);
    const auto& r = state.TmpOBLossROI[0];
    EXPECT_EQ(r.iServerNo, 3);
    EXPECT_EQ(r.iChannelNo, 2);
    // At 704 x 480 the factors are 14 and 20: 1400 / 14 = 100, 4000 / 20 = 200, 2800 / 14 = 200,
    // 6000 / 20 = 300.
    EXPECT_EQ(r.lLeftTopX, 100);
    EXPECT_EQ(r.lLeftTopY, 200);
    EXPECT_EQ(r.lRightBottomX, 200);
    EXPECT_EQ(r.lRightBottomY, 300);
    // The id and the event marker are not the capture's business; every array was compacted.
    EXPECT_EQ(state.TmpKDT.lSub_CH_IntelligentID[1], 0);
    EXPECT_TRUE(state.TmpMDROI[0].bChanged);

    // An empty drawing never switches the mode off; threat commits nothing.
    d.rectangleNumbers.clear();
    // An empty rectangle list still commits and frees the channel's rows.
    EXPECT_TRUE(CaptureDrawing(state, d).committed);
    EXPECT_TRUE(state.TmpIntelligentSetting.bObjectLossEnable[1]);
    state.iDrawKind = AnalyticsDrawKind::Threat;
    EXPECT_FALSE(CaptureDrawing(state, d).committed);
}

TEST_F(IntelligentFormTest, OkOnACgiRecorderSetsEveryAddressedChannelsCustomEventFromItsModes)
{
    w->recorders[2].sKDT_DeviceType = "KDT";
    w->settings[2].bTripwireEnable[5] = true;
    w->eventData[2].iCustomEvent = {}; // what a poll leaves
    w->eventData[2].iTriggerState[3] = 1;
    // bAnswered marks the trigger states as read, so no read is needed before OK.
    w->eventData[2].bAnswered = true;
    ChooseRecorder(state, 2, w->view());
    state.TmpIntelligentSetting.bObjectLossEnable[3] = true;
    state.TmpKDT.bSub_CH_Cam_MD_Enabled[3] = true;
    state.TmpKDT.sSub_CH_IP[9].clear(); // no address: not compared, not sent
    state.TmpIntelligentSetting.bMotionEnable[9] = true;

    EXPECT_FALSE(OkNeedsTriggerRead(state, w->recorders[2]));
    // PrepareOk compares the form with the working record and settings passed in, and rewrites
    // TmpKDTMDData.
    const auto plan = PrepareOk(state, w->recorders[2], w->settings[2]);
    EXPECT_TRUE(plan.analyticsChanged);
    EXPECT_TRUE(plan.cameraEventChanged);
    const auto& d = state.TmpKDTMDData;
    // The custom event is 1 for each addressed channel with some mode on.
    EXPECT_EQ(d.iCustomEvent[3], 1);
    EXPECT_EQ(d.iCustomEvent[1], 1); // motion, unchanged, still on
    EXPECT_EQ(d.iCustomEvent[5], 1); // tripwire, unchanged, still on
    EXPECT_EQ(d.iCustomEvent[4], 0);
    EXPECT_EQ(d.iCustomEvent[9], 0);
    // Channel 3's camera event going on turns its trigger state from 1 into 3.
    EXPECT_EQ(d.iTriggerState[3], 3);

    // Off again: 3 becomes 1.
    const auto saved = state.TmpKDT;
    state.TmpKDT.bSub_CH_Cam_MD_Enabled[3] = false;
    // Against a record with the camera event on, switching it off counts as a change.
    PrepareOk(state, saved, state.TmpIntelligentSetting);
    EXPECT_EQ(state.TmpKDTMDData.iTriggerState[3], 1);
}

TEST_F(IntelligentFormTest, TriggersNeverReadAreReadBeforeACameraEventPush)
{
    w->recorders[2].sKDT_DeviceType = "KDT";
    ChooseRecorder(state, 2, w->view());
    const auto plan = PrepareOk(state, w->recorders[2], w->settings[2]);
    EXPECT_FALSE(plan.analyticsChanged || plan.cameraEventChanged); // nothing to send
    state.TmpKDT.bSub_CH_Cam_MD_Enabled[0] = true;
    // A camera event is about to be pushed while the trigger states have never been answered.
    EXPECT_TRUE(OkNeedsTriggerRead(state, w->recorders[2]));
    state.TmpKDTMDData.bAnswered = true;
    EXPECT_FALSE(OkNeedsTriggerRead(state, w->recorders[2]));
    // The action-list family reads its list itself before a push.
    state.TmpKDTMDData.bAnswered = false;
    state.TmpKDT.sKDT_DeviceType = std::string(kActionListDeviceType);
    EXPECT_FALSE(OkNeedsTriggerRead(state, w->recorders[2]));
}

TEST_F(IntelligentFormTest, OkOnAnActionListRecorderSwitchesItsEntries)
{
    w->recorders[2].sKDT_DeviceType = std::string(kActionListDeviceType);
    auto& list = w->eventData[2];
    // The list is marked as read, so its entries are there to switch.
    list.lActionListResult = Module_XML::kActionListRead;
    list.CHEventActionList
        = { { 2, Module_XML::kEventCustom, 1, 0, 1 }, { 3, Module_XML::kEventCameraMotion, 1, 0, 0 } };
    ChooseRecorder(state, 2, w->view());
    state.TmpIntelligentSetting.bMotionEnable[1] = false; // channel 2's last mode off
    state.TmpKDT.bSub_CH_Cam_MD_Enabled[2] = true;
    const auto plan = PrepareOk(state, w->recorders[2], w->settings[2]);
    EXPECT_TRUE(plan.analyticsChanged && plan.cameraEventChanged);
    const auto& entries = state.TmpKDTMDData.CHEventActionList;
    ASSERT_EQ(entries.size(), 2u);
    // Channel 2's custom entry goes off with its last mode, and channel 3's camera-motion entry
    // goes on.
    EXPECT_EQ(entries[0].Enable, 0);
    EXPECT_EQ(entries[1].Enable, 1);
    EXPECT_EQ(state.TmpKDTMDData.iTriggerState[2], 2);
    EXPECT_EQ(w->eventData[2].CHEventActionList[0].Enable, 1); // the working record waits for OK
}

} // namespace
} // namespace setup::analytics
