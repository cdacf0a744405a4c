/*
 * Serves camera pages and byte-level HTTP faults on a DeviceState, and records when each request
 * arrives. CameraPages keeps all mutable state in one Shared object under a mutex, and every
 * handler it installs holds only a weak_ptr to it. Once the CameraPages is destroyed, its handlers
 * answer 404 "gone" or abort the socket instead of touching freed state. Hold faults park sockets
 * in Shared until releaseHeld writes them. RefusedPort separately reserves a loopback port that
 * accepts no connections.
 */
#include "tools/simulator/devicehttp/CameraPages.h"

#include <QPointer>
#include <QTcpSocket>

#include <algorithm>
#include <arpa/inet.h>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace simulator::devicehttp {

// Shared between CameraPages and its installed handlers. Every field is read and written under
// `mutex`.
struct CameraPages::Shared {
    mutable std::mutex mutex;
    DeviceState* state = nullptr;
    std::vector<Arrival> arrivals;
    // Sockets held by Hold faults, each with its full reply. QPointer notices a socket that was
    // deleted meanwhile.
    std::vector<std::pair<QPointer<QTcpSocket>, QByteArray>> held;
    std::map<QByteArray, int> servers, events; // name -> number
    std::vector<QByteArray> objects;
    // The counters only grow, so a removed object's number is never handed out again.
    int nextServer = 0, nextEvent = 0, nextAction = 0;
    bool failEvent = false;

    void arrived(const HttpRequest& r)
    {
        std::lock_guard lock(mutex);
        arrivals.push_back({ r.path, r.target, std::chrono::steady_clock::now() });
    }
};

namespace {

// Reason phrases for the status line; any status not listed gets "Error".
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    default:
        return "Error";
    }
}

void writeAndClose(QTcpSocket* socket, const QByteArray& bytes)
{
    socket->write(bytes);
    socket->flush();
    socket->disconnectFromHost();
}

// A complete reply with Content-Length and Connection: close, so the client knows where the body
// ends.
QByteArray plain(int status, const QByteArray& body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " " + reason(status)
        + "\r\nContent-Type: text/plain\r\n" + "Content-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

// Brand 2's parameter pages: Network.RTSP and Brand, and the event-server groups.
HttpResponse axisParam(CameraPages::Shared& s, const HttpRequest& r)
{
    s.arrived(r);
    // Reads through count and at, because operator[] would insert into the query map.
    const QString action = r.query.count("action") ? r.query.at("action") : QString();
    const QString group = r.query.count("group") ? r.query.at("group") : QString();
    if (action == "list") {
        QByteArray body;
        // The groups are a comma list. Unknown names add nothing, and a request naming none of the
        // known ones answers "Error -1 getting param".
        for (const QString& g : group.split(',')) {
            if (g == "Network.RTSP.Port")
                body += "Network.RTSP.Port=554\n";
            else if (g == "Network.RTSP.Enabled")
                body += "Network.RTSP.Enabled=yes\n";
            else if (g == "Brand.Brand")
                body += "Brand.Brand=AXIS\n";
            else if (g == "Brand.ProdNbr")
                body += "Brand.ProdNbr=211\n";
            else if (g == "Network.HostName")
                body += "Network.HostName=axis-cam\n";
            else if (g == "Brand.ProdShortName")
                body += "Brand.ProdShortName=AXIS 211\n";
        }
        return { 200, "text/plain", body.isEmpty() ? QByteArray("Error -1 getting param\n") : body };
    }
    // Update is acknowledged without changing any value.
    if (action == "update")
        return { 200, "text/plain", "OK\n" };
    // The lock is taken only after arrived(), which locks the same non-recursive mutex itself.
    std::lock_guard lock(s.mutex);
    if (action == "add" && group == "EventServers.HTTP") {
        const int n = s.nextServer++;
        s.objects.push_back("EventServers.HTTP.H" + QByteArray::number(n));
        return { 200, "text/plain", "H" + QByteArray::number(n) + " OK\n" };
    }
    if (action == "add" && group == "Event") {
        // The failure is one-shot: the flag is cleared, so the following event add succeeds again.
        if (s.failEvent) {
            s.failEvent = false;
            return { 200, "text/plain", "Error: err=-8 no more events\n" };
        }
        const int n = s.nextEvent++;
        s.objects.push_back("Event.E" + QByteArray::number(n));
        return { 200, "text/plain", "E" + QByteArray::number(n) + " OK\n" };
    }
    // One counter serves every Actions group. The object's name is the group plus ".A<n>", for
    // example "Event.E0.Actions.A0".
    if (action == "add" && group.endsWith(".Actions")) {
        const int n = s.nextAction++;
        s.objects.push_back(group.toUtf8() + ".A" + QByteArray::number(n));
        return { 200, "text/plain", "A" + QByteArray::number(n) + " OK\n" };
    }
    if (action == "remove") {
        for (const QString& g : group.split(',')) {
            const QByteArray name = g.toUtf8();
            // Removes each named object and everything beneath it by name prefix. For example,
            // removing "Event.E0" also drops "Event.E0.Actions.A0" but not "Event.E01".
            s.objects.erase(std::remove_if(s.objects.begin(), s.objects.end(),
                                [&](const QByteArray& o) { return o == name || o.startsWith(name + "."); }),
                s.objects.end());
        }
        return { 200, "text/plain", "OK\n" };
    }
    return { 200, "text/plain", "Error -1\n" };
}

} // namespace

CameraPages::CameraPages(DeviceState& state)
    : shared_(std::make_shared<Shared>())
{
    shared_->state = &state;
    std::weak_ptr<Shared> weak = shared_;
    state.setCgiHandler("/axis-cgi/admin/param.cgi", [weak](const HttpRequest& r) {
        const auto s = weak.lock();
        return s ? axisParam(*s, r) : HttpResponse { 404, "text/plain", "gone\n" };
    });
    // Brand 1's PTZ command keeps the device's own handler; its arrivals are logged too.
    const CommandHandler ptz = state.commandHandler(6);
    state.setCommandHandler(6, [weak, ptz](int camera, const std::map<int, QString>& params) {
        if (const auto s = weak.lock()) {
            HttpRequest r;
            r.path = "/command.cgi";
            s->arrived(r);
        }
        return ptz ? ptz(camera, params) : QByteArray("OK\n");
    });
}

void CameraPages::setFault(const QByteArray& path, PathFault fault, int status, QByteArray body)
{
    std::weak_ptr<Shared> weak = shared_;
    // A raw handler writes the bytes itself, which lets each case shape the HTTP stream beyond
    // what an HttpResponse can express.
    shared_->state->setRawHandler(
        path, [weak, fault, status, body](const HttpRequest& r, QTcpSocket* socket) {
            const auto s = weak.lock();
            if (!s)
                return socket->abort();
            s->arrived(r);
            // The socket deletes itself once it disconnects, including the held and stalled ones
            // when the peer gives up.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            switch (fault) {
            case PathFault::Status:
                return writeAndClose(socket, plain(status, {}));
            case PathFault::BadAccount:
                return writeAndClose(socket, plain(200, "ERROR: bad account/password\n"));
            case PathFault::CloseDelimited:
                return writeAndClose(socket, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body);
            case PathFault::Chunked: {
                QByteArray out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
                // Hex chunk sizes of at most 3 bytes. For example, "hello" is sent as
                // "3\r\nhel\r\n2\r\nlo\r\n0\r\n\r\n".
                for (qsizetype i = 0; i < body.size(); i += 3) {
                    const QByteArray field = body.mid(i, 3);
                    out += QByteArray::number(field.size(), 16) + "\r\n" + field + "\r\n";
                }
                out += "0\r\n\r\n";
                return writeAndClose(socket, out);
            }
            case PathFault::OneByteWrites: {
                const QByteArray all = plain(status, body);
                for (const char c : all) {
                    socket->write(&c, 1);
                    socket->flush();
                    // Each byte waits up to 100 ms to be written, so this blocks the handler for
                    // the whole reply.
                    socket->waitForBytesWritten(100);
                }
                socket->disconnectFromHost();
                return;
            }
            case PathFault::HugeHead:
                return writeAndClose(socket,
                    "HTTP/1.1 200 OK\r\nX-Padding: " + QByteArray(1500, 'p')
                        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            case PathFault::Hold: {
                std::lock_guard lock(s->mutex);
                // The reply is stored with the socket and written only by releaseHeld.
                s->held.emplace_back(socket, plain(status, body));
                return;
            }
            // Nothing is written and the socket stays open until the peer closes it.
            case PathFault::Stall:
                return;
            }
        });
}

void CameraPages::servePlain(const QByteArray& path, QByteArray body)
{
    std::weak_ptr<Shared> weak = shared_;
    shared_->state->setCgiHandler(path, [weak, body](const HttpRequest& r) {
        if (const auto s = weak.lock())
            s->arrived(r);
        return HttpResponse { 200, "text/plain", body };
    });
}

void CameraPages::releaseHeld()
{
    // The list is swapped out under the lock, and the writes happen afterwards without holding it.
    std::vector<std::pair<QPointer<QTcpSocket>, QByteArray>> held;
    {
        std::lock_guard lock(shared_->mutex);
        held.swap(shared_->held);
    }
    for (auto& entry : held) {
        if (!entry.first)
            continue;
        QTcpSocket* raw = entry.first.data();
        const QByteArray bytes = entry.second;
        // The write runs in the socket's own thread via invokeMethod. The bytes are copied into
        // the lambda because `held` ends with this function.
        QMetaObject::invokeMethod(raw, [raw, bytes] { writeAndClose(raw, bytes); });
    }
}

std::size_t CameraPages::held() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->held.size();
}

std::vector<CameraPages::Arrival> CameraPages::arrivals() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->arrivals;
}

std::vector<QByteArray> CameraPages::eventObjects() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->objects;
}

void CameraPages::failNextEvent(bool fail)
{
    std::lock_guard lock(shared_->mutex);
    shared_->failEvent = fail;
}

RefusedPort::RefusedPort()
{
    // On failure fd_ stays negative and port() stays 0.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // The zeroed address leaves port 0, so bind picks a free loopback port, which getsockname then
    // reads back. Without listen, connections to it are refused.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
}

RefusedPort::~RefusedPort()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace simulator::devicehttp
