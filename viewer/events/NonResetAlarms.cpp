/*
 * Keeps the waiting alarms in a vector that always holds at least one entry. A reset-flagged
 * marker stands for the empty list; Add replaces it and Remove restores it.
 */
#include "viewer/events/NonResetAlarms.h"

#include "common/log/Module_Log.h"

namespace viewer::events {
namespace {
NonResetEventRec emptyMarker()
{
    NonResetEventRec r;
    r.bReset = true;
    return r;
}
} // namespace

NonResetAlarms::NonResetAlarms()
    : list_ { emptyMarker() }
{
}

size_t NonResetAlarms::WaitingCount() const
{
    return NothingWaits(list_) ? 0 : list_.size();
}

bool NonResetAlarms::Add(int32_t channelCode, int32_t time, const std::string& word, int32_t triggerId)
{
    if (WaitingCount() >= kMaxWaitingAlarms) {
        // capLogged_ keeps a flood from writing one record per refused alarm, and Remove clears it
        // once the list drops below the cap.
        if (!capLogged_)
            Module_Log::LogError("Form_Service - AddNonResetEvent",
                "the list of alarms waiting for a reset is full; new alarms are refused");
        capLogged_ = true;
        return false;
    }
    NonResetEventRec r;
    r.bReset = false;
    // The channel code and trigger id are narrowed to 16 bits.
    r.iChannelCode = static_cast<int16_t>(channelCode);
    r.lTime = time;
    r.sType = word;
    r.iTriggerID = static_cast<int16_t>(triggerId);
    if (NothingWaits(list_))
        list_.clear();
    list_.push_back(std::move(r));
    return true;
}

bool NonResetAlarms::Remove(int32_t index)
{
    // The marker is no real alarm, so index 0 of an empty list is refused.
    if (NothingWaits(list_) || index < 0 || static_cast<size_t>(index) >= list_.size())
        return false;
    list_.erase(list_.begin() + index);
    if (list_.empty())
        list_.push_back(emptyMarker());
    if (list_.size() < kMaxWaitingAlarms)
        capLogged_ = false;
    return true;
}

} // namespace viewer::events
