#pragma once
// The preset sequence page's lists: the presets not in the sequence, the sequence itself,
// the dwell choice, and what OK keeps when the recorder refuses the new sequence.
#include "common/devicecmd/PtzCommands.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup::nvr::presets {

inline constexpr std::array<int, 9> kDwellSeconds { 1, 2, 3, 5, 10, 20, 30, 45, 60 };
inline constexpr int kDefaultDwell = 3; // 5 seconds

struct SequenceLists {
    std::vector<std::string> presets; // "n:name"
    std::vector<std::string> sequence;
    int presetSel = -1, seqSel = -1;
    int dwell = kDefaultDwell; // position in kDwellSeconds
};

// Eight entries "n:name" for n = 1..8 from an XML reply (first preset of each number).
std::vector<std::string> XmlPresetEntries(const Module_XML::PresetListRec& reply);
// The first eight items of a plain-CGI preset answer, unchanged.
std::vector<std::string> CgiPresetEntries(std::string_view answer);
// Moves the entries the recorder's sequence names (in its order, each once) into the sequence.
void PlaceSequence(SequenceLists& lists, std::string_view numbers);
// The dwell position for "seconds" text; the default when no entry equals it.
int DwellForSeconds(std::string_view seconds);
// The dwell position a plain-CGI recorder reported; the default outside 0..8.
int DwellForPosition(int32_t position);

// What opening the page found. complete: the reading ran to its end, so the controls get
// their family's state; otherwise they keep theirs.
struct SequenceOpening {
    SequenceLists lists;
    int16_t message = 0; // 0, or 7 when the sequence query got no readable answer
    bool complete = false;
};
// "KDT856": the 4101 presets (none: both lists stay empty, no message) and the 32858 reply.
SequenceOpening XmlOpening(
    const std::optional<Module_XML::PresetListRec>& presets, std::string_view seqReply);
// The other families: the command-8 answer, the sequence list and the dwell position.
SequenceOpening CgiOpening(std::string_view presetAnswer, std::string_view sequence, int32_t dwellPosition);

// The controls after an opening: "OrlaqPro" only shows. A reading that did not complete
// leaves only Cancel, so OK cannot overwrite the recorder's sequence with lists it never read.
struct SequenceControls {
    bool ok = true, cancel = true;
    bool edit = true; // the four list buttons, the dwell list and the preset list
};
SequenceControls SequenceControlsFor(std::string_view deviceType, bool readingComplete = true);

void AddSelected(SequenceLists& lists);
void RemoveSelected(SequenceLists& lists);
void MoveUp(SequenceLists& lists);
void MoveDown(SequenceLists& lists);

struct MoveButtons {
    bool up = true, down = true;
};
MoveButtons MoveButtonsFor(const SequenceLists& lists);

// "3,1,2": the first character of each sequence entry; empty for an empty sequence.
std::string SequenceText(const SequenceLists& lists);

// After OK's write: a refused write shows 722 and keeps the lists and OK as they were.
struct SequenceWriteOutcome {
    int16_t message = 0; // 0 or 722
    bool clearLists = false;
    bool okEnabled = true;
    bool save = false; // mark the channel, save and return to the channel page
};
SequenceWriteOutcome AfterSequenceWrite(bool accepted);

} // namespace setup::nvr::presets
