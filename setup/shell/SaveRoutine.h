#pragma once
// The single save routine: every family that owns working copies adds its steps (what is
// pending, how it is written); a save runs the pending steps in their fixed order and
// answers which settings areas changed, so the caller can announce them afterwards.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace setup::shell {

// The settings areas a save announces; also the menu rows 0-10.
enum class SettingsArea : int16_t {
    System = 0,
    Recorders = 1,
    Analytics = 2,
    UsersGroups = 3,
    EventHandling = 4,
    EventServers = 5,
    EMap = 6,
    ScreenLayout = 7,
    Startup = 8,
    VideoWall = 9,
    Decoders = 10,
};

struct SaveStep {
    int order = 0; // steps run in ascending order
    std::optional<SettingsArea> area {}; // none: written without an announcement
    std::string_view family {};
    std::function<bool()> pending {}; // a working copy carries a modified marker
    std::function<void()> write {}; // copies the working copy back, clears the markers, writes
};

class SaveRoutine {
public:
    // False when a step with the same order exists or a function is missing.
    bool add(SaveStep step);
    bool HasUnsavedChanges() const;
    // Runs every pending step in order; the changed areas, each once, in the order of
    // their first step.
    std::vector<SettingsArea> SaveCheck();
    size_t size() const { return steps_.size(); }

private:
    std::vector<SaveStep> steps_; // kept sorted by order
};

} // namespace setup::shell
