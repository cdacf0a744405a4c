#pragma once
// The service form's event side: takes the events of the kernel's analytics, the recorders'
// event-notify links and the protocol sessions' notify messages; queues motion triggers back
// to the recorders, keeps threat and object-loss alarms until their reset, runs the event
// actions and opens pop-ups in system mode; sends the queued triggers and keeps manual
// recording alive. User-interface thread only.
#include "viewer/device/DeviceRecords.h"
#include "viewer/events/EventReception.h"
#include "viewer/events/NonResetAlarms.h"
#include "viewer/events/PopupSlots.h"
#include "viewer/events/ResetEvents.h"
#include "viewer/events/TriggerRequests.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace common::time {
class Clock;
}
namespace platform::quillon {
class Quillon;
}
namespace viewer::fullscreen {
class Popups;
}

namespace viewer::events {

class AlertSender;
class AnalyticsKernel;

inline constexpr size_t kMaxQueuedTriggers = 1000;
inline constexpr int64_t kManualRecordEvery_ms = 10000;
inline constexpr int kAccountIdTimeout_s = 5;
inline constexpr int kTriggerTimeout_s = 10;

struct EventServiceContext {
    // The ports event reception acts through; null while their feature is not plugged in.
    std::function<AlertSender*()> alerts;
    std::function<fullscreen::Popups*()> popups;
    // The kernel and the CGI control of the control host; null while there is none.
    std::function<AnalyticsKernel*()> kernel;
    std::function<platform::quillon::Quillon*()> quillon;
    // The viewer's close state; whether pop-ups are wanted (system mode with Event Notify).
    std::function<bool()> closing;
    std::function<bool()> popupsWanted;
    std::function<int16_t()> loginGroup;
    // Rebuilds the open windows' reset lists.
    std::function<void()> refreshResetLists;
    // Where pop-ups stack; the screen's available area by default.
    std::function<PopupArea()> popupArea;
    const common::time::Clock* clock = nullptr;
};

class EventService : public EventReception, public ResetEvents {
public:
    explicit EventService(EventServiceContext context);
    void setClock(const common::time::Clock* clock) { context_.clock = clock; }

    // ---- intake ----
    void Drumvane_OnIMDetectStart(int32_t channelCode, int32_t mode, int64_t timeUtc, int32_t triggerId);
    void Drumvane_OnRemoteHostEvent(int32_t connectionId, int32_t time, int32_t event, int32_t channel);
    void Live_Zephyrix_OnNotifyEvent(int32_t connectionId, const std::string& text);
    // The current-event entry of a notify text; lTime -1 when it yields none.
    device::CurrentEventRec XMLParser_NotifyEvent(int32_t connectionId, const std::string& text) const;
    // A finished tagged CGI request routed by its name; only trigger replies are known, and
    // they change nothing.
    void GetTransmitReturn(const std::string& tag, const std::string& reply);

    // ---- EventReception ----
    void SendMotionTriggers() override;
    void ManualRecordKeepAlive() override;
    void SetManualRecordList(int server, const std::string& channels) override;
    void EventTimerTick() override;

    // ---- ResetEvents ----
    const std::vector<NonResetEventRec>& NonResetEventList() override { return alarms_.List(); }
    void ResetEvent(
        int32_t index, const std::string& type, int32_t channel, int32_t time, int32_t trigger) override;
    QPixmap GetEventIcon(int32_t typeCode) override;

    // Read by tests and the shutdown.
    const std::deque<MDTriggerItem>& QueuedTriggers() const { return triggers_; }
    int32_t AccountId(int server) const { return accountIds_[static_cast<size_t>(server)]; }
    const PopupSlots& Popups() const { return popupSlots_; }

private:
    void queueTrigger(const MDTriggerItem& item);
    void recorderEvent(int32_t server, int32_t channelIndex, std::string_view word, bool closing);
    void popupOpen(int32_t channelCode);
    void sendTrigger(const MDTriggerItem& item);
    void sendManualRecord(int server, const std::string& list);
    void askAccountId(int server);
    int64_t nowMs() const;
    int64_t nowUtc() const;
    bool closing() const { return context_.closing && context_.closing(); }
    AlertSender* alerts() const { return context_.alerts ? context_.alerts() : nullptr; }
    fullscreen::Popups* popups() const { return context_.popups ? context_.popups() : nullptr; }

    EventServiceContext context_;
    std::deque<MDTriggerItem> triggers_;
    bool triggerCapLogged_ = false;
    NonResetAlarms alarms_;
    PopupSlots popupSlots_;
    std::array<std::string, 16> manualLists_ {};
    std::array<int32_t, 16> accountIds_ {};
    int64_t manualDueMs_ = 0;
};

} // namespace viewer::events
