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

// What a step's write did. Failed: the writer rolled back and logged; the markers stay set
// and the area is not announced. WrittenQuietly: rows rewritten without an operator's
// change to announce (a recorder marked only for rewriting).
enum class SaveOutcome : uint8_t { Written, WrittenQuietly, Failed };

// The fixed writing order: system, recorders, analytics, screen layout, start-up settings,
// patterns, groups and users, e-map, event servers, video walls, decoders, event handling.
namespace SaveOrder {
inline constexpr int System = 10, Recorders = 20, Analytics = 30, ScreenLayout = 40, Startup = 50,
                     Patterns = 60, UsersGroups = 70, EMap = 80, EventServers = 90, VideoWall = 100,
                     Decoders = 110, EventHandling = 120;
}

struct SaveStep {
    int order = 0; // steps run in ascending order (SaveOrder)
    std::optional<SettingsArea> area {}; // none: written without an announcement
    std::string_view family {};
    std::function<bool()> pending {}; // a working copy carries a modified marker
    // Copies the working copy back and writes; clears the markers only when the write held.
    std::function<SaveOutcome()> write {};
};

class SaveRoutine {
public:
    // False when a step with the same order exists or a function is missing.
    bool add(SaveStep step);
    bool HasUnsavedChanges() const;
    // Runs every pending step in order; the areas written, each once, in ascending area
    // number (the order they are announced in). A failed step announces nothing.
    std::vector<SettingsArea> SaveCheck();
    size_t size() const { return steps_.size(); }

private:
    std::vector<SaveStep> steps_; // kept sorted by order
};

} // namespace setup::shell
