#pragma once
// The CGI command control: HTTP requests to recorders and cameras, plain CGI GETs,
// XML commands posted to /xmlcmd.cgi and numbered device commands, each known by a
// request handle until it is released. Members keep the names and argument orders the
// callers use (dispatch ids in brackets); docs/protocols.md describes the wire.
//
// Threads: every member is called on the owner's (user-interface) thread, and the two
// events are raised there, to every connected listener. The requests themselves run on
// the control's worker thread. A blocking member waits for its reply without running
// the caller's event loop, so no handler runs in between; it waits at most the time-out.
// Requests to one device leave one after another in the order they were made.
#include "platform/quillon/QuillonCodes.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace platform::quillon {

class QuillonEngine;
struct HttpJob;
struct HttpOutcome;

class Quillon : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutSeconds = 60;
    static constexpr qint64 kDefaultMaxReplyBytes = 4 * 1024 * 1024;
    static constexpr int kMaxHeldRequests = 1024;
    // A finished request that nobody releases (many callers never do) is freed this long
    // after it last changed, so the handle table cannot fill up.
    static constexpr int kDefaultReclaimAfterMs = 120000;

    explicit Quillon(QObject* parent = nullptr);
    ~Quillon() override;

    // [1] Time-out in seconds of the requests that follow; 0 or less means 60.
    int Timeout() const { return timeoutSeconds_; }
    void setTimeout(int seconds);
    // [3] Ends every request without events and frees every handle.
    void Close();
    // [4] Prepares the control; calling it again does no harm.
    void Initialize();
    // [6] A new prepared device command (argument 0); its handle, or -101.
    int CreateCommand(int reserved = 0);
    // [7] Frees a handle: kind 1 for SendCGI/PostXML requests, 0 for commands (both are
    // accepted for either). A request still running is finished quietly without an event.
    // 0 when freed, -102 for a handle that is not held (so a second release does no harm),
    // -3 while a blocking call still waits for it.
    int ReleaseRequest(int kind, int handle);
    // [9] Runs a device command and waits for it; its handle, or a negative code.
    int ExecuteCommand(const QString& address, int port, const QString& user, const QString& password,
        int reserved, int commandCode, int cameraId, int reserved2 = 1, int reserved3 = -1);
    // [10] Result number index of an executed or sent command; empty when it has none.
    QString GetCommandResult(int handle, int index);
    // [11] Posts an ActionXmlBody. wait 1 returns when the reply is in; 0 returns at once
    // and TransmitCommandReceive follows. The reply flag is accepted as callers pass it.
    int PostXML(const QString& address, int port, const QString& user, const QString& password, int reserved,
        const QString& actionXmlBody, int wait, int replyFlag);
    // [12] The reply text of a request (the RESPONSE document of a PostXML).
    QString GetXMLReply(int handle) const;
    // [16] Sets parameter code of a prepared command; 0, or -102 for an unknown handle.
    int SetCommandParam(int handle, int code, const QString& value);
    // [17] Sends a prepared command. wait 1 returns after the device answered (the handle or
    // a negative code); 0 returns the handle at once and GroupCommandReceive follows.
    int SendCommand(int handle, const QString& address, int port, const QString& user,
        const QString& password, int reserved, int cameraId, int commandCode, int wait);
    // [19] An HTTP GET of the path with its query (a POST when body is not empty).
    int SendCGI(const QString& address, int port, const QString& user, const QString& password, int reserved,
        const QString& path, const QString& body, const QString& tag, int wait, int mode);
    // [20] The reply text of a request.
    QString GetCGIReply(int handle) const;
    // [21] The reply text of a sent or executed command.
    QString GetCommandReply(int handle) const;
    // [22] The tag given to SendCGI; empty for other requests.
    QString GetRequestTag(int handle) const;

    // Bound of one reply; a longer one fails with -106.
    void setMaxReplyBytes(qint64 bytes) { maxReplyBytes_ = bytes; }
    void setReclaimAfterMs(int ms);
    // Called every everyMs on the owner's thread while a blocking member waits, so the owner
    // can repaint its window; the caller's event loop still does not run. Empty: nothing.
    void setWaitTick(std::function<void()> tick, int everyMs = 50);
    // Number of handles held, for tests and diagnostics.
    int heldHandles() const { return static_cast<int>(entries_.size()); }

signals:
    // A non-waiting SendCGI or PostXML finished: status 1 = reply ready, else a negative code.
    // A failed request is freed right after this event.
    void TransmitCommandReceive(int handle, int status);
    // A prepared command sent without waiting finished: kind is its command code, result 1
    // on success or a negative code. A failed command is freed right after this event.
    void GroupCommandReceive(int handle, int kind, int result);

private:
    enum class Kind { Cgi, Xml, Command };
    enum class State { Prepared, Running, Done };
    struct Entry {
        Kind kind = Kind::Cgi;
        State state = State::Prepared;
        bool blocking = false;
        bool released = false;
        QString tag;
        QByteArray reply;
        int status = 0;
        int commandCode = 0;
        std::map<int, QString> params;
        std::uint64_t jobId = 0;
        qint64 touchedMs = 0;
    };

    void ensureStarted();
    void stopEngine();
    int allocateHandle();
    int submit(int handle, HttpJob job, bool blocking);
    void onJobFinished(std::uint64_t jobId, const HttpOutcome& outcome);
    void reclaim();
    const Entry* find(int handle) const;
    bool fillJob(HttpJob& job, const QString& address, int port, const QString& user, const QString& password,
        QByteArray target) const;
    int timeoutMs() const;

    int timeoutSeconds_ = kDefaultTimeoutSeconds;
    qint64 maxReplyBytes_ = kDefaultMaxReplyBytes;
    int reclaimAfterMs_ = kDefaultReclaimAfterMs;
    std::function<void()> waitTick_;
    int waitTickMs_ = 50;
    int nextHandle_ = 1;
    std::uint64_t nextJobId_ = 1;
    std::map<int, Entry> entries_;
    std::map<std::uint64_t, int> handleOfJob_;
    QElapsedTimer clock_;
    QTimer* reclaimTimer_ = nullptr;
    std::unique_ptr<QuillonEngine> engine_;
};

} // namespace platform::quillon
