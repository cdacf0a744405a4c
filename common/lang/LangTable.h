#pragma once
// The table of operator texts: every text a window shows, stored by its id
// (1000 x language + text number). The table is compiled into the programs from
// resources/lang/texts.tsv. Qt-free so that any module can read it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common::lang {

inline constexpr int16_t kEnglish = 1;
inline constexpr int16_t kHebrew = 14; // laid out right to left
inline constexpr int16_t kLanguageCount = 14;

// True for the 799 text numbers that hold a text in every language (0-843 with gaps).
bool isTextNumberInUse(int32_t n);

struct TextEntry {
    int32_t id = 0;
    std::string text;
};

struct ParsedTexts {
    std::vector<TextEntry> entries; // sorted by id
    std::vector<std::string> errors; // one line per rejected line of the file
};

// Reads the file format: '#' comment lines, blank lines, and lines
// <id> TAB "<text>" where the text runs to the last quote of the line, so blanks
// at its ends survive. Ids outside 1000-14999, text numbers not in use and
// repeated ids are rejected.
ParsedTexts parseTexts(std::string_view data);

class LangTable {
public:
    explicit LangTable(std::vector<TextEntry> entries);

    // The text stored under exactly this id.
    std::optional<std::string_view> byId(int32_t id) const;

    // Text n of a language; a language without its own text shows the English one.
    // No text for a number not in use or a language outside 1-14.
    std::optional<std::string_view> text(int16_t language, int32_t n) const;

    const std::vector<TextEntry>& entries() const { return entries_; }

    // The table compiled into the program.
    static const LangTable& builtIn();

private:
    std::vector<TextEntry> entries_;
};

// The raw contents of resources/lang/texts.tsv (generated at build time).
std::string_view embeddedTexts();

} // namespace common::lang
