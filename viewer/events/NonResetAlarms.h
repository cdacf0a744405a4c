#pragma once
// The analytics alarms that wait for the operator's reset, in the order they came. Bounded:
// past the cap new alarms are refused (one log record), so a flood cannot exhaust memory.
#include "viewer/events/ResetEvents.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace viewer::events {

inline constexpr size_t kMaxWaitingAlarms = 1000;

class NonResetAlarms {
public:
    NonResetAlarms();
    // The list as windows read it: one entry with its reset flag set when nothing waits.
    const std::vector<NonResetEventRec>& List() const { return list_; }
    size_t WaitingCount() const;
    // False when the list is full and the alarm was refused.
    bool Add(int32_t channelCode, int32_t time, const std::string& word, int32_t triggerId);
    // Removes the entry at index; false (nothing changed) for an index outside the list or
    // the empty marker.
    bool Remove(int32_t index);

private:
    std::vector<NonResetEventRec> list_;
    bool capLogged_ = false;
};

} // namespace viewer::events
