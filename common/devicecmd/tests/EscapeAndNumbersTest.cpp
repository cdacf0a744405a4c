// The escape pair of camera names and the rounding number readers.
#include "common/devicecmd/EscapeText.h"
#include "common/devicecmd/XmlReply.h"

#include <gtest/gtest.h>

namespace {

using Module_PublicFunction::Escape;
using Module_PublicFunction::Unescape;

TEST(EscapeText, EncodesLikeTheScriptEscapeFunction)
{
    // Each pair must round-trip. Code points up to FF become %XX, higher ones in the basic plane
    // become %uXXXX, and one beyond it becomes a surrogate pair. Letters, digits and "@*_+-./"
    // stay as they are.
    const std::pair<std::string, std::string> cases[] = {
        { "", "" }, { " ", "%20" }, { "\"", "%22" }, { "\xC3\xA9", "%E9" }, // U+00E9
        { "\xE4\xB8\xAD", "%u4E2D" }, // U+4E2D
        { "Az09@*_+-./", "Az09@*_+-./" }, { "Hall 2 & \xC3\x9C", "Hall%202%20%26%20%DC" },
        { "\xF0\x9F\x98\x80", "%uD83D%uDE00" }, // outside the basic plane: two code units
    };
    for (const auto& [plain, escaped] : cases) {
        EXPECT_EQ(Escape(plain), escaped) << plain;
        EXPECT_EQ(Unescape(escaped), plain) << escaped;
    }
}

TEST(EscapeText, UnescapeAcceptsEitherCaseAndKeepsMalformedSequences)
{
    // Hex digits are read in either case.
    EXPECT_EQ(Unescape("%u4e2d"), "\xE4\xB8\xAD");
    EXPECT_EQ(Unescape("%e9"), "\xC3\xA9");
    // A sequence that is cut short or is not hex is copied literally rather than dropped.
    EXPECT_EQ(Unescape("100%"), "100%");
    EXPECT_EQ(Unescape("%zz%u12"), "%zz%u12");
    EXPECT_EQ(Unescape("%u00"), "%u00");
    EXPECT_EQ(Unescape("%2"), "%2");
}

TEST(RoundingNumbers, FractionsRoundHalvesToEven)
{
    using Module_XML::ToInt16Rounded;
    using Module_XML::ToInt32Rounded;
    EXPECT_EQ(ToInt32Rounded(" 12 "), 12);
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and ".5" gives 0.
    EXPECT_EQ(ToInt32Rounded("2.5"), 2);
    EXPECT_EQ(ToInt32Rounded("3.5"), 4);
    EXPECT_EQ(ToInt32Rounded("-0.6"), -1);
    EXPECT_EQ(ToInt32Rounded("+7"), 7);
    EXPECT_EQ(ToInt32Rounded(".5"), 0);
    EXPECT_EQ(ToInt32Rounded("1.4"), 1);
    EXPECT_EQ(ToInt32Rounded(""), std::nullopt);
    EXPECT_EQ(ToInt32Rounded("."), std::nullopt);
    // Exponent notation fails the digit check.
    EXPECT_EQ(ToInt32Rounded("1e3"), std::nullopt);
    EXPECT_EQ(ToInt32Rounded("abc"), std::nullopt);
    EXPECT_EQ(ToInt32Rounded("3000000000"), std::nullopt);
    EXPECT_EQ(ToInt16Rounded("70000"), std::nullopt);
    EXPECT_EQ(ToInt16Rounded("-32768.4"), -32768);
    EXPECT_EQ(ToInt16Rounded("32767.6"), std::nullopt);
}

} // namespace
