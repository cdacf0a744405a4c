#pragma once
// The add-recorder wizard's decisions as plain data and functions: the free recorder
// numbers, the manual entry check, the search list with its ticks and the 16-slot limit,
// the candidates handed to detection, and when the form may close.
#include "common/db/Globals.h"
#include "setup/nvr/BatchDetection.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace setup::nvr {

inline constexpr int kRecorderLimit = 16;

enum class WizardPage : int8_t { Choice = 0, Search = 1, Status = 2, Detail = 3 };

// Recorder numbers (slot + 1) of the free slots, ascending.
std::vector<int16_t> FreeRecorderNumbers(const Module_DB_Access::KDTArray& working);
int ConfiguredRecorders(const Module_DB_Access::KDTArray& working);

// Page 0's manual entry as typed.
struct ManualEntry {
    std::string name, address, port, user, password;
    int16_t recorderNumber = 0; // the NVR number combo's choice
};
enum class EntryBox : int8_t { Name = 0, Address = 1, Port = 2, User = 3, Password = 4 };
struct EntryCheck {
    bool ok = true;
    int16_t text = 0; // the refusal's text
    EntryBox focus = EntryBox::Name;
};
// resolve: the host-name lookup (empty when the name does not resolve).
EntryCheck CheckInput(
    const ManualEntry& entry, const std::function<std::string(const std::string&)>& resolve);
NVRCandidate CandidateFromEntry(const ManualEntry& entry);
// The port box's key filter: digits and Backspace pass; everything else is dropped.
bool PortKeyPasses(char32_t key);

// Page 1's search list.
enum class Tick : int8_t { Unticked, Ticked, Configured };
struct FoundDevice {
    std::string name, address;
    int32_t httpPort = 80;
    std::string brand, model;
};
struct SearchRow {
    Tick tick = Tick::Unticked;
    FoundDevice device;
};
struct SearchList {
    std::vector<SearchRow> rows;
    bool selectAll = false; // the select-all box
};
SearchList BuildSearchList(const std::vector<FoundDevice>& found, const Module_DB_Access::KDTArray& working);
// A click on row r's tick: ticks while the limit allows, unticks a ticked row; a configured
// row never changes. The select-all box then shows whether the limit is reached.
void ClickRow(SearchList& list, size_t row, const Module_DB_Access::KDTArray& working);
// The select-all box set to `ticked`: from the top, rows are ticked while the limit allows
// (ticks made before are counted first); unticked, every row is unticked.
void SelectAll(SearchList& list, bool ticked, const Module_DB_Access::KDTArray& working);
std::vector<NVRCandidate> CandidatesFromSearch(const SearchList& list);

// Whether closing the form (Esc, the window's close) is allowed: page 2 ends only through
// OK, which gives the new recorders their rights before it saves.
bool MayClose(WizardPage page, bool detecting);

} // namespace setup::nvr
