/*
 * Turns the right-clicked window's and pane's stored settings into the pop-up menu's enabled flags
 * and check marks, without touching widgets. It also supplies the small lookups the menu handlers
 * use: the split for an entry, whether a sequence entry starts, stops or asks, a question number,
 * a set-up page and escaped menu text. PrepareMenu gets its sequence marks from SequenceTicks, so
 * the menu and the sequence handler agree on when a mode's own entry is ticked.
 */
#include "viewer/fullscreen/FullScreenMenuState.h"

namespace viewer::fullscreen {

MenuStates PrepareMenu(const MenuInputs& in)
{
    MenuStates s;
    s.seqTicked = SequenceTicks(in.mode, in.content);
    // A running sequence with content owns the layout.
    const bool running = in.mode >= 1 && in.mode <= 3 && in.content;
    // The pattern, split, channel and initial entries are disabled together only while mode 1-3
    // runs with content; mode 0, or a mode without content, leaves them enabled.
    s.pattern = s.split = s.channel = s.initial = !running;
    // OSD entries need a channel in the pane; a size or colour index outside its range leaves the
    // optional empty, so no entry is ticked.
    s.osd = in.paneChannel != -1;
    if (s.osd) {
        if (in.osdSize >= 0 && in.osdSize <= 2)
            s.sizeTicked = in.osdSize;
        if (in.osdColor >= 0 && in.osdColor <= 6)
            s.colourTicked = in.osdColor;
    }
    s.osdAll = in.allOsdOn;
    // Without a stored channel, osdChannel stays empty and the check mark is left as it was.
    if (in.savedChannel >= 0)
        s.osdChannel = in.savedChannelOsdOn;
    if (!in.anyRecorder) {
        s.seqByChannel = s.seqByRecorder = s.seqByPattern = false;
    } else {
        int first = -1;
        for (size_t i = 0; i < in.modes.size(); ++i)
            if (in.modes[i] != 0) {
                first = static_cast<int>(i);
                break;
            }
        // Only the first window running a sequence may start another one by channel or recorder;
        // e.g. modes {0,2,0} with slot 1 gives first 1 and enables them, but slot 2 disables them.
        const bool free = first == -1 || first == in.slot;
        s.seqByChannel = s.seqByRecorder = free;
        s.seqByPattern = in.anyNamedPattern;
    }
    return s;
}

int SplitOfEntry(int index)
{
    static constexpr int splits[] = { 1, 4, 6, 9, 13, 16, 25, 36, 64 };
    // Index 9 or -1 gives 0.
    return index >= 0 && index < 9 ? splits[index] : 0;
}

std::optional<int16_t> SequenceTicks(int16_t mode, bool content)
{
    if (mode == 0)
        return int16_t { 0 };
    if (mode >= 1 && mode <= 3 && content)
        return mode;
    return std::nullopt;
}

SeqChoice ChooseSequence(int16_t running, int16_t chosen)
{
    if (running == 0)
        return SeqChoice::Start;
    if (running == chosen)
        return SeqChoice::Stop;
    return SeqChoice::Ask;
}

int32_t SequenceQuestion(int16_t chosen)
{
    return 87 + chosen;
}

int SequenceSetupPage(int16_t mode)
{
    // Mode 2 gives page 1, mode 3 gives page 2, and any other mode gives page 0.
    return mode == 2 || mode == 3 ? mode - 1 : 0;
}

std::string EscapeMenuText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c;
        // "a&b" becomes "a&&b".
        if (c == '&')
            out += '&';
    }
    return out;
}

} // namespace viewer::fullscreen
