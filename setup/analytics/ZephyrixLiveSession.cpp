/*
 * Adapts the control host's Zephyrix control to LiveSessionPort by passing each call through.
 * Connect also files each new session in the optional service-status table. At most one status
 * listener stays connected, and it is dropped when it is replaced or when the session is
 * destroyed.
 */
#include "setup/analytics/ZephyrixLiveSession.h"

#include "platform/glimmerpen/Glimmerpen.h"
#include "platform/zephyrix/Zephyrix.h"

namespace setup::analytics {

ZephyrixLiveSession::ZephyrixLiveSession(
    platform::zephyrix::Zephyrix& control, std::vector<int16_t>* statusTable)
    : control_(control)
    , statusTable_(statusTable)
{
}

ZephyrixLiveSession::~ZephyrixLiveSession()
{
    QObject::disconnect(statuses_);
}

int ZephyrixLiveSession::Connect(const QString& address, int port, const QString& user,
    const QString& password, const QString& application, int flag)
{
    const int id = control_.Connect(address, port, user, password, application, flag);
    // A negative id opens no entry. The table grows with -1 fill to reach the id: id 3 on a table
    // of size 2 gives size 4 with entry 2 at -1, and then entry 3 is set to 0.
    if (statusTable_ && id >= 0 && std::size_t(id) >= statusTable_->size())
        statusTable_->resize(std::size_t(id) + 1, -1);
    if (statusTable_ && id >= 0)
        (*statusTable_)[std::size_t(id)] = 0;
    return id;
}

int ZephyrixLiveSession::Disconnect(int id)
{
    return control_.Disconnect(id);
}

int ZephyrixLiveSession::AttachVideo(
    platform::glimmerpen::Glimmerpen& control, int session, int channel, int flag)
{
    return control_.AttachVideo(control, session, channel, flag);
}

void ZephyrixLiveSession::DetachVideo(platform::glimmerpen::Glimmerpen& control)
{
    control_.DetachVideo(control);
}

int ZephyrixLiveSession::VideoState(platform::glimmerpen::Glimmerpen& control)
{
    return control_.VideoState(control);
}

QString ZephyrixLiveSession::VideoSize(platform::glimmerpen::Glimmerpen& control)
{
    return control_.VideoSize(control);
}

void ZephyrixLiveSession::setStatusListener(StatusListener listener)
{
    // The previous connection is always dropped first, and an empty listener leaves none. The
    // control itself is the context object, so the connection also ends when the control is
    // destroyed.
    QObject::disconnect(statuses_);
    if (listener)
        statuses_ = QObject::connect(&control_, &platform::zephyrix::Zephyrix::OnNotifyServiceStatus,
            &control_, [l = std::move(listener)](int id, int status) { l(id, status); });
}

} // namespace setup::analytics
