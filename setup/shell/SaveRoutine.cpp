/*
 * Holds the registered steps sorted by order number and runs the pending ones in that order. It
 * collects the areas of the steps whose write reports Written.
 */
#include "setup/shell/SaveRoutine.h"

#include <algorithm>

namespace setup::shell {

bool SaveRoutine::add(SaveStep step)
{
    if (!step.pending || !step.write)
        return false;
    // Binary search keeps steps_ sorted on insert. An equal order found here means the slot is
    // taken, so orders 25 and 30 can share an area but never a number.
    const auto at = std::ranges::lower_bound(steps_, step.order, {}, &SaveStep::order);
    if (at != steps_.end() && at->order == step.order)
        return false;
    steps_.insert(at, std::move(step));
    return true;
}

bool SaveRoutine::HasUnsavedChanges() const
{
    return std::ranges::any_of(steps_, [](const SaveStep& s) { return s.pending(); });
}

std::vector<SettingsArea> SaveRoutine::SaveCheck()
{
    std::vector<SettingsArea> changed;
    for (const auto& step : steps_) {
        if (!step.pending())
            continue;
        const SaveOutcome outcome = step.write();
        // WrittenQuietly, Failed and area-less steps add nothing. Two steps with one area, such as
        // orders 25 and 30 for Analytics, announce it once.
        if (outcome == SaveOutcome::Written && step.area
            && std::ranges::find(changed, *step.area) == changed.end())
            changed.push_back(*step.area);
    }
    // Sorting by enum value gives area-number order, not write order: users (3), written at order
    // 70, come before event handling (4), written at 120.
    std::ranges::sort(changed);
    return changed;
}

} // namespace setup::shell
