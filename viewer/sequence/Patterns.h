#pragma once
// The user's patterns as pure functions over the pattern list: the name check, add, rename,
// delete with the list compacted and renumbered, and the channel list a new pattern takes.
#include "common/views/ViewRecords.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace viewer::sequence {

using PatternVector = std::vector<Module_DB_Access::PatternInfo>;

inline constexpr size_t kPatternNameMax = 50;

enum class PatternNameCheck {
    Ok,
    Empty, // the editor stays open
    Comma, // refused: pattern names are kept in ","-separated lists
    TooLong,
    Repeat, // text 141
};

// `oldName` is the name under edit (empty for a new pattern); names compare exactly.
PatternNameCheck CheckPatternName(const PatternVector& list, std::string_view name, std::string_view oldName);

// Keeps the named entries in order and numbers them from 1; one empty entry stands for none.
void RedimPattern(PatternVector& list);

// "c0,c1,..." of the first `split` panes; an empty pane gives -1.
std::string PatternChannels(std::span<const int32_t> paneChannels, int split);

// Appends a pattern and renumbers.
void AddPattern(
    PatternVector& list, std::string_view owner, std::string_view name, int16_t split, std::string channels);

// The named entries of the list, for readers that skip the empty one.
int NamedPatternCount(const PatternVector& list);

// The grid's rows: named entries sorted by name, each with its list index.
struct PatternGridRow {
    int16_t id = 0;
    int16_t split = 0;
    std::string name;
    int listIndex = 0;
};
std::vector<PatternGridRow> PatternGridRows(const PatternVector& list);

// The name editor: closed, open on a new pattern, or open on a rename of entry `listIndex`.
struct PatternEditor {
    enum class Mode { Closed, New, Rename } mode = Mode::Closed;
    int listIndex = -1;
    std::string oldName;
};

// Enter in the editor. On Created and Renamed the list is changed, compacted and numbered;
// `before` holds the list as it was, `oldId` the renamed entry's number.
struct PatternCommit {
    enum class Kind { KeepOpen, Refused, Created, Renamed } kind = Kind::KeepOpen;
    PatternNameCheck check = PatternNameCheck::Ok;
    int oldId = 0;
    std::string oldName;
    PatternVector before;
};
PatternCommit CommitPatternName(PatternVector& list, const PatternEditor& editor, std::string_view text,
    std::string_view owner, int16_t split, std::string channels);

// The delete button on the entry `listIndex`: ignored while a new pattern is being named
// (its row has no entry) and for an entry without a name.
struct PatternDelete {
    bool deleted = false;
    int oldId = 0;
    std::string name;
    PatternVector before;
};
PatternDelete DeletePatternAt(PatternVector& list, const PatternEditor& editor, int listIndex);

} // namespace viewer::sequence
