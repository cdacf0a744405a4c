#pragma once
// The live sequence as a record and pure functions: the dwell taken at Start, the 999 ms
// tick that counts down and waits for the kernel's stream removals, and which row or page
// each step shows. The panel carries the answers out on the grid.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace viewer::sequence {

enum class SeqMode : int { All = 0, Recorder = 1, Pattern = 2 };

inline constexpr int kDwellMin_s = 5;
inline constexpr int kDwellMax_s = 300;

// One row of a check list as the steps read it.
struct SeqRow {
    bool ticked = false;
    std::string split; // "1", "4", ... "64"; anything else shows nothing
    int32_t target = 0; // recorder row: the row number; pattern row: the list index
};

// The dwell from the box: clamped to 5..300; an empty or unreadable box gives 5.
int DwellFromBox(std::string_view box);

// The split of a row text when it is one of the nine splits.
std::optional<int16_t> SplitOfText(std::string_view text);

// The first ticked row after `current` (1-based; 0 for none), wrapping once to row 1;
// nullopt when no row is ticked.
std::optional<int> NextTickedRow(std::span<const SeqRow> rows, int current);

// What a step or Start puts on the grid.
struct SeqShow {
    enum class Kind { Nothing, AllPage, Row } kind = Kind::Nothing;
    int16_t split = 0;
    int row = 0; // 1-based row shown (Row)
    int32_t target = 0; // the row's target (Row)
};

struct SequenceState {
    SeqMode mode = SeqMode::All;
    bool running = false;
    int dwell = 10;
    int tickCount = 0;
    int box = 10; // what the dwell box shows
    int row = 0; // the row the recorder or pattern sequence shows; 0 none
    int16_t viewSplit = 0; // SEQ ALL's view size; 0 none chosen
    int32_t allNext = 0; // where the next SEQ ALL page begins
    int32_t allShown = 0; // channels shown since the SEQ ALL cycle began
};

// Start and Stop both first show the first ticked row in the list modes.
SeqShow FirstRowShow(SequenceState& s, std::span<const SeqRow> rows);

// Start: takes the dwell from the box and runs.
void Started(SequenceState& s, std::string_view box);
// Stop: the box shows the dwell again.
void Stopped(SequenceState& s);

// One tick. `pendingRemovals` is the kernel's count of stream modules still to be removed.
// Returns what to show when a step is due; Nothing while counting down or waiting.
SeqShow Tick(SequenceState& s, int32_t pendingRemovals, std::span<const SeqRow> rows);

// After a SEQ ALL page: the cycle starts over once every channel the user may watch was
// shown (`permitted`; none permitted starts over at once).
void AllPageShown(SequenceState& s, int32_t nextStart, int32_t used, int32_t permitted);

} // namespace viewer::sequence
