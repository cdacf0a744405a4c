/*
 * Sends alert-server requests through the CGI control and remembers each handle it gets back. When
 * the control reports the answer for one of those handles, that request is released; answers for
 * other handles are ignored.
 */
#include "common/notify/QuillonAlertRequester.h"

#include "common/log/Module_Log.h"
#include "platform/quillon/Quillon.h"

namespace common::notify {

QuillonAlertRequester::QuillonAlertRequester(platform::quillon::Quillon& control)
    : control_(control)
{
    connect(&control_, &platform::quillon::Quillon::TransmitCommandReceive, this, [this](int handle, int) {
        if (handles_.erase(handle) > 0)
            control_.ReleaseRequest(1, handle);
    });
}

void QuillonAlertRequester::sendAlert(const AlertServerQueueItem& item)
{
    control_.setTimeout(10);
    const int handle = control_.SendCGI(QString::fromStdString(item.host), item.port,
        QString::fromStdString(item.user), QString::fromStdString(item.password), 0,
        QString::fromStdString(item.path), QString(), QStringLiteral("-"), 0, 0);
    // A handle of 0 or less is logged with the host and the code only, and is not tracked.
    if (handle <= 0) {
        Module_Log::LogError("formSendEvent - SendAlert",
            "alert request to " + item.host + " refused (" + std::to_string(handle) + ")");
        return;
    }
    handles_.insert(handle);
}

} // namespace common::notify
