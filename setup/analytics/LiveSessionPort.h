#pragma once
// What the settings page uses of the protocol control: its own session with the recorder, the
// live picture of one channel on the drawing control, and the session's service statuses.
// The program hands the form its control host's instance behind this port; tests hand a fake.
#include <QString>

#include <functional>

namespace platform::glimmerpen {
class Glimmerpen;
}

namespace setup::analytics {

class LiveSessionPort {
public:
    using StatusListener = std::function<void(int connectionId, int status)>;
    virtual ~LiveSessionPort() = default;
    // A session id, negative when refused.
    virtual int Connect(const QString& address, int port, const QString& user, const QString& password,
        const QString& application, int flag)
        = 0;
    virtual int Disconnect(int id) = 0;
    virtual int AttachVideo(platform::glimmerpen::Glimmerpen& control, int session, int channel, int flag)
        = 0;
    virtual void DetachVideo(platform::glimmerpen::Glimmerpen& control) = 0;
    virtual int VideoState(platform::glimmerpen::Glimmerpen& control) = 0; // 1 while a picture is shown
    virtual QString VideoSize(platform::glimmerpen::Glimmerpen& control) = 0; // "704,480"
    // Every service status of every session goes to the listener, on the owner's thread, until
    // it is replaced; an empty listener stops them.
    virtual void setStatusListener(StatusListener listener) = 0;
};

} // namespace setup::analytics
