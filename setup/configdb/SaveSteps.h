#pragma once
// The save steps of the tables written here (system defaults with the autostart entry,
// recorders, screen layout, users), added to the shell's one save routine.
#include "setup/shell/SaveRoutine.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace setup::configdb {

struct SaveStepContext {
    std::filesystem::path viewer; // the viewer program the autostart entry starts
    std::function<int16_t()> monitorCount = [] { return int16_t { 1 }; };
    std::function<void()> recordersWritten = [] {}; // the analytics overview polls again
};

void AddSaveSteps(setup::shell::SaveRoutine& routine, SaveStepContext context);

// Before anything is written: with every user deleted the logged-in user becomes the
// anonymous user, so this save's log lines already carry that name.
void FallBackToAnonymous();

} // namespace setup::configdb
