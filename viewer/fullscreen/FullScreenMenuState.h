#pragma once
// The full-screen pop-up menu's enabled and checked states for the window and pane that
// were right-clicked, decided without widgets.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace viewer::fullscreen {

struct MenuInputs {
    int slot = 0; // the clicked window
    int16_t mode = 0; // its running sequence
    bool content = false; // CheckSEQContent of that mode
    std::span<const int16_t> modes; // every window's sequence
    int32_t paneChannel = -1; // the channel the clicked pane shows
    int32_t savedChannel = -1; // the channel stored for the pane
    bool allOsdOn = false;
    bool savedChannelOsdOn = false;
    int16_t osdSize = 1, osdColor = 0; // the pane's stored indexes
    bool anyRecorder = false; // a recorder slot has an address
    bool anyNamedPattern = false;
};

struct MenuStates {
    bool pattern = true, split = true, channel = true, osd = true, initial = true;
    bool seqByChannel = true, seqByRecorder = true, seqByPattern = true;
    // Check marks: a mode's entry, or nothing when the marks stay as they are; 0 unticks all.
    std::optional<int16_t> seqTicked;
    bool osdAll = false;
    std::optional<bool> osdChannel; // nothing: stays as it was
    std::optional<int16_t> sizeTicked, colourTicked; // nothing: no entry ticked
};

MenuStates PrepareMenu(const MenuInputs& in);

// The split of split entry 0-8; 0 for any other index.
int SplitOfEntry(int index);

// The check marks after a mode's sequence entry: 0 unticks all three; a mode ticks its
// own only when its content runs, otherwise the marks stay.
std::optional<int16_t> SequenceTicks(int16_t mode, bool content);

// A sequence entry (mode 1-3) chosen while `running` runs.
enum class SeqChoice { Start, Stop, Ask };
SeqChoice ChooseSequence(int16_t running, int16_t chosen);

// The question text of a sequence entry: 88, 89, 90.
int32_t SequenceQuestion(int16_t chosen);

// The set-up page a window's mode opens: recorder and pattern pages for 2 and 3, else the
// channel page.
int SequenceSetupPage(int16_t mode);

// "&" doubled, so that a pattern name shows as it is written.
std::string EscapeMenuText(const std::string& text);

} // namespace viewer::fullscreen
