/*
 * Serves the device's HTTP side over Qt TCP sockets. Each connection keeps a byte buffer; every
 * readyRead appends to it and handles as many complete requests as it holds, in arrival order.
 * handleOne parses one request, checks the login and applies the configured fault, then route
 * picks the XML command, numbered command, description or CGI answer. reply writes the answer now
 * or after the state's delay. A connection is not processed while stalled or while a delayed reply
 * is pending, and it leaves the table when it closes or is handed to a session or raw handler.
 */
#include "tools/simulator/devicehttp/DeviceHttpServer.h"

#include "tools/simulator/devicehttp/DeviceHandlers.h"

#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace simulator::devicehttp {
namespace {

// A buffer longer than this with no blank line yet is answered 400 and closed.
constexpr qsizetype kMaxHeaderBytes = 16 * 1024;
// A larger Content-Length is refused with 413 before any body is read.
constexpr qsizetype kMaxBodyBytes = 2 * 1024 * 1024;

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    default:
        return "Error";
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Splits on '&' and skips empty parts, as in "a=1&&b=2". A part without '=' gets an empty value,
// and a repeated name keeps its last value. Values are unescaped and then read as UTF-8, so
// "xml=%3CCMD%3E" gives xml "<CMD>".
std::map<QByteArray, QString> parseForm(const QByteArray& text)
{
    std::map<QByteArray, QString> out;
    for (const QByteArray& part : text.split('&')) {
        if (part.isEmpty())
            continue;
        const qsizetype eq = part.indexOf('=');
        const QByteArray name = formDecode(eq < 0 ? part : part.left(eq));
        out[name] = QString::fromUtf8(eq < 0 ? QByteArray() : formDecode(part.mid(eq + 1)));
    }
    return out;
}

} // namespace

QByteArray formDecode(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    // '+' becomes a space and %XX becomes one byte, so "a%2Bb+c" decodes to "a+b c". An escape cut
    // short or holding a non-hex digit, such as a trailing "%4" or "%zz", is copied unchanged.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.append(' ');
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0
            && hexValue(text[i + 2]) >= 0) {
            out.append(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.append(c);
        }
    }
    return out;
}

DeviceHttpServer::DeviceHttpServer(
    std::shared_ptr<DeviceState> state, std::function<void(QTcpSocket*)> upgrade, QObject* parent)
    : QObject(parent)
    , state_(std::move(state))
    , upgrade_(std::move(upgrade))
    , server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &DeviceHttpServer::onNewConnection);
}

DeviceHttpServer::~DeviceHttpServer() = default;

bool DeviceHttpServer::listen(const QHostAddress& address, quint16 port)
{
    return server_->listen(address, port);
}

quint16 DeviceHttpServer::port() const
{
    return server_->serverPort();
}

void DeviceHttpServer::onNewConnection()
{
    // Drains every pending connection. Under the Refuse fault each one is aborted at once, with no
    // reply.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        if (state_->fault() == Fault::Refuse) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connections_[socket] = Connection {};
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            connections_.erase(socket);
            socket->deleteLater();
        });
    }
}

void DeviceHttpServer::onReadyRead(QTcpSocket* socket)
{
    auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    it->second.buffer.append(socket->readAll());
    handleBuffered(socket);
}

void DeviceHttpServer::handleBuffered(QTcpSocket* socket)
{
    while (true) {
        // The entry is looked up again on each pass because handleOne may erase it on an upgrade
        // or raw hand-over. A stalled connection, or one waiting on a delayed reply, keeps its
        // remaining bytes unprocessed.
        auto again = connections_.find(socket);
        if (again == connections_.end() || again->second.stalled || again->second.replying
            || !handleOne(socket, again->second))
            break;
    }
}

bool DeviceHttpServer::reply(QTcpSocket* socket, Connection& connection, const HttpResponse& response,
    bool keepAlive, const QByteArray& extraHeaders)
{
    const int delayMs = state_->replyDelayMs();
    // Without a delay the reply is written now. The result tells handleBuffered to go on with the
    // next buffered request only while the connection stays open.
    if (delayMs <= 0) {
        write(socket, response, keepAlive, extraHeaders);
        if (!keepAlive)
            socket->disconnectFromHost();
        return keepAlive;
    }
    connection.replying = true;
    // The socket is the timer's context, so the callback is dropped if the socket is destroyed
    // first. The entry is looked up again because the connection may have closed meanwhile.
    // Clearing replying before handleBuffered keeps pipelined replies in order.
    QTimer::singleShot(delayMs, socket, [this, socket, response, keepAlive, extraHeaders] {
        auto it = connections_.find(socket);
        if (it == connections_.end())
            return;
        it->second.replying = false;
        write(socket, response, keepAlive, extraHeaders);
        if (!keepAlive)
            socket->disconnectFromHost();
        else
            handleBuffered(socket);
    });
    return false;
}

bool DeviceHttpServer::handleOne(QTcpSocket* socket, Connection& connection)
{
    const qsizetype headerEnd = connection.buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        if (connection.buffer.size() > kMaxHeaderBytes) {
            connection.buffer.clear();
            write(socket, { 400, "text/plain", "Error: header too long\n" }, false);
            socket->disconnectFromHost();
        }
        return false;
    }
    const QList<QByteArray> lines = connection.buffer.left(headerEnd).split('\n');
    HttpRequest request;
    const QList<QByteArray> first = lines.front().trimmed().split(' ');
    // The request line must be exactly a method, a target and an HTTP/1.x version; anything else
    // gets 400 and the connection is closed.
    if (first.size() != 3 || !first[2].startsWith("HTTP/1.")) {
        connection.buffer.clear();
        write(socket, { 400, "text/plain", "Error: bad request line\n" }, false);
        socket->disconnectFromHost();
        return false;
    }
    request.method = first[0];
    request.target = first[1];
    const bool http10 = first[2] == "HTTP/1.0";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Header names are lower-cased for lookup, a repeated header keeps its last value, and
        // lines with nothing before the ':' are ignored.
        if (colon > 0)
            request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    const qsizetype bodyLength
        = request.headers.count("content-length") ? request.headers["content-length"].toLongLong() : 0;
    // A missing or non-numeric Content-Length counts as 0. A negative one, or any
    // Transfer-Encoding header, is refused like an oversized body, since only Content-Length
    // bodies are read.
    if (bodyLength < 0 || bodyLength > kMaxBodyBytes || request.headers.count("transfer-encoding")) {
        connection.buffer.clear();
        write(socket, { 413, "text/plain", "Error: body refused\n" }, false);
        socket->disconnectFromHost();
        return false;
    }
    // Waits for the whole body: with the header block ending at byte 100 and Content-Length 20,
    // 124 bytes must be buffered.
    if (connection.buffer.size() < headerEnd + 4 + bodyLength)
        return false;
    request.body = connection.buffer.mid(headerEnd + 4, bodyLength);
    // Only this request's bytes are removed, so a pipelined next request stays at the front of the
    // buffer.
    connection.buffer.remove(0, headerEnd + 4 + bodyLength);

    const qsizetype question = request.target.indexOf('?');
    request.path = formDecode(question < 0 ? request.target : request.target.left(question));
    if (question >= 0)
        request.query = parseForm(request.target.mid(question + 1));
    // HTTP/1.0 always closes after the reply. HTTP/1.1 keeps the connection unless the client sent
    // Connection: close.
    const bool keepAlive = !http10 && request.headers["connection"].toLower() != "close";

    const DeviceConfig config = state_->config();
    const QByteArray authorization
        = request.headers.count("authorization") ? request.headers["authorization"] : "";
    LoggedRequest logged { lines.front().trimmed(), HttpAuth::claimedUser(authorization), 0 };
    // The description is public, and a session proves its account inside the session.
    const bool open = request.path == "/upnp/description.xml" || request.path == "/session";
    // The check uses the full target, query included. A missing header, an unknown user or a
    // failed check gives 401 with a challenge; it goes to logRequest but not to record.
    if (!open && config.auth != AuthMode::None) {
        const auto password = state_->passwordOf(logged.claimedUser);
        if (authorization.isEmpty() || !password
            || !auth_.verify(config.auth, config.realm, logged.claimedUser, *password, request.method,
                request.target, authorization)) {
            logged.status = 401;
            state_->logRequest(logged);
            return reply(socket, connection, { 401, "text/plain", "Error: login required\n" }, keepAlive,
                "WWW-Authenticate: " + auth_.challenge(config.auth, config.realm) + "\r\n");
        }
        request.user = logged.claimedUser;
    }

    ReceivedRequest log { request.method, request.target, request.body, {}, request.user };
    // The 101 is written directly, and every signal from the socket to this object is cut before
    // the hand-over, so from here on only the new owner reads it.
    if (request.path == "/session" && request.headers["upgrade"].toLower() == "dv-session/1" && upgrade_) {
        state_->record(log);
        socket->write(
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: dv-session/1\r\nConnection: Upgrade\r\n\r\n");
        disconnect(socket, nullptr, this, nullptr);
        connections_.erase(socket);
        upgrade_(socket);
        return false;
    }

    // Upgrades and raw paths are handled before the fault switch, so no fault setting affects
    // them.
    if (const RawHandler raw = state_->rawHandler(request.path)) {
        state_->record(log);
        disconnect(socket, nullptr, this, nullptr);
        connections_.erase(socket);
        raw(request, socket);
        return false;
    }
    switch (state_->fault()) {
    case Fault::Stall:
        state_->record(log);
        state_->logRequest(logged);
        connection.stalled = true;
        return false;
    case Fault::Malformed:
        state_->record(log);
        state_->logRequest(logged);
        socket->write("THIS IS NOT HTTP\r\n\r\n<RESPONSE");
        socket->disconnectFromHost();
        return false;
    case Fault::Huge: {
        state_->record(log);
        logged.status = 200;
        state_->logRequest(logged);
        QByteArray body = "OK\n";
        body += QByteArray(state_->hugeReplyBytes(), 'A');
        return reply(socket, connection, { 200, "text/plain", body }, keepAlive);
    }
    case Fault::ServerError:
        state_->record(log);
        logged.status = 500;
        state_->logRequest(logged);
        return reply(socket, connection, { 500, "text/plain", "Error: internal\n" }, keepAlive);
    case Fault::CloseAfterPost:
        if (request.method == "POST") {
            route(request, log); // carried out, never answered
            state_->record(log);
            state_->logRequest(logged);
            // Marking the connection stalled keeps any further buffered request from being handled
            // while the close completes.
            connection.stalled = true;
            socket->disconnectFromHost();
            return false;
        }
        break;
    default:
        break;
    }
    const HttpResponse response = route(request, log);
    state_->record(log);
    logged.status = response.status;
    state_->logRequest(logged);
    // A handler can ask for a stall; the connection then stays open and is never answered.
    if (response.stall) {
        connection.stalled = true;
        return false;
    }
    return reply(socket, connection, response, keepAlive);
}

HttpResponse DeviceHttpServer::route(const HttpRequest& request, ReceivedRequest& log)
{
    // Fixed paths are tested before the CGI table, so a CGI handler registered under one of them
    // is never reached.
    if (request.path == "/xmlcmd.cgi") {
        // Commands come posted as a form, or as the same form in a GET's query.
        if (request.method != "POST" && request.method != "GET")
            return { 400, "text/plain", "Error: POST or GET expected\n" };
        const auto form = request.method == "GET" ? request.query : parseForm(request.body);
        auto xml = form.find("xml");
        if (form.count("type") == 0 || form.at("type") != QLatin1String("action") || xml == form.end())
            return { 400, "text/plain", "Error: type=action&xml= expected\n" };
        // The command text is stored in the log before answering, so even a malformed CMD shows in
        // the record.
        log.xmlCommand = xml->second.toUtf8();
        return answerXmlCommand(*state_, log.xmlCommand);
    }
    if (request.path == "/command.cgi") {
        // The values come in the body: they may hold camera accounts.
        if (request.method != "POST")
            return { 400, "text/plain", "Error: POST expected\n" };
        // The body's form replaces the query, so values in the query string of a /command.cgi POST
        // are ignored.
        HttpRequest command = request;
        command.query = parseForm(request.body);
        return answerCommand(*state_, command);
    }
    if (request.path == "/upnp/description.xml")
        return { 200, "text/xml; charset=utf-8", deviceDescription(state_->config(), port()) };
    if (const CgiHandler handler = state_->cgiHandler(request.path))
        return handler(request);
    return { 404, "text/plain", "Error: no such page\n" };
}

void DeviceHttpServer::write(
    QTcpSocket* socket, const HttpResponse& response, bool keepAlive, const QByteArray& extraHeaders)
{
    QByteArray head
        = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonOf(response.status) + "\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    // Each extra header line must already end in CRLF, as the WWW-Authenticate line does.
    head += extraHeaders;
    head += "\r\n";
    socket->write(head);
    socket->write(response.body);
}

} // namespace simulator::devicehttp
