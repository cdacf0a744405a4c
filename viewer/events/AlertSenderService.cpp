/*
 * Owns the viewer's alert chain: a command control, an alert requester on it, a warning sound, the
 * alert sender with its queues and timer, and the event actions that fill those queues.
 * LoadSendEvent builds them in that order, each on the one before, and UnloadSendEvent tears them
 * down in reverse so that no part outlives what it refers to. Until the chain is loaded, the count
 * queries answer 0 and the timer and send calls do nothing, while RunEventAction loads it first.
 */
#include "viewer/events/AlertSenderService.h"

#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/log/Module_Log.h"
#include "common/notify/AlertSender.h"
#include "common/notify/EventActions.h"
#include "common/notify/QuillonAlertRequester.h"
#include "common/notify/WarningSound.h"
#include "common/syslog/SystemLog.h"
#include "platform/quillon/Quillon.h"

namespace viewer::events {

AlertSenderService::AlertSenderService(const common::time::Clock& clock)
    : clock_(clock)
{
}

AlertSenderService::~AlertSenderService()
{
    // Unloading here closes the control even when the caller never unloaded.
    UnloadSendEvent();
}

void AlertSenderService::LoadSendEvent()
{
    // A loaded sender marks the whole chain as built, so a second call changes nothing.
    if (sender_)
        return;
    control_ = std::make_unique<platform::quillon::Quillon>();
    // The control is initialised before the requester is built on it.
    control_->Initialize();
    requester_ = std::make_unique<common::notify::QuillonAlertRequester>(*control_);
    sound_ = std::make_unique<common::notify::SdlWarningSound>();
    sender_ = std::make_unique<common::notify::AlertSender>(clock_, *requester_);
    common::notify::EventActionPorts ports;
    ports.saveSystemLog = [](int32_t at, std::string_view user, std::string_view text) {
        Module_DB_Access::SaveSystemLog(at, user, text);
    };
    ports.writeMessageFile = [](std::string_view text, std::string_view suffix) {
        const auto& basic = Module_DB_Access::BasicDefaultInfo();
        return Module_Log::ListenTxtFile(
            text, basic.sSystemName, basic.sSystemIP, common::app::LoginUserName(), suffix);
    };
    ports.sound = sound_.get();
    // The actions write into the sender's own queues and report through the ports, so they are
    // made after the sender.
    actions_ = std::make_unique<common::notify::EventActions>(sender_->queues(), clock_, std::move(ports));
    // The timer starts only once the actions can already queue records.
    sender_->startTimer();
}

// Records still queued are dropped; a job still running ends with its client.
void AlertSenderService::UnloadSendEvent()
{
    // The actions hold the sender's queues and go first; the control is closed only after its
    // requester is gone.
    actions_.reset();
    sender_.reset();
    sound_.reset();
    requester_.reset();
    if (control_)
        control_->Close();
    control_.reset();
}

void AlertSenderService::RunEventAction(int16_t action, int32_t channel, const QString& text)
{
    // Loads the chain on the first event, so an action never runs without its queues.
    LoadSendEvent();
    actions_->RunEventAction(action, channel, text.toStdString());
}

void AlertSenderService::DisableSendTimer()
{
    if (sender_)
        sender_->stopTimer();
}

int AlertSenderService::SendQueueItemCount()
{
    return sender_ ? sender_->queuedCount() : 0;
}

void AlertSenderService::CheckNeedToSend()
{
    if (sender_)
        sender_->CheckNeedToSend();
}

int AlertSenderService::SendsInProgress()
{
    return sender_ ? sender_->sendsInProgress() : 0;
}

} // namespace viewer::events
