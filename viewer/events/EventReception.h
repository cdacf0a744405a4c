#pragma once
// Event reception: the tables it decides by, the service timer's work, the client motion
// triggers and the manual-recording keep-alive. The defaults receive nothing.
#include <string>

namespace viewer::events {

class EventReception {
public:
    virtual ~EventReception() = default;
    // MotionROI, ObjectLossROI, TripwireLine and the analytics settings.
    virtual void LoadAnalyticsSettings() { }
    virtual void LoadEventHandling() { }
    // One tick of the motion-trigger sender: at most one queued trigger leaves.
    virtual void SendMotionTriggers() { }
    // The manual-recording keep-alive; sends when due (at a change, then every 10 s).
    virtual void ManualRecordKeepAlive() { }
    // The pane tools' list of a recorder's channels in manual recording ("1,3"; counted
    // from 1); a change is sent at once.
    virtual void SetManualRecordList(int /*server*/, const std::string& /*channels*/) { }
    // The service form's 1 s tick: pop-ups whose keep time ran out are closed.
    virtual void EventTimerTick() { }
    virtual void ReleaseEventQueues() { }
    virtual void ClearRegisteredEventWindows() { }
};

} // namespace viewer::events
