// The XML families' stream lists: first fill, limits, and the refills after a pick.
#include "setup/nvr/profiles/XmlStreamFill.h"

#include <gtest/gtest.h>

namespace {

namespace db = Module_DB_Access;
using namespace setup::nvr::profiles;
using Items = std::vector<std::string>;

struct Fixture {
    db::KDTInfo kdt;
    db::KDTProInfo pro;
    StreamLists lists;
    // Always channel 0.
    XmlChannel channel() const { return { kdt, pro, 0 }; }
    db::KDTProChannelInfo& s() { return pro.CH_Pro_Streams[0]; }
    // One slot: resolution entries with frame-rate and bit-rate limits per entry.
    void slot(int sl, std::string list, std::vector<int16_t> fpsLo, std::vector<int16_t> fpsHi,
        std::vector<int16_t> bpsLo = {}, std::vector<int16_t> bpsHi = {})
    {
        auto& x = s();
        x.sCH_Pro_ResolutionList[static_cast<size_t>(sl)] = std::move(list);
        // Each range is built upper list first, then lower, so fpsLo lands in iLower and fpsHi in
        // iUpper.
        x.FPSRange[static_cast<size_t>(sl)] = { std::move(fpsHi), std::move(fpsLo) };
        x.BPSRange[static_cast<size_t>(sl)] = { std::move(bpsHi), std::move(bpsLo) };
    }
    void show(bool detected = false) { ShowCameraInfo(lists, channel(), detected); }
};

TEST(XmlStreamFill, GetPrimaryValueAndSlots)
{
    EXPECT_EQ(GetPrimaryValue("640x480"), "640x480");
    // Only the part before the first "||" is kept, so "||b" gives an empty text.
    EXPECT_EQ(GetPrimaryValue("a||b||c"), "a");
    EXPECT_EQ(GetPrimaryValue("||b"), "");
    for (const auto& [word, slot] : std::vector<std::pair<std::string, int>> {
             { "jpeg", 0 }, { "mjpeg", 0 }, { "mpeg4", 1 }, { "h264", 2 }, { "MJPEG", 0 }, { "", 0 } })
        EXPECT_EQ(CodecSlot(word), slot) << word;
}

TEST(XmlStreamFill, VideoIdList)
{
    struct Case {
        int16_t count, stored;
        Items items;
        int selected;
        bool enabled;
    };
    // Fewer than two IDs disable the list; a stored 6 out of 4 leaves selected at -1.
    for (const Case& c : std::vector<Case> { { 0, 0, { "1" }, 0, false }, { 1, 1, { "1" }, 0, false },
             { 4, 3, { "1", "2", "3", "4" }, 2, true }, { 4, 6, { "1", "2", "3", "4" }, -1, true } }) {
        Fixture f;
        f.kdt.iSub_CH_VideoIDCount[0] = c.count;
        f.kdt.iSub_CH_VideoID[0] = c.stored;
        f.show();
        EXPECT_EQ(f.lists.videoId.items, c.items);
        EXPECT_EQ(f.lists.videoId.selected, c.selected);
        EXPECT_EQ(f.lists.videoId.enabled, c.enabled);
    }
}

TEST(XmlStreamFill, FormatChoice)
{
    Fixture f;
    f.kdt.sCH_FMTList[0] = "jpeg,h264";
    f.kdt.sSub_CH_VideoFormat[0] = "h264";
    f.slot(2, "1280x720", { 0 }, { 3 });
    f.show();
    EXPECT_EQ(f.lists.format.text(), "h264");
    EXPECT_EQ(f.lists.resolution.items, Items { "1280x720" });

    Fixture g;
    g.kdt.sCH_FMTList[0] = "h264,jpeg";
    g.kdt.sSub_CH_VideoFormat[0] = "mpeg4";
    // The stored "mpeg4" is not offered, so the first format, "h264", is shown.
    g.slot(2, "640x480", { 0 }, { 1 });
    g.show();
    EXPECT_EQ(g.lists.format.text(), "h264");
    EXPECT_EQ(g.lists.resolution.items, Items { "640x480" });

    // Once detected the stored format is not looked at; the shown one stays when offered.
    g.lists.format.select(1);
    g.show(true);
    // The shown "jpeg" is kept; once it leaves the list, the first item is taken.
    EXPECT_EQ(g.lists.format.text(), "jpeg");
    g.kdt.sCH_FMTList[0] = "h264";
    g.show(true);
    EXPECT_EQ(g.lists.format.text(), "h264");
}

TEST(XmlStreamFill, ResolutionEntries)
{
    struct Case {
        std::string list, stored;
        Items items, entries;
        std::string selected;
    };
    // Colon entries are deduplicated by their second field, "||" entries by their primary value,
    // and plain entries not at all.
    for (const Case& c :
        std::vector<Case> { { "1280x720||1280x960,640x480", "1280x720||1280x960", { "1280x720", "640x480" },
                                { "1280x720||1280x960", "640x480" }, "1280x720" },
            { "1280x720||1280x960,1280x720||1280x1024", "", { "1280x720" }, { "1280x720||1280x960" },
                "1280x720" },
            { "a:1:x,b:1:y,c:2", "c:2", { "a:1:x", "c:2" }, { "a:1:x", "c:2" }, "c:2" },
            { "320x240,320x240", "", { "320x240", "320x240" }, { "320x240", "320x240" }, "320x240" } }) {
        Fixture f;
        f.kdt.sCH_FMTList[0] = "h264";
        f.kdt.sSub_CH_Resolution[0] = c.stored;
        f.slot(2, c.list, {}, {});
        f.show();
        EXPECT_EQ(f.lists.resolution.items, c.items) << c.list;
        EXPECT_EQ(f.lists.resolutionEntries, c.entries) << c.list;
        EXPECT_EQ(f.lists.resolution.text(), c.selected) << c.list;
    }
}

TEST(XmlStreamFill, UnknownFormatLeavesResolutionEmptyAndFrameRatePlacedEmpty)
{
    Fixture f;
    // "hevc" is no known word, and its empty frame-rate list has no "N/A" text, so it is still
    // placed in row 0.
    f.kdt.sCH_FMTList[0] = "hevc";
    f.slot(0, "640x480", { 1 }, { 3 });
    f.show();
    EXPECT_TRUE(f.lists.resolution.items.empty());
    EXPECT_TRUE(f.lists.detail[kFps].items.empty());
    EXPECT_TRUE(f.lists.detail[kFps].visible);
    EXPECT_EQ(f.lists.detail[kFps].top, 2880);
}

TEST(XmlStreamFill, FrameRateRanges)
{
    struct Case {
        int16_t lo, hi, stored;
        Items items;
        std::string selected;
        bool shown;
    };
    // A lower limit above 0 adds "FULL", which a stored 0 selects. A lower limit of 0 starts with
    // "Full". The range 0 to 40 is cut to the six names.
    for (const Case& c : std::vector<Case> { { 2, 4, 3, { "5", "10", "15", "FULL" }, "10", true },
             { 2, 4, 0, { "5", "10", "15", "FULL" }, "FULL", true },
             { 0, 3, 1, { "Full", "1", "5", "10" }, "1", true }, { 0, 0, 1, { "N/A" }, "N/A", false },
             { 0, 40, 0, { "Full", "1", "5", "10", "15", "20" }, "Full", true } }) {
        Fixture f;
        f.kdt.sCH_FMTList[0] = "jpeg";
        f.kdt.iCH_FPS[0] = c.stored;
        f.slot(0, "640x480", { c.lo }, { c.hi });
        f.show();
        EXPECT_EQ(f.lists.detail[kFps].items, c.items);
        EXPECT_EQ(f.lists.detail[kFps].text(), c.selected);
        EXPECT_EQ(f.lists.detail[kFps].visible, c.shown);
    }
}

TEST(XmlStreamFill, ShortLimitListsCountAsNoRate)
{
    Fixture f;
    f.kdt.sCH_FMTList[0] = "jpeg";
    // The second entry has no limit pair, so its frame rate is N/A.
    f.slot(0, "640x480,320x240", { 1 }, { 3 });
    f.kdt.sSub_CH_Resolution[0] = "320x240";
    f.show();
    EXPECT_EQ(f.lists.detail[kFps].items, Items { "N/A" });
}

TEST(XmlStreamFill, CbrStoredOnMpeg4PutsBitrateInRowTwo)
{
    Fixture f;
    f.kdt.sCH_FMTList[0] = "mpeg4";
    f.kdt.iCH_RateCtrl[0] = 1;
    f.kdt.iCH_BitRate[0] = 4;
    // Frame rate 0 and 0 is N/A and hidden, so rate control sits in row 0, yet CBR still puts bit
    // rate in row 2. Stored code 4 shows as "512k".
    f.slot(1, "640x480", { 0 }, { 0 }, { 2 }, { 5 });
    f.s().bCH_Pro_RateControlCap[1] = true;
    f.s().iCH_Pro_QualityLower[1] = 1;
    f.s().iCH_Pro_QualityUpper[1] = 5;
    f.show();
    EXPECT_EQ(f.lists.detail[kRateCtrl].text(), "CBR");
    EXPECT_EQ(f.lists.detail[kQuality].items, Items { "N/A" });
    EXPECT_FALSE(f.lists.detail[kQuality].visible);
    EXPECT_EQ(f.lists.detail[kBitrate].text(), "512k");
    EXPECT_EQ(f.lists.detail[kBitrate].top, 3840);
    EXPECT_EQ(f.lists.detail[kBitrate].labelTop, 3915);
    EXPECT_EQ(f.lists.camDetailRow, 3);
    EXPECT_FALSE(f.lists.filling);
}

TEST(XmlStreamFill, NoRateControlOnH264FollowsWithBitrateAndQuality)
{
    Fixture f;
    f.kdt.sCH_FMTList[0] = "h264";
    // Without rate-control capability h264 shows N/A, and bit rate then quality follow frame rate
    // in rows 1 and 2.
    f.slot(2, "640x480", { 0 }, { 2 }, { 1 }, { 3 });
    f.s().iCH_Pro_QualityLower[2] = 1;
    f.s().iCH_Pro_QualityUpper[2] = 3;
    f.show();
    EXPECT_EQ(f.lists.detail[kRateCtrl].items, Items { "N/A" });
    EXPECT_FALSE(f.lists.detail[kRateCtrl].visible);
    EXPECT_EQ(f.lists.detail[kFps].top, 2880);
    EXPECT_EQ(f.lists.detail[kBitrate].top, 3360);
    EXPECT_EQ(f.lists.detail[kQuality].top, 3840);
}

TEST(XmlStreamFill, QualityChoices)
{
    struct Case {
        int16_t brand, stored, reported;
        bool detected;
        std::string selected;
    };
    // Trace with limits 1 to 10. Detected with nothing reported falls to index upper - 1, giving
    // "10". Brand 3 with stored 0 gives "1". Brand 3 with stored 6 selects index 6 - 1. A reported
    // -1 counts as 0.
    for (const Case& c :
        std::vector<Case> { { 0, 0, 0, true, "10" }, { 0, 0, 4, true, "4" }, { 3, 0, 7, true, "1" },
            { 3, 6, 7, false, "6" }, { 0, 5, 0, false, "5" }, { 0, 0, -1, true, "10" } }) {
        Fixture f;
        f.kdt.sCH_FMTList[0] = "jpeg";
        f.kdt.iSub_CH_Brand[0] = c.brand;
        f.kdt.iCH_Quality[0] = c.stored;
        f.s().iCH_Pro_QualityLower[0] = 1;
        f.s().iCH_Pro_QualityUpper[0] = 10;
        f.s().iCH_Pro_Quality[0] = c.reported;
        f.show(c.detected);
        EXPECT_EQ(f.lists.detail[kQuality].text(), c.selected) << c.brand << "/" << c.stored;
    }
}

TEST(XmlStreamFill, UpdateQualityCombo)
{
    struct Case {
        int16_t lo, hi, stored, brand;
        Items items;
        std::string selected;
    };
    // A stored 9 outside 1 to 5 ends at the first item. Limits 0 and 0 give "0", and limits 5 and
    // 1 give nothing.
    for (const Case& c : std::vector<Case> { { 1, 5, 3, 0, { "1", "2", "3", "4", "5" }, "3" },
             { 1, 5, 0, 0, { "1", "2", "3", "4", "5" }, "1" },
             { 1, 5, 9, 0, { "1", "2", "3", "4", "5" }, "1" }, { 0, 0, 4, 0, { "0" }, "0" },
             { 5, 1, 3, 0, {}, "" }, { 1, 3, 0, 3, { "1", "2", "3" }, "1" } }) {
        Fixture f;
        f.lists.format.add("MJPEG");
        f.lists.format.select(0);
        f.kdt.iCH_Quality[0] = c.stored;
        f.kdt.iSub_CH_Brand[0] = c.brand;
        f.s().iCH_Pro_QualityLower[0] = c.lo;
        f.s().iCH_Pro_QualityUpper[0] = c.hi;
        UpdateQualityCombo(f.lists, f.channel());
        EXPECT_EQ(f.lists.detail[kQuality].items, c.items);
        EXPECT_EQ(f.lists.detail[kQuality].text(), c.selected);
    }
}

// Picks a format and resolution by text into the lists.
void choose(
    StreamLists& lists, const std::string& format, const std::string& resolution, const std::string& rate)
{
    lists.format.clear();
    lists.format.add(format);
    lists.format.select(0);
    lists.resolution.clear();
    // An empty resolution leaves nothing selected, so the resolution text is empty.
    if (!resolution.empty()) {
        lists.resolution.add(resolution);
        lists.resolution.select(0);
    }
    lists.detail[kRateCtrl].clear();
    lists.detail[kRateCtrl].add(rate);
    lists.detail[kRateCtrl].select(0);
}

TEST(XmlStreamFill, ChangeResolutionFrameRate)
{
    struct Case {
        int16_t lo, hi;
        Items items;
        std::string selected;
    };
    // Full rate is always selected: "Full" for a range from 0, otherwise the added "FULL".
    for (const Case& c : std::vector<Case> { { 0, 5, { "Full", "1", "5", "10", "15", "20" }, "Full" },
             { 1, 5, { "1", "5", "10", "15", "20", "FULL" }, "FULL" }, { 2, 2, { "5", "FULL" }, "FULL" } }) {
        Fixture f;
        f.slot(0, "640x480", { c.lo }, { c.hi }, { 0 }, { 0 });
        choose(f.lists, "jpeg", "640x480", "N/A");
        ChangeResolutionToUpdateFPSBPS(f.lists, f.channel());
        EXPECT_EQ(f.lists.detail[kFps].items, c.items);
        EXPECT_EQ(f.lists.detail[kFps].text(), c.selected);
    }
}

TEST(XmlStreamFill, ChangeResolutionBitrateBySlotAndRate)
{
    struct Case {
        std::string format, rate;
        Items items;
        std::string selected;
    };
    // Range 2 to 5 has no code 0, so the first item is selected. mpeg4 with VBR and h264 without
    // CBR give N/A, while jpeg ignores rate control.
    for (const Case& c : std::vector<Case> { { "h264", "CBR", { "128k", "256k", "512k", "768k" }, "128k" },
             { "h264", "VBR", { "N/A" }, "N/A" }, { "h264", "N/A", { "N/A" }, "N/A" },
             { "mpeg4", "VBR", { "N/A" }, "N/A" },
             { "mpeg4", "N/A", { "128k", "256k", "512k", "768k" }, "128k" },
             { "jpeg", "VBR", { "128k", "256k", "512k", "768k" }, "128k" } }) {
        Fixture f;
        f.slot(CodecSlot(c.format), "640x480", { 0 }, { 1 }, { 2 }, { 5 });
        choose(f.lists, c.format, "640x480", c.rate);
        ChangeResolutionToUpdateFPSBPS(f.lists, f.channel());
        EXPECT_EQ(f.lists.detail[kBitrate].items, c.items) << c.format << " " << c.rate;
        EXPECT_EQ(f.lists.detail[kBitrate].text(), c.selected) << c.format << " " << c.rate;
    }
    Fixture all;
    all.slot(2, "640x480", { 0 }, { 1 }, { 0 }, { 8 });
    choose(all.lists, "h264", "640x480", "CBR");
    ChangeResolutionToUpdateFPSBPS(all.lists, all.channel());
    // Range 0 to 8 lists all nine names, and code 0 at index 0 selects "Full".
    EXPECT_EQ(all.lists.detail[kBitrate].items.size(), 9u);
    EXPECT_EQ(all.lists.detail[kBitrate].text(), "Full");
}

TEST(XmlStreamFill, ChangeResolutionMatchingRules)
{
    // Two entries where the second contains the first: mpeg4 and h264 match both.
    Fixture f;
    f.slot(1, "640x480,1640x480", { 1, 3 }, { 2, 4 }, { 1, 5 }, { 2, 6 });
    choose(f.lists, "mpeg4", "640x480", "CBR");
    ChangeResolutionToUpdateFPSBPS(f.lists, f.channel());
    // Frame rate keeps only the second entry's 3 to 4, while mpeg4's bit rate adds up 1 to 2 and 5
    // to 6.
    EXPECT_EQ(f.lists.detail[kFps].items, (Items { "10", "15", "FULL" }));
    EXPECT_EQ(f.lists.detail[kBitrate].items, (Items { "64k", "128k", "768k", "1024k" }));
    Fixture j;
    j.slot(0, "640x480,1640x480", { 1, 3 }, { 2, 4 }, { 1, 5 }, { 2, 6 });
    choose(j.lists, "jpeg", "640x480", "N/A");
    ChangeResolutionToUpdateFPSBPS(j.lists, j.channel());
    EXPECT_EQ(j.lists.detail[kFps].items, (Items { "1", "5", "FULL" }));
    // Alternatives: the frame rate matches by the primary value, jpeg's bit rate keeps its items.
    Fixture a;
    a.slot(0, "640x480||640x360", { 0 }, { 1 }, { 1 }, { 2 });
    choose(a.lists, "jpeg", "640x480", "N/A");
    a.lists.detail[kBitrate].add("old");
    ChangeResolutionToUpdateFPSBPS(a.lists, a.channel());
    EXPECT_EQ(a.lists.detail[kFps].items, (Items { "Full", "1" }));
    // The jpeg bit rate needs the whole entry inside "640x480", so nothing matches and "old"
    // stays.
    EXPECT_EQ(a.lists.detail[kBitrate].items, Items { "old" });
    // No resolution chosen: every entry matches for h264, none for jpeg.
    Fixture e;
    e.slot(2, "640x480,320x240", { 0, 2 }, { 1, 3 }, { 0, 0 }, { 1, 1 });
    choose(e.lists, "h264", "", "CBR");
    ChangeResolutionToUpdateFPSBPS(e.lists, e.channel());
    EXPECT_EQ(e.lists.detail[kFps].items, (Items { "5", "10", "FULL" }));
}

TEST(XmlStreamFill, UpdateRateCtrlComboSelectsStored)
{
    Fixture f;
    f.kdt.iCH_BitRate[0] = 4;
    f.slot(2, "640x480", { 0 }, { 1 }, { 2 }, { 5 });
    choose(f.lists, "h264", "640x480", "CBR");
    UpdateRateCtrlCombo(f.lists, f.channel());
    // Stored code 4 is "512k".
    EXPECT_EQ(f.lists.detail[kBitrate].text(), "512k");
    // A code beyond the names adds nothing for that code.
    Fixture g;
    g.slot(2, "640x480", { 0 }, { 1 }, { 7 }, { 12 });
    choose(g.lists, "h264", "640x480", "CBR");
    UpdateRateCtrlCombo(g.lists, g.channel());
    // Codes 9 to 12 have no name and add nothing.
    EXPECT_EQ(g.lists.detail[kBitrate].items, (Items { "1536k", "2048k" }));
}

TEST(XmlStreamFill, RateControlPickLaysOutRowTwo)
{
    struct Case {
        std::string rate;
        bool quality, bitrate;
    };
    for (const Case& c :
        std::vector<Case> { { "VBR", true, false }, { "CBR", false, true }, { "N/A", false, false } }) {
        StreamLists lists;
        lists.detail[kRateCtrl].add(c.rate);
        lists.detail[kRateCtrl].select(0);
        RateControlPicked(lists, nullptr);
        EXPECT_EQ(lists.detail[kQuality].visible, c.quality);
        EXPECT_EQ(lists.detail[kBitrate].visible, c.bitrate);
        if (c.quality) {
            EXPECT_EQ(lists.detail[kQuality].top, 3840);
        }
        if (c.bitrate) {
            EXPECT_EQ(lists.detail[kBitrate].labelTop, 3915);
        }
        // Rate control "N/A" leaves both lists hidden at row 2; a placed list moves the row to 3.
        EXPECT_EQ(lists.camDetailRow, c.rate == "N/A" ? 2 : 3);
    }
    StreamLists busy;
    busy.filling = true;
    busy.camDetailRow = 1;
    // While filling, the pick changes nothing.
    RateControlPicked(busy, nullptr);
    EXPECT_EQ(busy.camDetailRow, 1);
}

TEST(XmlStreamFill, FormatPickReadsTheFormatsList)
{
    Fixture f;
    f.kdt.sCH_FMTList[0] = "jpeg,mjpeg,h264,hevc";
    f.slot(0, "640x480,320x240", { 0, 0 }, { 1, 1 });
    f.slot(2, "1920x1080", { 0 }, { 1 });
    f.kdt.sSub_CH_Resolution[0] = "320x240";
    f.show();
    // "mjpeg" is slot 0, so it reads the same list as "jpeg".
    f.lists.format.select(1); // "mjpeg" reads the MJPEG list
    FormatPickedXml(f.lists, f.channel(), false);
    EXPECT_EQ(f.lists.resolution.items, (Items { "640x480", "320x240" }));
    EXPECT_EQ(f.lists.resolution.text(), "320x240");
    f.lists.format.select(3);
    FormatPickedXml(f.lists, f.channel(), false);
    EXPECT_EQ(f.lists.format.text(), "hevc");
    // "hevc" is no known word, so the resolution list stays empty.
    EXPECT_TRUE(f.lists.resolution.items.empty());
}

} // namespace
