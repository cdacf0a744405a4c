/*
 * Turns each of the three listener callbacks into an AlertChannel call on the shared e-map state,
 * stamped with the clock's current monotonic milliseconds. Each callback first checks its channel
 * or time and drops the event if it is out of range. The event type is translated according to the
 * source.
 */
#include "viewer/emap/EMapIntake.h"

#include "common/db/Globals.h"
#include "viewer/emap/EMapEventTypes.h"

namespace viewer::emap {

void EMapIntake::AnalyticsAlarm(int32_t channelCode, int32_t mode, int32_t timeInSec)
{
    // Only codes from 0 to kMaxRecorders * kChannelsPerRecorder - 1 are accepted; any other code
    // is dropped.
    if (channelCode < 0 || channelCode >= kMaxRecorders * kChannelsPerRecorder)
        return;
    AlertChannel(state_, channelCode, TranslateIntelligentType(mode), timeInSec, clock_.monotonicMs());
}

void EMapIntake::LinkEvent(int32_t connectionId, int32_t time, int32_t event, int32_t channel)
{
    const auto& list = Module_DB_Access::KDTList();
    for (size_t slot = 0; slot < list.size(); ++slot) {
        // Slots with no recorder IP are skipped, as are slots whose event connection id differs.
        if (list[slot].sKDT_IP.empty() || list[slot].lKDT_EventConnID != connectionId)
            continue;
        const auto code = LinkChannelCode(static_cast<int>(slot), channel);
        if (!code)
            return; // a channel outside 1-64 would name another recorder's camera
        // A slot with no camera on this channel lets later slots with the same connection id take
        // the event.
        if (CameraOfChannel(state_.nodes, *code) < 0)
            continue;
        AlertChannel(state_, *code, PlainEventType(event), time, clock_.monotonicMs());
        return;
    }
}

void EMapIntake::NotifyEvent(const viewer::device::CurrentEventRec& event)
{
    // An event whose time is 0 or negative is dropped.
    if (event.lTime <= 0)
        return;
    const auto code = NotifyChannelCode(event.iServer, event.iChannel);
    if (!code)
        return;
    AlertChannel(state_, *code, PlainEventType(event.iEventType), event.lTime, clock_.monotonicMs());
}

} // namespace viewer::emap
