/*
 * Tests the settings-page side of ChannelSettings on a fixture with 16-channel recorders in slots
 * 0 and 3. Its motion and tripwire arrays each hold one free row. Its object-loss array holds two
 * 704 x 480 rows on channel 3 of recorder numbers 1 and 4. SetUp opens slot 3, channel 2, whose
 * owner is (4, 3), so only the second object-loss row belongs to the page. The tests check load
 * texts, the sensitivity tables, grid clicks under the id and camera-event limits, and what
 * WriteBack copies home.
 */
#include "setup/analytics/settings/ChannelSettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace setup::analytics {
namespace {

namespace db = Module_DB_Access;

struct Working {
    db::KDTArray recorders {};
    std::array<IntelligentSettingInfo, db::kMaxKDT> settings {};
    std::array<Module_XML::KDTMDData, db::kMaxKDT> eventData {};
    std::vector<MotionROIInfo> motion { MotionROIInfo {} };
    std::vector<ObjectLossROIInfo> objectLoss;
    std::vector<TripwireLineInfo> tripwire { TripwireLineInfo {} };
    Working()
    {
        for (int s : { 0, 3 }) {
            // Only slots 0 and 3 get an address and 16 addressed channels. Every other slot stays
            // default.
            auto& k = recorders[std::size_t(s)];
            k.sKDT_IP = "10.0.0." + std::to_string(s + 1);
            k.iKDT_Maxchannel = 16;
            for (int c = 0; c < 16; ++c)
                k.sSub_CH_IP[std::size_t(c)] = "10.1.0." + std::to_string(c + 1);
        }
        // A lone free row is the shape CompactRegionRows leaves for an empty array.
        motion[0].iServerNo = motion[0].iChannelNo = -1;
        tripwire[0].iServerNo = tripwire[0].iChannelNo = -1;
        ObjectLossROIInfo mine; // recorder 4, channel 3: (10,20)-(100,200) at 704 x 480
        mine.iServerNo = 4;
        mine.iChannelNo = 3;
        mine.iRegionID = 1;
        mine.lPicWidth = 704;
        mine.lPicHeight = 480;
        mine.lLeftTopX = 10;
        mine.lLeftTopY = 20;
        mine.lRightBottomX = 100;
        mine.lRightBottomY = 200;
        ObjectLossROIInfo other = mine; // another recorder's row
        other.iServerNo = 1;
        objectLoss = { other, mine };
        settings[3].lMotionSensitivity[2] = 80;
        settings[3].lObjectLossSensitivity[2] = 42;
    }
    WorkingCopies view() const { return { recorders, settings, eventData }; }
    RegionArrays regions() { return { motion, objectLoss, tripwire }; }
};

class ChannelSettingsTest : public ::testing::Test {
protected:
    // An ASSERT failing in SetUp stops the test before its body runs.
    void SetUp() override { ASSERT_TRUE(OpenChannel(state, 3, 2, w->view(), w->regions())); }
    std::unique_ptr<Working> w = std::make_unique<Working>();
    IntelligentFormState state;
};

TEST_F(ChannelSettingsTest, OpeningCopiesEveryRegionRowAndLoadsOnlyThePageChannels)
{
    EXPECT_EQ(state.page, 1);
    EXPECT_EQ(state.TmpOBLossROI.size(), 2u);
    ASSERT_EQ(state.TmpMDROI.size(), 1u);
    EXPECT_EQ(state.TmpMDROI[0].iServerNo, -1);
    // The owned row's corners are multiplied by the factors 14 and 20 of its stored size: 10 x 14
    // = 140, 20 x 20 = 400, 100 x 14 = 1400, 200 x 20 = 4000.
    EXPECT_EQ(ModeLoadText(state, AnalyticsTriggerMode::ObjectLoss), "(140,400,1400,4000),");
    EXPECT_EQ(ModeLoadText(state, AnalyticsTriggerMode::Threat), "");
    EXPECT_EQ(ModeLoadText(state, AnalyticsTriggerMode::Tripwire), "");
    EXPECT_FALSE(OpenChannel(state, 16, 0, w->view(), w->regions()));
    EXPECT_FALSE(OpenChannel(state, 0, 64, w->view(), w->regions()));
}

TEST_F(ChannelSettingsTest, ModesAndSensitivitiesFollowTheirTables)
{
    EXPECT_EQ(DrawKindOf(AnalyticsTriggerMode::Motion), AnalyticsDrawKind::Motion);
    EXPECT_EQ(DrawKindOf(AnalyticsTriggerMode::Threat), AnalyticsDrawKind::Threat);
    EXPECT_EQ(DrawKindOf(AnalyticsTriggerMode::ObjectLoss), AnalyticsDrawKind::ObjectLoss);
    EXPECT_EQ(DrawKindOf(AnalyticsTriggerMode::Tripwire), AnalyticsDrawKind::Tripwire);
    // Motion's stored 80 on channel 2 maps to combo index 2.
    EXPECT_EQ(SensitivityIndexOf(state, AnalyticsTriggerMode::Motion), 2);
    EXPECT_EQ(
        SensitivityIndexOf(state, AnalyticsTriggerMode::ObjectLoss), std::nullopt); // 42 keeps the combo
    // Index 0 stores 30 into the tripwire table and marks channel 2 changed.
    StoreSensitivity(state, AnalyticsTriggerMode::Tripwire, 0);
    EXPECT_EQ(state.TmpIntelligentSetting.lTripwireSensitivity[2], 30);
    EXPECT_TRUE(state.TmpIntelligentSetting.bChanged[2]);
    state.TmpIntelligentSetting.bChanged[2] = false;
    StoreSensitivity(state, std::nullopt, 1); // no mode chosen: only the mark
    EXPECT_TRUE(state.TmpIntelligentSetting.bChanged[2]);
    EXPECT_EQ(state.TmpIntelligentSetting.lMotionSensitivity[2], 80);
}

TEST_F(ChannelSettingsTest, SwitchingTheLastModeOffKeepsTheIdAndTheLimitsHold)
{
    const auto click = SettingsGridClick(state, w->recorders, 4); // object loss on
    EXPECT_TRUE(click.changed);
    // No recorder holds an id yet, so the lowest free id, 1, is given.
    EXPECT_EQ(state.TmpKDT.lSub_CH_IntelligentID[2], 1);
    EXPECT_TRUE(state.TmpKDT.bEventSet[2]);
    EXPECT_TRUE(SettingsBoxChecked(state, 4));
    SettingsGridClick(state, w->recorders, 4); // off again
    // On this grid the id stays when the last mode goes off, and only bEventSet is cleared.
    EXPECT_EQ(state.TmpKDT.lSub_CH_IntelligentID[2], 1);
    EXPECT_FALSE(state.TmpKDT.bEventSet[2]);
    // 16 ids in use elsewhere: a channel without an id is refused, one with an id is not.
    for (int c = 0; c < 16; ++c)
        w->recorders[0].lSub_CH_IntelligentID[std::size_t(c)] = c + 1;
    // 0 counts as holding no id, so a 17th id would be needed.
    state.TmpKDT.lSub_CH_IntelligentID[2] = 0;
    EXPECT_EQ(SettingsGridClick(state, w->recorders, 2).refusedText, kTextTooManyAnalytics);
    state.TmpKDT.lSub_CH_IntelligentID[2] = 5;
    EXPECT_TRUE(SettingsGridClick(state, w->recorders, 2).changed);
    // 32 camera events: the 33rd is refused, switching one off never is.
    for (int c = 0; c < 16; ++c) {
        w->recorders[0].bSub_CH_Cam_MD_Enabled[std::size_t(c)] = true;
        state.TmpKDT.bSub_CH_Cam_MD_Enabled[std::size_t(c)] = c != 2;
    }
    state.TmpKDT.bSub_CH_Cam_MD_Enabled[15] = true;
    state.TmpKDT.bSub_CH_Cam_MD_Enabled[14] = true;
    w->recorders[3].bSub_CH_Cam_MD_Enabled = state.TmpKDT.bSub_CH_Cam_MD_Enabled; // not counted: slot S
    // A refusedText of 0 means the click was accepted.
    EXPECT_EQ(SettingsGridClick(state, w->recorders, kSettingsCameraColumn).refusedText, 0);
    EXPECT_TRUE(SettingsBoxChecked(state, kSettingsCameraColumn)); // 15 + 16 + 1 = 32
    state.TmpKDT.bSub_CH_Cam_MD_Enabled[2] = false;
    state.TmpKDT.bSub_CH_Cam_MD_Enabled[0] = true;
    state.TmpKDT.bSub_CH_Cam_MD_Enabled[1] = true;
    // Raising the channel count to 17 brings recorder 0's 17th camera event into the count: 17 +
    // 15 + 1 = 33, over 32.
    w->recorders[0].iKDT_Maxchannel = 17;
    w->recorders[0].bSub_CH_Cam_MD_Enabled[16] = true;
    EXPECT_EQ(
        SettingsGridClick(state, w->recorders, kSettingsCameraColumn).refusedText, kTextTooManyCameraEvents);
    EXPECT_FALSE(SettingsBoxChecked(state, kSettingsCameraColumn));
}

TEST_F(ChannelSettingsTest, AClickOnTheNumberColumnsStillMarksBoth)
{
    const auto click = SettingsGridClick(state, w->recorders, 0);
    EXPECT_FALSE(click.changed);
    EXPECT_TRUE(state.TmpKDT.bModified);
    EXPECT_TRUE(state.TmpIntelligentSetting.bChanged[2]);
}

TEST_F(ChannelSettingsTest, WriteBackReplacesTheRegionArraysOnlyFromTheSettingsPage)
{
    state.TmpKDT.sKDT_Name = "edited";
    state.TmpOBLossROI.clear();
    // Clearing and then compacting leaves the single free row that WriteBack must carry into the
    // working array.
    CompactRegionRows(state.TmpOBLossROI);
    WriteBack(state, { w->recorders, w->settings, w->eventData }, w->regions());
    EXPECT_EQ(w->recorders[3].sKDT_Name, "edited");
    ASSERT_EQ(w->objectLoss.size(), 1u);
    EXPECT_EQ(w->objectLoss[0].iServerNo, -1);

    Working other;
    IntelligentFormState choice;
    // A form filled by ChooseRecorder alone has opened no channel. Its WriteBack copies the
    // recorder but leaves both object-loss rows in place.
    ChooseRecorder(choice, 0, other.view());
    choice.TmpKDT.sKDT_Name = "chosen";
    WriteBack(choice, { other.recorders, other.settings, other.eventData }, other.regions());
    EXPECT_EQ(other.recorders[0].sKDT_Name, "chosen");
    EXPECT_EQ(other.objectLoss.size(), 2u);
}

} // namespace
} // namespace setup::analytics
