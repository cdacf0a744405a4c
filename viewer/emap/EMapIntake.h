#pragma once
// The e-map's share of the control host's events: each source turned into the common
// alert of a camera. No widgets; "now" from the clock port.
#include "common/time/Clock.h"
#include "viewer/device/ControlEventListeners.h"
#include "viewer/emap/EMapState.h"

namespace viewer::emap {

class EMapIntake : public viewer::device::ControlEventListener {
public:
    EMapIntake(EMapState& state, const common::time::Clock& clock)
        : state_(state)
        , clock_(clock)
    {
    }
    void AnalyticsAlarm(int32_t channelCode, int32_t mode, int32_t timeInSec) override;
    // The recorder is the slot whose event link has the connection id; the first such slot
    // with a camera of the channel takes the event.
    void LinkEvent(int32_t connectionId, int32_t time, int32_t event, int32_t channel) override;
    void NotifyEvent(const viewer::device::CurrentEventRec& event) override;

private:
    EMapState& state_;
    const common::time::Clock& clock_;
};

} // namespace viewer::emap
