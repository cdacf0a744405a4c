#pragma once
// The protocol control: lasting sessions with recorders and decoder units of the XML
// families. A session is a TCP connection to the device's streaming port (or, with flag 1,
// its HTTP port upgraded to a session) carrying length-prefixed XML documents; a login by
// proof comes first, then service status 9 tells that commands can be sent. The wire is
// described in docs/protocols.md. Members keep the callers' names (dispatch ids in brackets).
//
// Threads: called on the owner's (user-interface) thread; every event is raised there to
// every connected listener. No member blocks.
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace pugi {
class xml_node;
}

namespace platform::zephyrix {

class Session;
class VideoDisplay;

// Service statuses raised by OnNotifyServiceStatus.
namespace status {
inline constexpr int kClosed = 0; // the device closed the session
inline constexpr int kConnected = 1; // connected, login under way
inline constexpr int kReady = 9; // logged in: commands can be sent
inline constexpr int kConnectFailed = -1; // refused, unreachable, or no answer within the time-out
inline constexpr int kLoginRefused = -2; // the device refused the account
inline constexpr int kProtocolError = -3; // the device sent something that is no session message
} // namespace status

class Zephyrix : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxSessions = 65536; // ids stay within 16 bits
    static constexpr int kDefaultTimeoutSeconds = 60;
    // Receives the JPEG picture of a RequestSnapshot.
    using PictureTarget = std::function<void(const QByteArray& jpeg)>;

    explicit Zephyrix(QObject* parent = nullptr);
    ~Zephyrix() override;

    // [59] Seconds to connect and log in, and of silence after which a session is lost.
    int Timeout() const { return timeoutSeconds_; }
    void setTimeout(int seconds);
    // [74] Starts a session; its id (the lowest free one, from 0), or -1 for unusable
    // arguments and -2 when every id is in use. flag 0: port is the streaming port;
    // flag 1: port is the HTTP port.
    int Connect(const QString& address, int port, const QString& user, const QString& password,
        const QString& application, int flag);
    // [27] Ends the session and frees its id; 0, or -1 for an unknown id.
    int Disconnect(int id);
    // [5] Sends one XML command document over a ready session; 0, or -1 when the session is
    // not ready and -4 when the text is no well-formed XML document. The flag is accepted as
    // the callers pass it.
    int SendCommand(int id, bool flag, const QString& commandText);
    // The same member under the name the decoder playback uses.
    int SendXML(int id, bool flag, const QString& commandText) { return SendCommand(id, flag, commandText); }
    // [24] Asks for the recorded picture of a channel (1..64) at a UTC time; the picture goes
    // to target and OnRequestSnapshot(requestId, result) follows. 0, or -1 when not ready.
    int RequestSnapshot(int id, PictureTarget target, int channel, qint64 timeUtc, int requestId);
    // [1] Shows channel (1..64) of a ready session's device live on the display, about five
    // pictures a second; a display shows one channel at a time, so an earlier one stops. The
    // last argument is accepted as the callers pass it. 0, -1 when the session is not ready,
    // -2 for a channel out of range.
    int AttachVideo(VideoDisplay& display, int id, int channel, int stream);
    // [2] Stops the display's video and takes its picture away; 0, or -1 when it had none.
    int DetachVideo(VideoDisplay& display);
    // [29] 1 while the live picture is shown, 0 while the first one is awaited, -1 without
    // one: never attached, the channel refused by the device, or the session ended.
    int VideoState(const VideoDisplay& display) const;
    // [32] "width,height" of the live picture in pixels; empty before the first picture.
    QString VideoSize(const VideoDisplay& display) const;
    // [56] Seconds since 1970 as "year,month,day,hour,minute,second" of the local clock.
    static QString TimeToText(qint64 seconds);

    // Ids of the sessions held, for tests and diagnostics.
    int sessionCount() const { return static_cast<int>(sessions_.size()); }

signals:
    void OnResponse(int id, const QString& text);
    void OnNotifyEvent(int id, const QString& text);
    void OnNotifyChannelStatus(int id, int channel, int status);
    void OnNotifyServiceStatus(int id, int status);
    void OnRequestSnapshot(int requestId, int result);

private:
    friend class Session;
    void snapshotDone(int requestId, int result, const QByteArray& jpeg);
    void videoMessage(int sessionId, const pugi::xml_node& root);
    void sessionEnded(int sessionId);

    struct VideoLink {
        VideoDisplay* display = nullptr;
        std::weak_ptr<const void> alive;
        int session = -1; // -1 once the video has ended
        int videoId = 0;
        int state = 0; // as VideoState answers
        QSize size;
    };
    const VideoLink* videoOf(const VideoDisplay& display) const;
    void stopVideo(const VideoLink& link);

    int timeoutSeconds_ = kDefaultTimeoutSeconds;
    std::map<int, Session*> sessions_; // children of this object, deleted later so a handler may disconnect
    std::map<int, PictureTarget> snapshotTargets_;
    std::map<const VideoDisplay*, VideoLink> videos_;
    int nextVideoId_ = 1;
};

} // namespace platform::zephyrix
