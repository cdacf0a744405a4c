#pragma once
// What the simulated device is and how it behaves: account, identity, handler tables,
// injected faults and the log of what it received. Shared between the caller's thread
// (tests, the simulator program) and the device's own thread, so every access locks.
#include "tools/simulator/devicehttp/SessionVideo.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QTcpSocket;

namespace pugi {
class xml_node;
}

namespace simulator::devicehttp {

enum class AuthMode { None, Basic, Digest };
enum class DeviceKind { Recorder, Decoder };
// Faults of the HTTP side: Refuse resets each connection, Stall never answers, Malformed
// answers bytes that are no HTTP reply, Huge answers a valid reply of hugeReplyBytes,
// CloseAfterPost carries out a POST and then closes the connection without a reply,
// ServerError answers every request with 500.
enum class Fault { None, Refuse, Stall, Malformed, Huge, CloseAfterPost, ServerError };

struct HttpRequest {
    QByteArray method;
    QByteArray target; // as received, still encoded
    QByteArray path; // decoded path without the query
    std::map<QByteArray, QString> query; // decoded names and values
    std::map<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QString user; // the authenticated account, empty without login
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "text/plain";
    QByteArray body;
    bool stall = false; // received, never answered (the connection stays open)
};

// One request as the device saw it, for tests.
struct ReceivedRequest {
    QByteArray method;
    QByteArray target;
    QByteArray body; // as received
    QByteArray xmlCommand; // the decoded xml= value of an /xmlcmd.cgi post
    QString user;
};

// Every request line the device read, with the account it named and the status it got
// (0 when it got no reply), for tests.
struct LoggedRequest {
    QByteArray requestLine;
    QString claimedUser; // the user name of the Authorization header, empty without one
    int status = 0;
};

using CgiHandler = std::function<HttpResponse(const HttpRequest&)>;
// The handler of this path answers every path that has none of its own.
inline const QByteArray kCatchAllPath = "*";
// Writes the answer itself on the raw socket (faults of the byte stream); runs on the
// device's thread and owns the connection from then on.
using RawHandler = std::function<void(const HttpRequest&, QTcpSocket*)>;
// Gets the CMD element of a command; returns the RESPONSE document's text (empty: no answer).
using XmlHandler = std::function<std::string(const pugi::xml_node& cmd)>;
// Gets the camera and the numbered parameters; returns the reply text ("OK" and results;
// empty: no answer).
using CommandHandler = std::function<QByteArray(int camera, const std::map<int, QString>& params)>;
// A command handler's reply that the device answers with a server error (the command failed).
inline const QByteArray kCommandRefused = "Error: command refused\n";

// A protocol session's recorded picture: a JPEG (result 0), a failure result, or no answer.
struct SnapshotAnswer {
    int result = 0;
    QByteArray jpeg;
    bool stall = false;
};
using SnapshotHandler = std::function<SnapshotAnswer(int channel, qint64 timeUtc)>;

struct DeviceConfig {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 httpPort = 0; // 0: the system picks one
    quint16 sessionPort = 0; // the streaming port that protocol sessions use
    bool ssdp = false; // answer device searches
    QHostAddress ssdpAddress = QHostAddress::LocalHost;
    quint16 ssdpPort = 0; // 1900 with joinMulticast for a real segment
    bool joinMulticast = false;
    AuthMode auth = AuthMode::Basic;
    QString realm = QStringLiteral("Recorder");
    QString user = QStringLiteral("admin");
    QString password = QStringLiteral("admin");
    DeviceKind kind = DeviceKind::Recorder;
    QString name = QStringLiteral("Recorder-1");
    QString brand = QStringLiteral("Simulated");
    QString model = QStringLiteral("SIM-NVR16");
    QString uuid; // made up at start when empty
    int channels = 16;
};

class DeviceState {
public:
    explicit DeviceState(DeviceConfig config);

    DeviceConfig config() const;
    void setAuthMode(AuthMode mode);
    void setAccount(const QString& user, const QString& password);
    void setFault(Fault fault);
    Fault fault() const;
    void setHugeReplyBytes(qint64 bytes);
    qint64 hugeReplyBytes() const;
    // Every reply, a 401 included, leaves this long after its request was read.
    void setReplyDelayMs(int ms);
    int replyDelayMs() const;
    // Another account the device accepts besides config().user.
    void addAccount(const QString& user, const QString& password);
    // The password of an account, empty when the device does not know it.
    std::optional<QString> passwordOf(const QString& user) const;

    void setCgiHandler(const QByteArray& path, CgiHandler handler);
    void setXmlHandler(int commandId, XmlHandler handler);
    void setCommandHandler(int commandCode, CommandHandler handler);
    CgiHandler cgiHandler(const QByteArray& path) const;
    void setRawHandler(const QByteArray& path, RawHandler handler);
    RawHandler rawHandler(const QByteArray& path) const;
    XmlHandler xmlHandler(int commandId) const;
    CommandHandler commandHandler(int commandCode) const;
    // Empty: every snapshot request gets a small grey picture.
    void setSnapshotHandler(SnapshotHandler handler);
    SnapshotHandler snapshotHandler() const;
    // Live video, faults and counters of the protocol sessions.
    SessionVideo& sessionVideo() { return *sessionVideo_; }

    void record(ReceivedRequest request);
    std::vector<ReceivedRequest> received() const;
    void clearReceived();
    void logRequest(LoggedRequest entry);
    std::vector<LoggedRequest> requestLog() const;
    // 401 replies to requests that named this user (empty: to requests without credentials).
    int unauthorizedCount(const QString& claimedUser) const;

    // Filled in by the device once it listens.
    void setPorts(quint16 http, quint16 session, quint16 ssdp);
    quint16 httpPort() const;
    quint16 sessionPort() const;
    quint16 ssdpPort() const;

private:
    mutable std::mutex mutex_;
    DeviceConfig config_;
    Fault fault_ = Fault::None;
    qint64 hugeReplyBytes_ = 256 * 1024;
    std::map<QByteArray, CgiHandler> cgi_;
    std::map<QByteArray, RawHandler> raw_;
    std::map<int, XmlHandler> xml_;
    std::map<int, CommandHandler> commands_;
    SnapshotHandler snapshot_;
    std::unique_ptr<SessionVideo> sessionVideo_ = std::make_unique<SessionVideo>();
    std::vector<ReceivedRequest> received_;
    std::vector<LoggedRequest> requestLog_;
    std::map<QString, QString> extraAccounts_;
    int replyDelayMs_ = 0;
    quint16 httpPort_ = 0;
    quint16 sessionPort_ = 0;
    quint16 ssdpPort_ = 0;
};

} // namespace simulator::devicehttp
