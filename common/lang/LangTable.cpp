/*
 * Parses the texts file into id-sorted entries, rejecting each bad line with a message that
 * carries its line number. The table looks texts up by binary search on the id and falls back to
 * the English text. builtIn parses the embedded file once and keeps only the entries.
 */
#include "common/lang/LangTable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace common::lang {
namespace {

struct Range {
    int32_t first;
    int32_t last;
};

// Inclusive ranges of text numbers; the search over them is linear.
constexpr std::array<Range, 10> kTextNumbersInUse { {
    { 0, 536 },
    { 550, 566 },
    { 570, 621 },
    { 630, 636 },
    { 640, 643 },
    { 645, 653 },
    { 660, 661 },
    { 671, 777 },
    { 779, 824 },
    { 826, 843 },
} };

// An id is 1000 x language + text number, so 7475 is text 475 of language 7.
constexpr int32_t kIdsPerLanguage = 1000;

// Comparator for lower_bound between an entry and a bare id.
bool idBefore(const TextEntry& e, int32_t id)
{
    return e.id < id;
}

} // namespace

bool isTextNumberInUse(int32_t n)
{
    return std::any_of(kTextNumbersInUse.begin(), kTextNumbersInUse.end(),
        [n](const Range& r) { return n >= r.first && n <= r.last; });
}

ParsedTexts parseTexts(std::string_view data)
{
    ParsedTexts out;
    int lineNo = 0;
    while (!data.empty()) {
        const size_t eol = data.find('\n');
        std::string_view line = data.substr(0, eol);
        // A last line without a newline is still read, and the loop then ends.
        data = eol == std::string_view::npos ? std::string_view {} : data.substr(eol + 1);
        ++lineNo;
        // Lines ending in CRLF lose the carriage return.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // Only a '#' in the first column makes a comment line.
        if (line.empty() || line.front() == '#')
            continue;

        auto reject = [&](std::string_view why) {
            out.errors.push_back("line " + std::to_string(lineNo) + ": " + std::string(why));
        };
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            reject("no tab after the id");
            continue;
        }
        int32_t id = 0;
        const std::string_view idText = line.substr(0, tab);
        // The id must be the whole field: "12 " or "12a" leave characters after the number and are
        // rejected.
        const auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
        if (ec != std::errc {} || end != idText.data() + idText.size()) {
            reject("the id is not a number");
            continue;
        }
        const std::string_view quoted = line.substr(tab + 1);
        // Everything after the tab must start and end with a quote; inner quotes stay part of the
        // text, so "a"b" gives a"b.
        if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') {
            reject("the text is not between double quotes");
            continue;
        }
        const int32_t language = id / kIdsPerLanguage;
        // Examples: 999 is language 0 and 15001 language 15, both rejected; 1537 is language 1 but
        // text number 537 is not in use.
        if (id < 0 || language < kEnglish || language > kLanguageCount
            || !isTextNumberInUse(id % kIdsPerLanguage)) {
            reject("id " + std::to_string(id) + " is not a text id");
            continue;
        }
        out.entries.push_back({ id, std::string(quoted.substr(1, quoted.size() - 2)) });
    }

    // A stable sort keeps file order among equal ids, so unique below keeps the first occurrence.
    // Only the lowest repeated id gets a message, but every repeat is dropped.
    std::stable_sort(out.entries.begin(), out.entries.end(),
        [](const TextEntry& a, const TextEntry& b) { return a.id < b.id; });
    const auto dup = std::adjacent_find(out.entries.begin(), out.entries.end(),
        [](const TextEntry& a, const TextEntry& b) { return a.id == b.id; });
    if (dup != out.entries.end()) {
        out.errors.push_back("id " + std::to_string(dup->id) + " appears more than once");
        out.entries.erase(std::unique(out.entries.begin(), out.entries.end(),
                              [](const TextEntry& a, const TextEntry& b) { return a.id == b.id; }),
            out.entries.end());
    }
    return out;
}

LangTable::LangTable(std::vector<TextEntry> entries)
    : entries_(std::move(entries))
{
    // Entries may come unsorted from any caller, and byId needs them sorted.
    std::stable_sort(
        entries_.begin(), entries_.end(), [](const TextEntry& a, const TextEntry& b) { return a.id < b.id; });
}

std::optional<std::string_view> LangTable::byId(int32_t id) const
{
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), id, idBefore);
    if (it == entries_.end() || it->id != id)
        return std::nullopt;
    return it->text;
}

std::optional<std::string_view> LangTable::text(int16_t language, int32_t n) const
{
    // Example: text(7, 475) tries id 7475 and then the English id 1475.
    if (language < kEnglish || language > kLanguageCount || !isTextNumberInUse(n))
        return std::nullopt;
    if (auto own = byId(language * kIdsPerLanguage + n))
        return own;
    return byId(kEnglish * kIdsPerLanguage + n);
}

const LangTable& LangTable::builtIn()
{
    // Parsed once; a line that breaks the format is left out (the tests keep the file clean).
    static const LangTable table(parseTexts(embeddedTexts()).entries);
    return table;
}

} // namespace common::lang
