// The camera capability reply of a plain-CGI recorder, read into one record per video ID.
#include "setup/nvr/profiles/CameraCapability.h"

#include <gtest/gtest.h>

namespace {

using namespace setup::nvr::profiles;

CapabilityRead read(const std::string& reply, const std::string& stored = {})
{
    // The fixed address is copied into each record's ipaddr.
    return ReadCapabilities(SplitLines(reply), "10.0.0.9", stored);
}

TEST(CameraCapability, VideoIdCount)
{
    struct Case {
        std::string reply;
        int count;
    };
    // A count that is missing, 0 or unreadable gives 1, a huge one is capped at 64, and the first
    // count line wins.
    for (const Case& c : std::vector<Case> { { "OK\n", 1 }, { "OK\nmaxvideochan=0\n", 1 },
             { "OK\nmaxvideochan=1\n", 1 }, { "OK\nmaxvideochan=3\n", 3 }, { "OK\nmaxvideochan=x\n", 1 },
             { "OK\nmaxvideochan=9999\n", 64 }, { "OK\nmaxvideochan=4\nmaxvideochan=2\n", 4 } })
        EXPECT_EQ(VideoIdCount(SplitLines(c.reply)), c.count) << c.reply;
}

TEST(CameraCapability, Usable)
{
    EXPECT_FALSE(ReplyUsable(""));
    // An empty reply and an "NG" reply are refused; a reply without "OK" can still be used.
    EXPECT_FALSE(ReplyUsable("NG\nerror"));
    EXPECT_TRUE(ReplyUsable("v1.brand=OK7"));
}

TEST(CameraCapability, ThirdVideoIdReadsItsOwnLines)
{
    // v2 has no lines and keeps its defaults. The multi. line with no prefix reaches the third
    // record, whose brand is 55. unusable -1 means no entry was refused.
    const auto r = read("OK\nmaxvideochan=3\nv1.brand=1\nv3.brand=55\nv3.resolutionlist=a;b;c\n"
                        "multi.onvifh264resolution=1920x1080\nv3.fpsrange=1,5,1;1,5,1;1,5,1\n");
    ASSERT_EQ(r.list.size(), 3u);
    EXPECT_EQ(r.list[0].brand, 1);
    EXPECT_EQ(r.list[1].brand, 0);
    EXPECT_EQ(r.list[2].brand, 55);
    EXPECT_EQ(r.list[2].resolutionlist, "a;b;c");
    EXPECT_EQ(r.list[2].onvifresolution[2], "1920x1080");
    EXPECT_EQ(r.list[2].ipaddr, "10.0.0.9");
    EXPECT_EQ(r.unusable, -1);
}

TEST(CameraCapability, CurrentFormatPicksTheStatePart)
{
    // Format code 768 reads as "MPEG4", and the frame-rate state takes the part at MPEG4's place:
    // "3" from "0;3;2".
    const auto r = read("OK\nv1.videoformatstate=768\nv1.fpsstate=0;3;2\nv1.qualitystate=5\n");
    EXPECT_EQ(r.list[0].videoformatstate, "MPEG4");
    EXPECT_EQ(r.list[0].fpsstate, "3");
    EXPECT_EQ(r.list[0].qualitystate, ""); // too few parts leaves it as it was
}

TEST(CameraCapability, SeveralCurrentFormats)
{
    struct Case {
        std::string stored, state;
    };
    for (const Case& c : std::vector<Case> { { "H.264", "H.264" }, { "", "MJPEG" }, { "MPEG4", "" } }) {
        // The stored format picks among the two current formats. With none stored, the first
        // (MJPEG) is taken; a stored format not among them leaves the state empty.
        const auto r = read("OK\nmaxvideochan=2\nv1.videoformatstate=768\nv2.videoformatstate=256,1024\n"
                            "v2.fpsstate=1;2;3\n",
            c.stored);
        EXPECT_EQ(r.list[1].videoformatstate, c.state) << c.stored;
        // Without a known format the index of the entry before (MPEG4) is kept.
        if (c.state.empty()) {
            EXPECT_EQ(r.list[1].fpsstate, "2");
        }
    }
}

TEST(CameraCapability, FormatListDropsEmptyParts)
{
    // Empty parts are dropped and ";" becomes ",".
    EXPECT_EQ(read("OK\nv1.videoformatlist=256;;1024;\n").list[0].videoformatlist, "256,1024");
}

TEST(CameraCapability, MultiAndOnvifLines)
{
    // Not brand 55: a multi. line changes nothing.
    EXPECT_EQ(read("OK\nv1.brand=2\nv1.multi.fpsrange=9,9,9\n").list[0].fpsrange, "");
    // Brand 55: the onvif frame-rate line also holds "fpsrange=".
    const auto r = read("OK\nv1.brand=55\nv1.onvifh264fpsrange=1,30,1\nv1.onvifqualityrange=1,5,1\n");
    EXPECT_EQ(r.list[0].onviffpsrange[2], "1,30,1");
    EXPECT_EQ(r.list[0].fpsrange, "1,30,1");
    EXPECT_EQ(r.list[0].qualityrange, "1,5,1");
    // Onvif lines before the brand line are not read.
    EXPECT_EQ(read("OK\nv1.onvifh264resolution=x\nv1.brand=55\n").list[0].onvifresolution[2], "");
}

TEST(CameraCapability, NumbersThatAreNotNumbers)
{
    // "1x" reads as 0, the same as "abc".
    const auto r = read("OK\nv1.brand=abc\nv1.movecontcap=1x\nv1.zoomcontcap=1\n");
    EXPECT_EQ(r.list[0].brand, 0);
    EXPECT_EQ(r.list[0].movecontcap, 0);
    EXPECT_EQ(r.list[0].zoomcontcap, 1);
}

TEST(CameraCapability, UnusableEntries)
{
    for (const std::string bad : { "v1.resolutionlist=;;", "v1.fpsrange=0,0,0;0,0,0;0,0,0" }) {
        // Either bad v1 entry sets unusable to 0 and stops the reading of v2's lines.
        const auto r = read("OK\nmaxvideochan=2\nv2.brand=4\n" + bad + "\n");
        EXPECT_EQ(r.unusable, 0);
        EXPECT_EQ(r.list[1].brand, 0); // later entries keep only the first pass
    }
}

TEST(CameraCapability, PrefixesAreExactAndClamped)
{
    // "v12" is not taken as v1, and v0 and v65 fall outside the two records.
    const auto r = read("OK\nmaxvideochan=2\nv12.brand=9\nv2.brand=3\nv0.brand=8\nv65.brand=7\n");
    EXPECT_EQ(r.list[0].brand, 0);
    EXPECT_EQ(r.list[1].brand, 3);
}

TEST(CameraCapability, ShownTextIsCut)
{
    // Shown text is cut to 512 characters.
    EXPECT_EQ(ShownReplyText(std::string(600, 'a')).size(), 512u);
    EXPECT_EQ(ShownReplyText("NG"), "NG");
}

} // namespace
