// Taking a recorder's presets into the slots.
#include "setup/nvr/presets/PresetSync.h"

#include <gtest/gtest.h>

namespace {

using namespace setup::nvr::presets;
using Module_DB_Access::KDTPresetInfo;

// Entry k fills slot k. An entry without a colon gives an empty name with sync mark 1. Slots past
// the answer keep their name and number. A row is marked where the name changed, and a marked slot
// stays marked on the next sync even though the names now match.
TEST(PresetSync, CgiAnswerIsPositional)
{
    KDTPresetInfo p;
    p.sSub_CH_PresetName[1] = "Door";
    p.sSub_CH_PresetName[2] = "Yard";
    p.sSub_CH_PresetName[5] = "Kept";
    const auto items = SyncCgiAnswer(p, "1:Gate,2:Door,3");
    EXPECT_EQ(items, (std::vector<std::string> { "1:Gate(*)", "2:Door", "3(*)" }));
    EXPECT_EQ(p.sSub_CH_PresetName[0], "Gate");
    EXPECT_EQ(p.sSub_CH_PresetName[2], "");
    EXPECT_EQ(p.iPresetSyncMark[2], 1);
    EXPECT_EQ(p.iSub_CH_PresetNo[2], 3);
    EXPECT_EQ(p.sSub_CH_PresetName[5], "Kept");
    EXPECT_EQ(p.iSub_CH_PresetNo[5], 0);
    // A marked slot stays marked while the names agree.
    EXPECT_EQ(SyncCgiAnswer(p, "1:Gate")[0], "1:Gate(*)");
}

TEST(PresetSync, CgiErrorsAndLongAnswers)
{
    KDTPresetInfo p;
    p.sSub_CH_PresetName[0] = "Gate";
    // An "ERROR" reply gives no rows and leaves the slots alone.
    EXPECT_TRUE(SyncCgiAnswer(p, "ERROR").empty());
    EXPECT_EQ(p.sSub_CH_PresetName[0], "Gate");
    // More than eight entries are cut to eight. "1:" empties slot 1 and marks it.
    EXPECT_EQ(SyncCgiAnswer(p, "1:Gate,2:a,3:b,4:c,5:d,6:e,7:f,8:g,9:h").size(), 8u);
    EXPECT_EQ(SyncCgiAnswer(p, "1:")[0], "1(*)");
}

// The XML sync writes all eight slots. The first of two ID 4 entries wins, and ID 9 is ignored. A
// slot the reply leaves out loses its name and gets pan "0". Every slot takes channel 3 and its
// own number, k + 1.
TEST(PresetSync, XmlFillsAllEightSlots)
{
    KDTPresetInfo p;
    p.sSub_CH_PresetName[6] = "Gone";
    p.sPresetPan[6] = "7";
    Module_XML::PresetListRec r;
    r.ID = { 4, 2, 4, 0, 9, 0, 0, 0 };
    r.Name[0] = "Dock";
    r.Name[1] = "Door";
    r.Name[2] = "Second";
    r.Name[4] = "Nine";
    r.Pan[0] = "12";
    r.PTZABS[0] = true;
    const auto items = SyncXmlAnswer(p, r, 3);
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0], "1");
    EXPECT_EQ(items[1], "2:Door(*)");
    EXPECT_EQ(items[3], "4:Dock(*)");
    EXPECT_EQ(p.sSub_CH_PresetName[3], "Dock"); // the first of two
    EXPECT_EQ(p.sPresetPan[3], "12");
    EXPECT_TRUE(p.bPresetPTZABS[3]);
    EXPECT_EQ(p.sSub_CH_PresetName[6], "");
    EXPECT_EQ(p.sPresetPan[6], "0");
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(p.iPresetCH[k], 3);
        EXPECT_EQ(p.iSub_CH_PresetNo[k], k + 1);
    }
}

} // namespace
