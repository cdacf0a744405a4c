#pragma once
// The alert sender (mail, FTP, alert server) and its send queue, as the start-up and the
// shutdown see it. The defaults are "nothing configured, nothing queued".
#include <QString>

#include <cstdint>

namespace viewer::events {

class AlertSender {
public:
    virtual ~AlertSender() = default;
    virtual void LoadSendEvent() { }
    virtual void UnloadSendEvent() { }
    // RunEventAction: System Start (13), System Stop (14), and the events event reception
    // takes in (15 client analytics, 16 recorder events).
    virtual void RunEventAction(int16_t /*action*/, int32_t /*channel*/, const QString& /*text*/) { }
    virtual void DisableSendTimer() { }
    virtual int SendQueueItemCount() { return 0; }
    virtual void CheckNeedToSend() { }
    virtual int SendsInProgress() { return 0; }
};

} // namespace viewer::events
