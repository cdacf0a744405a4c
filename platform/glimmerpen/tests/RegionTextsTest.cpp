/*
 * Tests of the texts that the drawing control and the settings form exchange. The motion mask must
 * round-trip, and the parser refuses anything the kernel would not read as cells. Rectangles are
 * written bracketed for loading and bare for reporting, and both forms parse to the same values.
 * Lines carry direction bits 1 to 3. Every refusal leaves the value empty, so nothing half-read is
 * used.
 */
#include "platform/glimmerpen/RegionTexts.h"

#include <gtest/gtest.h>

namespace platform::glimmerpen {
namespace {

TEST(RegionTexts, MaskRoundTripsAndShortRowsAreClear)
{
    // Setting the first cell of row 0 and the last cell of row 23 checks both ends of the mask.
    MotionMask m {};
    m[0].set(0);
    m[23].set(31);
    const auto text = WriteMotionMaskText(m);
    // Each of the 24 rows is 32 digits plus a comma: 24 × 33 = 792 characters.
    EXPECT_EQ(text.size(), 24u * 33u);
    const auto back = ParseMotionMaskText(text);
    ASSERT_TRUE(back.ok()) << back.problem;
    EXPECT_EQ(back.value, m);

    // An empty stored row is loaded as "0"; missing rows are clear.
    const auto shortText = ParseMotionMaskText("0,01,");
    ASSERT_TRUE(shortText.ok()) << shortText.problem;
    // In "01" only cell 1 of row 1 is set; the leading "0" clears cell 0.
    EXPECT_TRUE(shortText.value[1].test(1));
    EXPECT_EQ(shortText.value[1].count(), 1u);
    EXPECT_TRUE(ParseMotionMaskText("").ok());
}

TEST(RegionTexts, MaskRefusesWhatTheKernelWouldNotReadAsCells)
{
    const std::string row32(32, '0');
    std::string rows25;
    for (int i = 0; i < 25; ++i)
        rows25 += row32 + ',';
    // Refused in turn: the digit 2, a 33rd cell, a row without its comma, an empty row between
    // commas, 25 rows, a leading blank and a lone comma.
    for (const std::string& bad : { std::string("2,"), row32 + "1,", std::string("1"), std::string("1,,0,"),
             rows25, std::string(" 1,"), std::string(",") })
        EXPECT_FALSE(ParseMotionMaskText(bad).ok()) << bad;
    // A refusal always comes with a reason.
    EXPECT_FALSE(ParseMotionMaskText("x,").problem.empty());
}

TEST(RegionTexts, RectanglesLoadBracketedAndReportBare)
{
    const std::vector<ControlRect> two { { 140, 400, 1400, 4000 }, { 0, 0, 10000, 10000 } };
    EXPECT_EQ(WriteRectanglesText(two), "(140,400,1400,4000),(0,0,10000,10000),");
    EXPECT_EQ(WriteRectangleNumbers(two), "140,400,1400,4000,0,0,10000,10000");

    const auto loaded = ParseRectanglesText(WriteRectanglesText(two));
    ASSERT_TRUE(loaded.ok()) << loaded.problem;
    EXPECT_EQ(loaded.value, two);
    // Rectangle 2 takes its own four numbers.
    const auto read = ParseRectangleNumbers("140,400,1400,4000,0,0,10000,10000,");
    ASSERT_TRUE(read.ok()) << read.problem;
    EXPECT_EQ(read.value, two);
    EXPECT_TRUE(ParseRectanglesText("").value.empty());
    EXPECT_TRUE(ParseRectangleNumbers("").value.empty());
}

TEST(RegionTexts, ShapesOutsideTheRulesAreRefused)
{
    struct Case {
        const char* text;
        bool bracketed;
    };
    // The bracketed cases are: three numbers, 10001 over kControlUnits, a negative number, a
    // missing final comma, bare numbers, a letter, and four rectangles over kMaxShapes. The bare
    // cases are: three numbers, 10001, sixteen numbers (four rectangles) and an empty number.
    for (const auto& c : { Case { "(1,2,3),", true }, Case { "(1,2,3,10001),", true },
             Case { "(1,2,3,-1),", true }, Case { "(1,2,3,4)", true }, Case { "1,2,3,4,", true },
             Case { "(a,2,3,4),", true }, Case { "(1,1,1,1),(1,1,1,1),(1,1,1,1),(1,1,1,1),", true },
             Case { "1,2,3", false }, Case { "1,2,3,10001", false },
             Case { "1,2,3,4,1,2,3,4,1,2,3,4,1,2,3,4", false }, Case { "1,2,,4", false } }) {
        const auto r = c.bracketed ? ParseRectanglesText(c.text) : ParseRectangleNumbers(c.text);
        EXPECT_FALSE(r.ok()) << c.text;
        // A refused text leaves the value empty, not partly filled.
        EXPECT_TRUE(r.value.empty()) << c.text;
    }
}

TEST(RegionTexts, LinesCarryTheKernelsDirectionBits)
{
    const std::vector<ControlLine> lines { { 10, 20, 30, 40, 1 }, { 0, 10000, 10000, 0, 3 } };
    const auto text = WriteLinesText(lines);
    EXPECT_EQ(text, "(10,20,30,40,1),(0,10000,10000,0,3),");
    const auto back = ParseLinesText(text);
    ASSERT_TRUE(back.ok()) << back.problem;
    EXPECT_EQ(back.value, lines);

    // Refused: directions 0 and 4, a missing direction, a sixth number, a coordinate of 10001, and
    // four lines.
    for (const char* bad : { "(1,2,3,4,0),", "(1,2,3,4,4),", "(1,2,3,4),", "(1,2,3,4,1,1),",
             "(1,2,3,10001,1),", "(1,1,1,1,1),(1,1,1,1,1),(1,1,1,1,1),(1,1,1,1,1)," })
        EXPECT_FALSE(ParseLinesText(bad).ok()) << bad;
}

} // namespace
} // namespace platform::glimmerpen
