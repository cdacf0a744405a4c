#pragma once
// Committing the recorder of the detail page into the working copies: a recorder without
// channels is offered for removal, an emptied name is refused, a rename reaches its e-map
// nodes and icons, and every channel that now points at another camera loses its icon
// place, regions and analytics settings (a channel left without address loses its camera
// fields too). Patterns and start-up lists follow.
#include "common/db/KDTProInfo.h"

#include <cstdint>
#include <string>

namespace setup::nvr {

class AfterRecorderChange;

// The detail page's edit copy of one recorder.
struct RecorderEdit {
    int16_t number = 0; // 1-16
    Module_DB_Access::KDTInfo current;
    Module_DB_Access::KDTProInfo currentPro;
    std::string nameBox; // the name as typed in the detail page
};

// Copies slot number - 1 of the working copies into a fresh edit, channel markers clear.
RecorderEdit OpenRecorder(int16_t number);

enum class CommitCheck : int8_t {
    Commit,
    AskRemoval, // no channel with an address: text 721, and 720 on No
    EmptyName, // text 553: the name may not be emptied
};
CommitCheck CheckCommit(const RecorderEdit& edit);

// Resets what hung on channels whose camera changed, comparing with the working slot.
void CheckChannelhasChanged(RecorderEdit& edit);
// Steps after a Commit check: rename, channel changes, markers, the write-back into the
// working copies, then patterns and start-up lists (modes 0 and 1).
void CommitRecorder(RecorderEdit& edit, AfterRecorderChange& after);

// Analytics settings of one channel back to their defaults; keepMotion leaves the motion pair.
void ResetChannelAnalytics(int slot, int ch, bool keepMotion);
// Drops the recorder's regions of channel ch; true when a row was dropped (lists compacted).
bool DropChannelRegions(int slot, int ch);
// Puts channel ch's e-map icon back at the origin under `parent`.
void ResetChannelIcon(int slot, int ch, const std::string& parent);

} // namespace setup::nvr
