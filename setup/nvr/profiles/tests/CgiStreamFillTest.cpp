// The plain-CGI recorders' stream lists and the relative-format rule.
#include "setup/nvr/profiles/CgiStreamFill.h"

#include <gtest/gtest.h>

namespace {

using namespace setup::nvr::profiles;
using Items = std::vector<std::string>;

DetectCamInfo camera()
{
    DetectCamInfo r;
    r.ipaddr = "10.0.0.9";
    // Each list holds one ";"-separated part per format, in the order MJPEG, MPEG4, H.264. Ranges
    // are written as lower, upper and step.
    r.videoformatlist = "256,768,1024";
    r.videoformatstate = "MPEG4";
    r.resolutionlist = "640x480;1280x720||1280x960,640x480;1920x1080";
    r.resolutionstate = "640x480";
    r.fpsrange = "1,5,1;1,5,1;0,5,1";
    r.fpsstate = "3";
    r.qualityrange = "1,10,1;1,10,1;1,10,1";
    r.qualitystate = "4";
    r.ratectrlrange = "0,1,1;0,1,1;0,1,1";
    r.ratectrlstate = "1";
    r.bitraterange = "1,8,1;1,8,1;1,8,1";
    r.bitratestate = "4";
    return r;
}

struct Fixture {
    std::vector<DetectCamInfo> records { camera() };
    StreamLists lists;
    // Family "KDT", stored video ID 0, not detected.
    CgiChannel channel { records, "KDT", 0, false };
    void display(int level = 0) { DisplayCameraSetting(lists, channel, level); }
};

TEST(CgiStreamFill, EmptyRecordEmptiesEverything)
{
    Fixture f;
    // A record without an address empties every list, even the format item added beforehand, and
    // leaves filling reset.
    f.records[0].ipaddr.clear();
    f.lists.format.add("x");
    f.display();
    EXPECT_TRUE(f.lists.videoId.items.empty());
    EXPECT_TRUE(f.lists.format.items.empty());
    for (const auto& d : f.lists.detail)
        EXPECT_FALSE(d.visible);
    EXPECT_FALSE(f.lists.filling);
}

TEST(CgiStreamFill, Mpeg4CbrLayout)
{
    Fixture f;
    f.display();
    EXPECT_EQ(f.lists.videoId.items, Items { "1" });
    EXPECT_EQ(f.lists.format.items, (Items { "MJPEG", "MPEG4", "H.264" }));
    EXPECT_EQ(f.lists.format.text(), "MPEG4");
    // MPEG4 reads each list's second part. Its "1280x720||1280x960" is shown by the primary value,
    // and the raw entries are kept.
    EXPECT_EQ(f.lists.resolution.items, (Items { "1280x720", "640x480" }));
    EXPECT_EQ(f.lists.resolutionEntries, (Items { "1280x720||1280x960", "640x480" }));
    EXPECT_EQ(f.lists.detail[kFps].items, (Items { "Full", "1", "5", "10", "15", "20" }));
    // Frame-rate state 3 is the fourth item, "10", since "Full" stands for code 0.
    EXPECT_EQ(f.lists.detail[kFps].text(), "10");
    EXPECT_EQ(f.lists.detail[kRateCtrl].text(), "CBR");
    EXPECT_TRUE(f.lists.detail[kBitrate].visible);
    // CBR puts bit rate in row 2 with its label 75 lower, and leaves quality filled but hidden.
    EXPECT_EQ(f.lists.detail[kBitrate].top, 3840);
    EXPECT_EQ(f.lists.detail[kBitrate].labelTop, 3915);
    EXPECT_FALSE(f.lists.detail[kQuality].visible);
    EXPECT_EQ(f.lists.detail[kQuality].items.size(), 10u); // filled, yet hidden
    EXPECT_EQ(f.lists.camDetailRow, 3);
}

TEST(CgiStreamFill, RangeCases)
{
    struct Case {
        std::string fps, state;
        Items items;
        std::string selected, written;
        bool shown;
    };
    // Cases: limits 0 and 0 give N/A, written back as "-1"; a state past the range selects "Full",
    // written as "0"; step 0 or a negative step counts as 1; step 2 from 0 gives codes 0, 2 and 4.
    for (const Case& c : std::vector<Case> { { "0,0,0;0,0,0;0,0,0", "3", { "N/A" }, "N/A", "-1", false },
             { "1,5,1;1,5,1;1,5,1", "9", { "Full", "1", "5", "10", "15", "20" }, "Full", "0", true },
             { "1,5,0;1,5,0;1,5,0", "2", { "Full", "1", "5", "10", "15", "20" }, "5", "2", true },
             { "1,5,-3;1,5,-3;1,5,-3", "2", { "Full", "1", "5", "10", "15", "20" }, "5", "2", true },
             { "0,4,2;0,4,2;0,4,2;", "4", { "Full", "5", "15" }, "15", "4", true } }) {
        Fixture f;
        f.records[0].fpsrange = c.fps;
        f.records[0].fpsstate = c.state;
        f.display();
        EXPECT_EQ(f.lists.detail[kFps].items, c.items) << c.fps;
        EXPECT_EQ(f.lists.detail[kFps].text(), c.selected) << c.fps;
        EXPECT_EQ(f.records[0].fpsstate, c.written) << c.fps;
        EXPECT_EQ(f.lists.detail[kFps].visible, c.shown) << c.fps;
    }
    Fixture trailing;
    trailing.records[0].fpsrange = "1,5,1;1,5,1;1,5,1;";
    trailing.display();
    // The trailing ";" is removed and the text written back.
    EXPECT_EQ(trailing.records[0].fpsrange, "1,5,1;1,5,1;1,5,1");
}

TEST(CgiStreamFill, QualityHasNoLeadingFullAndMjpegShowsIt)
{
    Fixture f;
    f.records[0].videoformatstate = "MJPEG";
    f.display();
    EXPECT_EQ(f.lists.detail[kQuality].items.front(), "1");
    EXPECT_EQ(f.lists.detail[kQuality].items.size(), 10u);
    EXPECT_EQ(f.lists.detail[kQuality].text(), "4");
    // With MJPEG, quality takes row 1 (3360) and rate control stays hidden.
    EXPECT_EQ(f.lists.detail[kQuality].top, 3360);
    EXPECT_FALSE(f.lists.detail[kRateCtrl].visible);
}

TEST(CgiStreamFill, ResolutionSelectedOnlyByTheWholeEntry)
{
    Fixture f;
    f.records[0].resolutionstate = "1280x720";
    f.display();
    // A stored "1280x720" does not equal the whole entry "1280x720||1280x960", so the first item
    // is selected and written back.
    EXPECT_EQ(f.lists.resolution.text(), "1280x720"); // none fitted: the first, written back
    EXPECT_EQ(f.records[0].resolutionstate, "1280x720");
    Fixture g;
    g.records[0].resolutionstate = "1280x720||1280x960";
    g.display();
    EXPECT_EQ(g.lists.resolution.selected, 0);
}

TEST(CgiStreamFill, OtherFamilyShowsTheCurrentValueAlone)
{
    Fixture f;
    // A family other than "KDT" shows only the current values, and the frame rate stays hidden.
    f.channel.family = "OrlaqPro";
    f.display();
    EXPECT_EQ(f.lists.format.items, Items { "MPEG4" });
    EXPECT_EQ(f.lists.detail[kFps].items, Items { "10" });
    EXPECT_FALSE(f.lists.detail[kFps].visible);
}

TEST(CgiStreamFill, StoredVideoIdAndDetectedRecord)
{
    Fixture f;
    f.channel.storedVideoId = 0;
    f.display();
    EXPECT_EQ(f.lists.videoId.items, Items { "1" });
    Fixture g;
    g.records.push_back(camera());
    g.records[1].videoformatstate = "H.264";
    g.channel.detected = true;
    // When detected, the record is chosen by the selected video ID; an index past the records
    // gives no record and empty lists.
    g.lists.videoId.items = { "1", "2" };
    g.lists.videoId.select(1);
    g.display();
    EXPECT_EQ(g.lists.format.text(), "H.264");
    g.lists.videoId.select(-1);
    g.lists.videoId.selected = 7; // out of range: no record
    g.display();
    EXPECT_TRUE(g.lists.format.items.empty());
}

TEST(CgiStreamFill, OnvifCamera)
{
    Fixture f;
    auto& r = f.records[0];
    r.brand = 55;
    r.videoformatstate = "H.264";
    // Brand 55 reads the onvif lists at index 2 for H.264, and takes the second part of each list
    // for the second resolution entry.
    r.onvifresolution[2] = "1920x1080;1280x720,640x360";
    r.onviffpsrange[2] = "1,5,1;2,4,1";
    r.onvifqualityrange = "1,3,1;1,9,1";
    r.resolutionstate = "640x360";
    r.fpsstate = "3";
    f.display();
    EXPECT_EQ(f.lists.resolution.items, (Items { "1920x1080", "1280x720", "640x360" }));
    EXPECT_EQ(f.lists.resolution.text(), "640x360");
    EXPECT_EQ(f.lists.detail[kFps].items, (Items { "Full", "5", "10", "15" }));
    EXPECT_EQ(f.lists.detail[kQuality].items.size(), 9u);
    EXPECT_FALSE(f.lists.detail[kRateCtrl].visible);
}

// The rule in the MPEG4 block: 640x480 allows frame rates 1, 2, 3 and bit rates 4, 5.
TEST(RelativeFormat, Cases)
{
    struct Case {
        std::string rule, format, fpsState;
        bool result;
        Items items;
        std::string selected, written;
    };
    // The rule has one brace group per format, and MPEG4 reads the second. Frame-rate codes 1, 2
    // and 3 show as "1", "5", "10". A state outside the codes selects the first and writes it
    // back, while "-1" gives N/A. An empty frame-rate part fails at level 0. A format without its
    // group fails, and "HEVC" reads the first group.
    for (const Case& c : std::vector<Case> { { "{}{}{}", "MPEG4", "2", false, {}, "", "2" },
             { "", "MPEG4", "2", false, {}, "", "2" },
             { "{}{640x480<1|2|3><4|5>}{}", "MPEG4", "2", true, { "1", "5", "10" }, "5", "2" },
             { "{}{640x480<1|2|3><4|5>}{}", "MPEG4", "4", true, { "1", "5", "10" }, "1", "1" },
             { "{}{640x480<-1|2><>}{}", "MPEG4", "4", true, { "N/A", "5" }, "N/A", "-1" },
             { "{}{640x480<><4|5>}{}", "MPEG4", "2", false, {}, "", "2" },
             { "{}{640x480<1><4>}", "H.264", "2", false, {}, "", "2" },
             { "{640x480<3><4>}{}{}", "HEVC", "3", true, { "10" }, "10", "3" } }) {
        Fixture f;
        f.records[0].relativeformat = c.rule;
        f.records[0].fpsstate = c.fpsState;
        f.lists.format.add(c.format);
        f.lists.format.select(0);
        f.lists.resolution.add("640x480");
        f.lists.resolution.select(0);
        EXPECT_EQ(CheckRelativeformat(f.lists, f.channel, 0), c.result) << c.rule;
        if (c.result) {
            EXPECT_EQ(f.lists.detail[kFps].items, c.items) << c.rule;
            EXPECT_EQ(f.lists.detail[kFps].text(), c.selected) << c.rule;
            EXPECT_EQ(f.lists.detail[kFps].top, 2880);
            EXPECT_EQ(f.lists.detail[kFps].labelTop, 2955);
            EXPECT_EQ(f.lists.camDetailRow, 1);
        } else {
            EXPECT_EQ(f.lists.camDetailRow, 0);
        }
        EXPECT_EQ(f.records[0].fpsstate, c.written) << c.rule;
    }
}

TEST(RelativeFormat, BitRateOfAnItemWithoutFrameRatesAndTwoItems)
{
    Fixture f;
    // The tests show the second item, 640x480x2, deciding: its one bit-rate code, 6, replaces the
    // stored 5 and is written back.
    f.records[0].relativeformat = "{}{640x480<><4|5>,640x480x2<1><6>}{}";
    f.records[0].bitratestate = "5";
    f.lists.format.add("MPEG4");
    f.lists.format.select(0);
    f.lists.resolution.add("640x480");
    f.lists.resolution.select(0);
    f.lists.camDetailRow = 3;
    EXPECT_TRUE(CheckRelativeformat(f.lists, f.channel, 1));
    EXPECT_EQ(f.lists.detail[kBitrate].items, Items { "1024K" });
    EXPECT_EQ(f.lists.detail[kBitrate].top, 2880 + 480 * 4);
    EXPECT_EQ(f.lists.camDetailRow, 5);
    EXPECT_EQ(f.records[0].bitratestate, "6");
    // Level 2 reads nothing here.
    EXPECT_FALSE(CheckRelativeformat(f.lists, f.channel, 2));
}

TEST(RelativeFormat, DisplayUsesTheRuleInPlaceOfTheRange)
{
    Fixture f;
    f.records[0].relativeformat = "{}{640x480<1|2><4|5>}{}";
    f.records[0].fpsstate = "2";
    f.display();
    EXPECT_EQ(f.lists.detail[kFps].items, (Items { "1", "5" }));
    // Bit-rate codes 4 and 5 from the rule replace the range, and the stored 4 selects "512K".
    EXPECT_EQ(f.lists.detail[kBitrate].items, (Items { "512K", "768K" }));
    EXPECT_EQ(f.lists.detail[kBitrate].text(), "512K");
}

} // namespace
