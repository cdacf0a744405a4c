#pragma once
// Event reception: the tables it decides by, the event queue the service form drains, the
// client motion triggers and the manual-recording keep-alive. The defaults receive nothing.
namespace viewer::events {

class EventReception {
public:
    virtual ~EventReception() = default;
    // MotionROI, ObjectLossROI, TripwireLine and the analytics settings.
    virtual void LoadAnalyticsSettings() { }
    virtual void LoadEventHandling() { }
    virtual void SendMotionTriggers() { }
    virtual void ManualRecordKeepAlive() { }
    // Hands the oldest queued event to the registered windows.
    virtual void DispatchOldestEvent() { }
    virtual void ReleaseEventQueues() { }
    virtual void ClearRegisteredEventWindows() { }
};

} // namespace viewer::events
