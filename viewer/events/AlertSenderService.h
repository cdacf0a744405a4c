#pragma once
// The viewer's alert sender: the event actions, the three send queues and their 500 ms
// sender, with its own CGI command control for alert-server requests. Loaded at start-up
// (or by the first notification), drained by the shutdown.
#include "viewer/events/AlertSender.h"

#include <memory>

namespace common::time {
class Clock;
}
namespace common::notify {
class AlertSender;
class EventActions;
class QuillonAlertRequester;
class WarningSound;
} // namespace common::notify
namespace platform::quillon {
class Quillon;
}

namespace viewer::events {

class AlertSenderService final : public AlertSender {
public:
    explicit AlertSenderService(const common::time::Clock& clock);
    ~AlertSenderService() override;

    void LoadSendEvent() override;
    void UnloadSendEvent() override;
    void RunEventAction(int16_t action, int32_t channel, const QString& text) override;
    void DisableSendTimer() override;
    int SendQueueItemCount() override;
    void CheckNeedToSend() override;
    int SendsInProgress() override;

    // Null until loaded.
    common::notify::AlertSender* sender() const { return sender_.get(); }

private:
    const common::time::Clock& clock_;
    std::unique_ptr<platform::quillon::Quillon> control_;
    std::unique_ptr<common::notify::QuillonAlertRequester> requester_;
    std::unique_ptr<common::notify::WarningSound> sound_;
    std::unique_ptr<common::notify::AlertSender> sender_;
    std::unique_ptr<common::notify::EventActions> actions_;
};

} // namespace viewer::events
