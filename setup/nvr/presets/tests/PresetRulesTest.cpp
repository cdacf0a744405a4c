// The preset page's rules: names, OK's checks, stores that land whole or not at all, the
// speed bar.
#include "setup/nvr/presets/PresetRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace setup::nvr::presets;

// Allowed names run from empty up to 15 ASCII letters or digits. Sixteen characters, a space, a
// comma, a double quote, an ampersand or a non-ASCII letter each fail.
TEST(PresetRules, NameRule)
{
    struct Case {
        std::string name;
        bool ok;
    };
    for (const Case& c : std::vector<Case> { { "", true }, { "Dock", true }, { "abcXYZ0189", true },
             { "ABCDEFGHIJKLMNO", true }, { "ABCDEFGHIJKLMNOP", false }, { "Gate 1", false },
             { "a,b", false }, { "a\"b", false }, { "a&b", false }, { "Tür", false } })
        EXPECT_EQ(PresetNameAllowed(c.name), c.ok) << c.name;
}

// The new text is kept when it passes the name rule. Otherwise the previous text comes back. The
// 17-character paste therefore returns "", and clearing the field is always kept.
TEST(PresetRules, PastedTextThatBreaksTheRuleIsUndone)
{
    EXPECT_EQ(PresetNameAfterEdit("Doc", "Dock"), "Dock");
    EXPECT_EQ(PresetNameAfterEdit("Dock", "Dock,<x>"), "Dock");
    EXPECT_EQ(PresetNameAfterEdit("", "0123456789abcdefg"), "");
    EXPECT_EQ(PresetNameAfterEdit("Dock", ""), "");
}

// The slot argument is 1-based, so 0 and 9 give 499. An empty name gives 698. A name held by
// another slot gives 500: "Door" sits at index 4, which is slot 5. Slot 3 (index 2) may keep its
// own "Gate". The duplicate check is case-sensitive.
TEST(PresetRules, StoreChecks)
{
    KDTPresetInfo p;
    p.sSub_CH_PresetName[2] = "Gate";
    p.sSub_CH_PresetName[4] = "Door";
    EXPECT_EQ(PresetStoreCheck(p, 0, "Dock"), 499);
    EXPECT_EQ(PresetStoreCheck(p, 9, "Dock"), 499);
    EXPECT_EQ(PresetStoreCheck(p, 3, ""), 698);
    EXPECT_EQ(PresetStoreCheck(p, 3, "Door"), 500);
    EXPECT_EQ(PresetStoreCheck(p, 3, "Gate"), 0); // its own name
    EXPECT_EQ(PresetStoreCheck(p, 3, "door"), 0); // letter case counts
}

// TentativeStore trims the name and fills index 3 with channel 3, the pan value and the absolute
// flag. FinishStore with false returns index 3 exactly as it was in before, including sync mark 1.
// With true it returns the tentative slot with the mark cleared and the given image name.
TEST(PresetRules, FailedStoreKeepsTheSlotAsItWas)
{
    KDTPresetInfo before;
    before.iSub_CH_PresetNo[3] = 4;
    before.sSub_CH_PresetName[3] = "Old";
    before.sSub_CH_PresetImage[3] = "imgPreset_0_2_4_1.jpg";
    before.iPresetSyncMark[3] = 1;
    const KDTPresetInfo tentative = TentativeStore(before, 4, " Dock ", 3, true, { "10", "20", "1", "0" });
    EXPECT_EQ(tentative.sSub_CH_PresetName[3], "Dock");
    EXPECT_EQ(tentative.iPresetCH[3], 3);
    EXPECT_EQ(tentative.sPresetPan[3], "10");
    EXPECT_TRUE(tentative.bPresetPTZABS[3]);

    const KDTPresetInfo failed = FinishStore(before, tentative, 4, "Dock", "imgPreset_0_2_4_1.jpg", false);
    EXPECT_EQ(failed.sSub_CH_PresetName[3], "Old");
    EXPECT_EQ(failed.iPresetCH[3], 0);
    EXPECT_EQ(failed.sPresetPan[3], "");
    EXPECT_EQ(failed.iPresetSyncMark[3], 1);

    const KDTPresetInfo stored = FinishStore(before, tentative, 4, "Dock", "imgPreset_0_2_4_1.jpg", true);
    EXPECT_EQ(stored.sSub_CH_PresetName[3], "Dock");
    EXPECT_EQ(stored.sPresetPan[3], "10");
    EXPECT_EQ(stored.iPresetSyncMark[3], 0);
    EXPECT_EQ(stored.sSub_CH_PresetImage[3], "imgPreset_0_2_4_1.jpg");
}

// With an empty position list the pan becomes "0". Index 1 (preset 2) lands at index 1 of the list
// record, and the XML built for channel 4 carries the name.
TEST(PresetRules, ListRecordCarriesTheRunTimeFields)
{
    KDTPresetInfo p;
    p = TentativeStore(p, 2, "Gate", 5, false, {});
    const Module_XML::PresetInfo r = ToListRecord(p);
    EXPECT_EQ(r.iPresetID[1], 2);
    EXPECT_EQ(r.sSub_CH_Preset[1], "Gate");
    EXPECT_EQ(r.iPresetCH[1], 5);
    EXPECT_EQ(r.sPresetPan[1], "0");
    Module_XML::PresetTable table;
    table[4] = r;
    EXPECT_NE(Module_XML::Set_PresetList_XML(table, 4).find("Gate"), std::string::npos);
}

// The item text is the number given, followed by the name at number minus 1. iSub_CH_PresetNo does
// not change it. Unlike the sync rows, an unnamed slot still shows the colon, as in "8:".
TEST(PresetRules, NamesAndItems)
{
    EXPECT_EQ(PresetImagePrefix(0, 5, 2), "imgPreset_0_5_2");
    KDTPresetInfo p;
    p.sSub_CH_PresetName[1] = "Door";
    EXPECT_EQ(SlotItemText(p, 2), "2:Door");
    p.iSub_CH_PresetNo[1] = 2;
    EXPECT_EQ(SlotItemText(p, 2), "2:Door");
    EXPECT_EQ(SlotItemText(p, 8), "8:");
}

// An empty range gives a visible bar from 1 to 10. An equal pair such as "3,3" hides the bar and
// sets the value to 1. In both shown ranges the value is half of the maximum: 10 gives 5, and 7
// gives 3.5.
TEST(PresetRules, SpeedBar)
{
    SpeedBar empty = SpeedBarFromRange("");
    EXPECT_EQ(empty.min, 1);
    EXPECT_EQ(empty.max, 10);
    EXPECT_EQ(empty.value, 5);
    EXPECT_TRUE(empty.shown);
    SpeedBar one = SpeedBarFromRange("3,3");
    EXPECT_FALSE(one.shown);
    EXPECT_EQ(one.value, 1);
    SpeedBar range = SpeedBarFromRange("1,7");
    EXPECT_EQ(range.max, 7);
    EXPECT_EQ(range.value, 3.5);
    // The right edge gives Max, never Max + 1; the left edge never goes below Min.
    EXPECT_EQ(SpeedFromClick(100, 100, range), 7);
    EXPECT_EQ(SpeedFromClick(99, 100, range), 7);
    EXPECT_EQ(SpeedFromClick(0, 100, range), 1);
    SpeedBar high = SpeedBarFromRange("4,8");
    // The clicked position is scaled from the bar's own minimum, so the left edge of "4,8" gives
    // 4, not 1. A zero width leaves the value unchanged.
    EXPECT_EQ(SpeedFromClick(0, 100, high), 4);
    EXPECT_EQ(SpeedFromClick(50, 0, high), high.value);
    // Halves round to the even neighbour in both shown cases: 2.5 becomes 2 and 3.5 becomes 4.
    EXPECT_EQ(PadSpeed(2.5), 2);
    EXPECT_EQ(PadSpeed(3.5), 4);
    // Whole speeds print without a decimal point.
    EXPECT_EQ(SpeedText(5), "5");
    EXPECT_EQ(SpeedText(2.5), "2.5");
}

} // namespace
