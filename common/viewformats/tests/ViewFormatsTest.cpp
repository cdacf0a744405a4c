/*
 * Table tests for each stored view format: reading texts into values and problem reports, and
 * writing values so they read back unchanged. Each case pairs a text with the fields, unreadable
 * indexes or ok state the parser must give.
 */
#include "common/viewformats/ChannelCodeList.h"
#include "common/viewformats/FullScreenStart.h"
#include "common/viewformats/GridRow.h"
#include "common/viewformats/NumberList.h"
#include "common/viewformats/RecFlagString.h"
#include "common/viewformats/ScreenPosition.h"

#include <gtest/gtest.h>

namespace {

using namespace common::viewformats;

// n copies of entry joined with ","; repeat("7", 3) is "7,7,7" and n 0 gives an empty text.
std::string repeat(const std::string& entry, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += (i ? "," : "") + entry;
    return out;
}

TEST(ChannelCodeList, TableOfTexts)
{
    struct Case {
        std::string text;
        int32_t pane0, pane15, pane16, pane63;
        size_t entries;
        std::vector<size_t> unreadable;
        bool complete;
    };
    // Panes 0, 15, 16 and 63 are sampled. "x," plus 63 threes has 64 entries with pane 0
    // unreadable; " 4 ,," reads pane 0 as 4 and has an empty pane 1; 70 entries are complete with
    // the extra six dropped; 99999999999 overflows 32 bits and is unreadable.
    const std::vector<Case> cases = {
        { "", -1, -1, -1, -1, 0, {}, false },
        { repeat("7", 64), 7, 7, 7, 7, 64, {}, true },
        { repeat("5", 16), 5, 5, -1, -1, 16, {}, false }, // missing panes are empty, never channel 0
        { "x," + repeat("3", 63), -1, 3, 3, 3, 64, { 0 }, false },
        { " 4 ,," + repeat("2", 62), 4, 2, 2, 2, 64, { 1 }, false },
        { repeat("1", 70), 1, 1, 1, 1, 70, {}, true },
        { "99999999999", -1, -1, -1, -1, 1, { 0 }, false },
    };
    for (const auto& c : cases) {
        const auto r = ParseChannelCodeList(c.text);
        EXPECT_EQ(r.codes[0], c.pane0) << c.text;
        EXPECT_EQ(r.codes[15], c.pane15) << c.text;
        EXPECT_EQ(r.codes[16], c.pane16) << c.text;
        EXPECT_EQ(r.codes[63], c.pane63) << c.text;
        EXPECT_EQ(r.entries, c.entries) << c.text;
        EXPECT_EQ(r.unreadable, c.unreadable) << c.text;
        EXPECT_EQ(r.complete(), c.complete) << c.text;
        EXPECT_EQ(r.problem().empty(), c.complete) << c.text;
    }
}

TEST(ChannelCodeList, WriteReadsBack)
{
    PaneChannels codes;
    for (size_t i = 0; i < codes.size(); ++i)
        codes[i] = i % 3 ? static_cast<int32_t>(i * 1000) : kNoChannel;
    const auto text = WriteChannelCodeList(codes);
    EXPECT_TRUE(text.starts_with("-1,1000,2000,-1,"));
    const auto back = ParseChannelCodeList(text);
    EXPECT_TRUE(back.complete());
    EXPECT_EQ(back.codes, codes);
    EXPECT_EQ(EmptyPaneList(), repeat("-1", 64));
}

TEST(NumberList, Entries)
{
    EXPECT_TRUE(ParseNumberList("").empty());
    // Six entries: the empty third and "x" read as nothing, and " 5 " reads as 5.
    const auto e = ParseNumberList("3,1,,x,-2, 5 ");
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[0].value, 3);
    EXPECT_EQ(e[2].value, std::nullopt);
    EXPECT_EQ(e[3].value, std::nullopt);
    EXPECT_EQ(e[3].text, "x");
    EXPECT_EQ(e[4].value, -2);
    EXPECT_EQ(e[5].value, 5);
    const int16_t v[] = { 1, -1, 300 };
    EXPECT_EQ(WriteNumberList(std::span<const int16_t>(v)), "1,-1,300");
}

TEST(ScreenPosition, TableOfTexts)
{
    struct Case {
        std::string text;
        bool ok;
        ScreenPosition value;
    };
    // "0,5;0,5" splits into "0", "5;0" and "5": left 0, top unreadable, width 5 and no height.
    // "a,0.5,b,1" keeps the readable top and height.
    const std::vector<Case> cases = {
        { "0.1,0.2,0.3,0.4", true, { 0.1f, 0.2f, 0.3f, 0.4f } },
        { "0,0.5,1,1,9", true, { 0, 0.5f, 1, 1 } }, // extra entries ignored
        { "", false, {} }, { "0.25,0.5", false, { 0.25f, 0.5f, 0, 0 } },
        { "a,0.5,b,1", false, { 0, 0.5f, 0, 1 } }, { "0.1,nan,0.1,0.1", false, { 0.1f, 0, 0.1f, 0.1f } },
        { "0,5;0,5", false, { 0, 0, 5, 0 } }, // a comma locale's decimals are not ours
    };
    for (const auto& c : cases) {
        const auto r = ParseScreenPosition(c.text);
        EXPECT_EQ(r.ok(), c.ok) << c.text << ": " << r.problem;
        EXPECT_EQ(r.value, c.value) << c.text;
    }
    // Values such as 1/3 and 1e-7 have no short exact decimal, so this checks the written text
    // reads back to the identical floats.
    const ScreenPosition p { 1.0f / 3, 0.0625f, 0.7f, 1e-7f };
    const auto text = WriteScreenPosition(p);
    const auto back = ParseScreenPosition(text);
    EXPECT_TRUE(back.ok()) << text;
    EXPECT_EQ(back.value, p) << text;
}

TEST(FullScreenStart, TableOfTexts)
{
    struct Case {
        std::string text;
        size_t monitors;
        std::vector<int16_t> start, seq;
        std::vector<size_t> unreadable;
    };
    // In "a:1,1:b,1:1:9" the first two entries fail and the third reads as 1:1; in ":," both
    // entries have empty parts and are unreadable.
    const std::vector<Case> cases = {
        { "", 3, { 0, 0, 0 }, { 0, 0, 0 }, {} },
        { "0:0,1:2", 2, { 0, 1 }, { 0, 2 }, {} },
        { "1", 3, { 1, 0, 0 }, { 0, 0, 0 }, {} }, // no ":" gives mode 0; missing monitors 0
        { "1:3,2:1,1:1", 2, { 1, 2 }, { 3, 1 }, {} }, // more entries than monitors
        { "a:1,1:b,1:1:9", 3, { 0, 0, 1 }, { 0, 0, 1 }, { 0, 1 } },
        { ":,", 2, { 0, 0 }, { 0, 0 }, { 0, 1 } },
    };
    for (const auto& c : cases) {
        const auto r = ParseFullScreenStart(c.text, c.monitors);
        EXPECT_EQ(r.start, c.start) << c.text;
        EXPECT_EQ(r.seq, c.seq) << c.text;
        EXPECT_EQ(r.unreadable, c.unreadable) << c.text;
        // problem() is empty exactly when no entry was unreadable; missing entries, as for "1"
        // over three monitors, do not count.
        EXPECT_EQ(r.problem().empty(), c.unreadable.empty()) << c.text;
    }
    const std::vector<int16_t> start { 0, 1, 0 }, seq { 0, 2, 3 };
    EXPECT_EQ(WriteFullScreenStart(start, seq), "0:0,1:2,0:3");
    const auto back = ParseFullScreenStart(WriteFullScreenStart(start, seq), 3);
    EXPECT_EQ(back.start, start);
    EXPECT_EQ(back.seq, seq);
}

TEST(RecFlagString, FinishedAndStored)
{
    const std::string detailed(360, '1');
    struct Case {
        int64_t begin, end;
        std::string flags;
        bool finished;
        std::string stored;
    };
    // Half an hour, 180 flags, or one non-zero flag over an hour is not finished and is stored as
    // given; only a finished single "0" expands.
    const std::vector<Case> cases = {
        { 0, 3600, "0", true, std::string(360, '0') },
        { 0, 3600, detailed, true, detailed },
        { 0, 3600, std::string(180, '1'), false, std::string(180, '1') },
        { 0, 1800, "0", false, "0" },
        { 0, 1800, detailed, false, detailed },
        { 0, 3600, "1", false, "1" },
        { 0, 3600, "", false, "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsFinishedSegment(c.begin, c.end, c.flags), c.finished) << c.flags.size();
        EXPECT_EQ(WriteRecFlagString(c.begin, c.end, c.flags), c.stored) << c.flags.size();
    }
}

TEST(RecFlagString, Slices)
{
    // A day of 24 flags: one hour each.
    const auto day = ParseRecFlagString(86400, 2 * 86400, "0123456789abcdefghijklmn");
    ASSERT_TRUE(day.ok());
    ASSERT_EQ(day.slices.size(), 24u);
    EXPECT_EQ(day.slices[1], (RecFlagSlice { 86400 + 3600, 86400 + 7200, "1" }));
    EXPECT_EQ(day.slices[23].end, 2 * 86400);
    // 10 s over 4 flags: 2.5 rounds to 2, so the last slice ends at 8.
    const auto odd = ParseRecFlagString(100, 110, "abcd");
    ASSERT_TRUE(odd.ok());
    EXPECT_EQ(odd.slices.back(), (RecFlagSlice { 106, 108, "d" }));
    EXPECT_EQ(SliceLength(0, 14, 4), 4); // 3.5 -> 4
    EXPECT_EQ(SliceLength(0, 7, 2), 4); // 3.5 -> 4
    EXPECT_EQ(SliceLength(0, 5, 2), 2); // 2.5 -> 2
    EXPECT_EQ(SliceLength(0, 11, 4), 3); // 2.75 -> 3
    // Refused, with no slices.
    for (const auto& [b, e, f] : std::vector<std::tuple<int64_t, int64_t, std::string>> {
             { 0, 3600, "" }, { 100, 100, "1" }, { 200, 100, "1" }, { 0, 1, "0000" } }) {
        const auto r = ParseRecFlagString(b, e, f);
        EXPECT_FALSE(r.ok()) << b << " " << e << " " << f;
        EXPECT_TRUE(r.slices.empty());
    }
}

TEST(GridRow, TableOfTexts)
{
    const std::string zeros(32, '0');
    std::string diag = zeros;
    diag[0] = diag[31] = '1';
    struct Case {
        std::string text;
        bool ok;
        size_t set;
    };
    // The last row sets cell 0 before meeting "2", so a count of 0 shows the refused row was
    // cleared.
    const std::vector<Case> cases = {
        { zeros, true, 0 },
        { diag, true, 2 },
        { std::string(32, '1'), true, 32 },
        { "", false, 0 },
        { std::string(31, '0'), false, 0 },
        { std::string(33, '0'), false, 0 },
        { "1" + std::string(30, '0') + "2", false, 0 },
    };
    for (const auto& c : cases) {
        const auto r = ParseGridRow(c.text);
        EXPECT_EQ(r.ok(), c.ok) << c.text;
        EXPECT_EQ(r.cells.count(), c.set) << c.text;
    }
    const auto d = ParseGridRow(diag);
    EXPECT_TRUE(d.cells.test(0));
    EXPECT_TRUE(d.cells.test(31));
    // Writing the parsed diagonal gives the same text, so column 0 is the first character.
    EXPECT_EQ(WriteGridRow(d.cells), diag);
}

} // namespace
