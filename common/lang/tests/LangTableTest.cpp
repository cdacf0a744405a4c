// The compiled-in English table against the fixed list of English texts
// (english_reference.md: one `- <n> "<text>"` line per text, nothing else), and the file format.
#include "common/lang/LangTable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

using common::lang::LangTable;

// Text 31 is the slogan, whose wording is ours; the list leaves it out.
constexpr int32_t kSlogan = 31;

// Test data is found under DV_SOURCE_DIR, or relative to the working directory when that variable
// is unset.
std::string sourceFile(const std::string& relative)
{
    const char* root = std::getenv("DV_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + relative;
}

// Reads lines of the form: - <n> "<text>"  (the text runs to the line's last quote).
std::map<int32_t, std::string> readReference()
{
    std::ifstream in(sourceFile("common/lang/tests/english_reference.md"), std::ios::binary);
    EXPECT_TRUE(in) << "reference list missing";
    std::map<int32_t, std::string> texts;
    std::string line;
    while (std::getline(in, line)) {
        // Lines that do not start with "- " are prose and are skipped.
        if (!line.starts_with("- "))
            continue;
        size_t pos = 2;
        int32_t n = 0;
        // Reads the digits of n, e.g. `- 12 "Database ..."` gives n = 12 and leaves pos on the
        // space.
        while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos])))
            n = n * 10 + (line[pos++] - '0');
        // Exactly a space and an opening quote must follow the number.
        EXPECT_EQ(line.compare(pos, 2, " \""), 0) << line;
        EXPECT_EQ(line.back(), '"') << line;
        // The text runs from just after the opening quote at pos + 1 up to, but not including, the
        // line's final character, so any quotes inside the text are kept.
        const std::string text = line.substr(pos + 2, line.size() - pos - 3);
        // The list must not hold the slogan; it is added empty after the loop, so the count and
        // the id check below include it.
        EXPECT_NE(n, kSlogan) << line;
        // emplace returns false for a number already present, which is reported as a repeat.
        EXPECT_TRUE(texts.emplace(n, text).second) << "repeated " << n;
    }
    // Does nothing if a slogan entry is already present.
    texts.emplace(kSlogan, std::string {});
    return texts;
}

TEST(LangTable, FileParsesCleanly)
{
    // The embedded file must parse with no error lines and give exactly 799 entries.
    const auto parsed = common::lang::parseTexts(common::lang::embeddedTexts());
    for (const std::string& e : parsed.errors)
        ADD_FAILURE() << e;
    EXPECT_EQ(parsed.entries.size(), 799u);
}

// English ids are 1000 + n. Each listed text must match byte for byte, except the slogan, which
// only has to be non-empty.
TEST(LangTable, EveryEnglishTextLetterForLetter)
{
    const auto reference = readReference();
    ASSERT_EQ(reference.size(), 799u);
    const LangTable& table = LangTable::builtIn();
    for (const auto& [n, text] : reference) {
        const auto stored = table.byId(1000 + n);
        ASSERT_TRUE(stored) << "text " << n;
        if (n == kSlogan) {
            EXPECT_FALSE(stored->empty());
        } else {
            EXPECT_EQ(*stored, text) << "text " << n;
        }
    }
    // Nothing in the table that the list does not have.
    for (const auto& e : table.entries())
        EXPECT_TRUE(reference.contains(e.id - 1000)) << "id " << e.id;
}

TEST(LangTable, TextNumbersInUse)
{
    std::set<int32_t> expected;
    // Ten closed ranges that add up to 799 numbers.
    for (auto [a, b] : { std::pair { 0, 536 }, { 550, 566 }, { 570, 621 }, { 630, 636 }, { 640, 643 },
             { 645, 653 }, { 660, 661 }, { 671, 777 }, { 779, 824 }, { 826, 843 } })
        for (int32_t n = a; n <= b; ++n)
            expected.insert(n);
    ASSERT_EQ(expected.size(), 799u);
    // Checks every n from -5 to 1099, so gaps such as 537-549 and every value past 843 must report
    // as unused.
    for (int32_t n = -5; n < 1100; ++n)
        EXPECT_EQ(common::lang::isTextNumberInUse(n), expected.contains(n)) << n;
}

// Trailing blanks, a doubled blank, the ellipsis character and the listed wording must all come
// back exactly as the table stores them.
TEST(LangTable, BlanksEllipsisAndNamesSurvive)
{
    const LangTable& t = LangTable::builtIn();
    for (int32_t n : { 151, 193, 222, 287, 814 })
        EXPECT_TRUE(t.byId(1000 + n)->ends_with(' ')) << n;
    EXPECT_EQ(*t.byId(1020), "Group Data  is loading...");
    EXPECT_EQ(*t.byId(1027), "Loading User's Pattern \u2026");
    EXPECT_TRUE(t.byId(1239)->ends_with("changing\u2026"));
    EXPECT_EQ(*t.byId(1063), "Do you want to exit and open Prelune?");
    EXPECT_EQ(*t.byId(1004), "Spainish");
    EXPECT_EQ(*t.byId(1843), "Event snapshot doesn't work!");
}

TEST(LangTable, OtherLanguagesFallBackToEnglish)
{
    const LangTable& t = LangTable::builtIn();
    // Each of languages 2-14 must return exactly the English text for every entry.
    for (int16_t language = 2; language <= 14; ++language) {
        for (const auto& e : t.entries()) {
            const auto text = t.text(language, e.id - 1000);
            ASSERT_TRUE(text);
            EXPECT_EQ(*text, e.text) << "language " << language << " text " << e.id - 1000;
        }
    }
}

TEST(LangTable, OwnTextWinsOverEnglishAndGapsStayEmpty)
{
    // Id 7005 is text 5 of language 7 (language * 1000 + n). Language 9 has no text 5, so it falls
    // back to the English id 1005.
    const LangTable t(common::lang::parseTexts("1005\t\"full\"\n7005\t\"voll\"\n").entries);
    EXPECT_EQ(t.text(7, 5), "voll");
    EXPECT_EQ(t.text(9, 5), "full");
    // A number with no English entry, languages outside 1-14 and a negative number all give
    // nullopt, not a fallback.
    EXPECT_FALSE(t.text(1, 540));
    EXPECT_FALSE(t.text(0, 5));
    EXPECT_FALSE(t.text(15, 5));
    EXPECT_FALSE(t.text(1, -1));
}

// Each line is placed after a comment line and a blank line, which the parser must skip. A line is
// accepted only as an id, a tab and a quoted text. The text runs to the last quote, so inner
// quotes and trailing blanks stay, and a trailing CR is dropped. Ids whose text number is not in
// use (1540) or whose language is outside 1-14 (15005, 999) are rejected.
TEST(LangTable, ParserRejectsBrokenLines)
{
    struct Case {
        const char* line;
        bool accepted;
        const char* text;
    };
    const Case cases[] = {
        { "1005\t\"a \"", true, "a " },
        { "1005\t\"say \"hi\"\"", true, "say \"hi\"" },
        { "1005\t\"\"", true, "" },
        { "1005\t\"a \"\r", true, "a " },
        { "1005 \"a\"", false, "" },
        { "1005\ta", false, "" },
        { "1005\t\"a", false, "" },
        { "x005\t\"a\"", false, "" },
        { "1540\t\"a\"", false, "" },
        { "15005\t\"a\"", false, "" },
        { "999\t\"a\"", false, "" },
    };
    for (const Case& c : cases) {
        const auto parsed = common::lang::parseTexts(std::string("# comment\n\n") + c.line + "\n");
        EXPECT_EQ(parsed.entries.size(), c.accepted ? 1u : 0u) << c.line;
        EXPECT_EQ(parsed.errors.size(), c.accepted ? 0u : 1u) << c.line;
        if (c.accepted && !parsed.entries.empty()) {
            EXPECT_EQ(parsed.entries[0].text, c.text);
        }
    }
    // A repeated id leaves a single entry and one error.
    const auto dup = common::lang::parseTexts("1005\t\"a\"\n1005\t\"b\"\n");
    EXPECT_EQ(dup.entries.size(), 1u);
    EXPECT_EQ(dup.errors.size(), 1u);
}

} // namespace
