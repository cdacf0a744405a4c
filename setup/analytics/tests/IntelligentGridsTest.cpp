/*
 * Checks the analytics channel grids built from a form state. The choice grid's scroll bar follows
 * the number of addressed channels, while its rows follow only the channels it lists. The test
 * also checks the cells of a choice row and the single row that the settings grid builds for the
 * page's channel. Every case starts from recorderWith, which addresses the first channels of a
 * 16-channel recorder.
 */
#include "setup/analytics/IntelligentGrids.h"

#include "setup/analytics/settings/ChannelSettings.h"

#include <gtest/gtest.h>

namespace setup::analytics {
namespace {

namespace db = Module_DB_Access;

// Builds state for server 2 with 16 channels. Only the first `addressed` channels get an IP, a
// channel number c+1 and a name camN; the rest keep their default values.
IntelligentFormState recorderWith(int addressed)
{
    IntelligentFormState s;
    s.server = 2;
    s.TmpKDT.iKDT_Maxchannel = 16;
    for (int c = 0; c < addressed; ++c) {
        s.TmpKDT.sSub_CH_IP[std::size_t(c)] = "10.0.0.1";
        s.TmpKDT.iSub_Channel[std::size_t(c)] = int16_t(c + 1);
        s.TmpKDT.sSub_CH_Name[std::size_t(c)] = "cam" + std::to_string(c + 1);
    }
    return s;
}

TEST(IntelligentGrids, TheChoiceGridCountsEveryAddressedChannelForItsScrollBar)
{
    struct Case {
        int addressed;
        int withAnalytics;
        bool scrollBar;
        std::size_t rows;
    };
    // The cases show that the scroll bar follows addressed channels, while the rows drop channels
    // that have an analytics id. Ten addressed give no bar and 10 rows. Eleven give a bar and 11
    // rows. Eleven with 5 ids keep the bar but leave 6 rows.
    for (const Case c : { Case { 10, 0, false, 10 }, Case { 11, 0, true, 11 }, Case { 11, 5, true, 6 } }) {
        auto s = recorderWith(c.addressed);
        for (int k = 0; k < c.withAnalytics; ++k)
            s.TmpKDT.lSub_CH_IntelligentID[std::size_t(k)] = k + 1;
        const auto m = ChannelChoiceGrid(s, 11655);
        EXPECT_EQ(m.scrollBar, c.scrollBar) << c.addressed;
        EXPECT_EQ(m.rows.size(), c.rows) << c.addressed;
        // With no scroll bar, column 2 is expected to be nearbyint(11655 * 0.55) =
        // nearbyint(6410.25) = 6410 twips. A scroll bar takes 285 twips off the width first.
        const int available = 11655 - (c.scrollBar ? 285 : 0);
        EXPECT_EQ(m.columns[2].widthTwips, int(std::nearbyint(available * 0.55)));
    }
}

TEST(IntelligentGrids, ChoiceRowsShowTheRecorderChannelNameAndFiveBoxes)
{
    auto s = recorderWith(3);
    // Channel index 1 has camera motion set, so only channels 1 and 3 remain. This is why rows[1]
    // is channel 3.
    s.TmpKDT.bSub_CH_Cam_MD_Enabled[1] = true; // not listed
    s.TmpIntelligentSetting.bTripwireEnable[2] = true;
    const auto m = ChannelChoiceGrid(s, 11655);
    ASSERT_EQ(m.rows.size(), 2u);
    EXPECT_EQ(m.columns.size(), 8u);
    EXPECT_EQ(m.columns[0].header, QStringLiteral("NVR"));
    const auto& row = m.rows[1];
    // Indices are shown one higher: server 2 reads "3" and channel index 2 reads "3".
    EXPECT_EQ(row[0].text, QStringLiteral("3"));
    EXPECT_EQ(row[1].text, QStringLiteral("3"));
    EXPECT_EQ(row[2].text, QStringLiteral("cam3"));
    EXPECT_EQ(row[5].picture, grids::Picture::Unticked); // object loss
    EXPECT_EQ(row[6].picture, grids::Picture::Ticked); // tripwire
}

TEST(IntelligentGrids, TheSettingsGridShowsThePageChannelAndItsBoxes)
{
    auto s = recorderWith(4);
    s.channel = 3;
    s.TmpIntelligentSetting.bMaliciousEnable[3] = true;
    s.TmpKDT.bSub_CH_Cam_MD_Enabled[3] = true;
    const auto m = ChannelSettingsGrid(s, 10000);
    ASSERT_EQ(m.rows.size(), 1u);
    EXPECT_EQ(m.columns[6].widthTwips, 2000);
    const auto& row = m.rows[0];
    // Server 2 shows as "3" and page channel 3 shows as "4".
    EXPECT_EQ(row[0].text, QStringLiteral("3"));
    EXPECT_EQ(row[1].text, QStringLiteral("4"));
    // Only malicious and camera motion are set for the channel. Column 3 and the camera column are
    // expected ticked, and column 2 unticked.
    EXPECT_EQ(row[2].picture, grids::Picture::Unticked);
    EXPECT_EQ(row[3].picture, grids::Picture::Ticked);
    EXPECT_EQ(row[kSettingsCameraColumn].picture, grids::Picture::Ticked);
}

} // namespace
} // namespace setup::analytics
