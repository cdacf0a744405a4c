#pragma once
// The device's web server: HTTP/1.1 with persistent connections, Basic or Digest login,
// CGI paths from the handler table, XML commands posted to /xmlcmd.cgi, numbered commands
// on /command.cgi, the UPnP description, and the hand-over of an upgraded connection to
// the protocol-session server. Lives on the device's thread.
#include "tools/simulator/devicehttp/DeviceState.h"
#include "tools/simulator/devicehttp/HttpAuth.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace simulator::devicehttp {

class DeviceHttpServer : public QObject {
    Q_OBJECT
public:
    // upgrade receives a socket whose client asked for a protocol session (GET /session
    // with "Upgrade: dv-session/1") after the 101 reply was written.
    DeviceHttpServer(std::shared_ptr<DeviceState> state, std::function<void(QTcpSocket*)> upgrade,
        QObject* parent = nullptr);
    ~DeviceHttpServer() override;

    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const;

private:
    struct Connection {
        QByteArray buffer;
        bool stalled = false;
        bool replying = false; // a delayed reply is still to be written
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void handleBuffered(QTcpSocket* socket);
    // Writes the reply now, or after the configured delay; false when it was put off.
    bool reply(QTcpSocket* socket, Connection& connection, const HttpResponse& response, bool keepAlive,
        const QByteArray& extraHeaders = {});
    // Handles one complete request at the front of the buffer; false when more bytes are needed.
    bool handleOne(QTcpSocket* socket, Connection& connection);
    HttpResponse route(const HttpRequest& request, ReceivedRequest& log);
    void write(QTcpSocket* socket, const HttpResponse& response, bool keepAlive,
        const QByteArray& extraHeaders = {});

    std::shared_ptr<DeviceState> state_;
    std::function<void(QTcpSocket*)> upgrade_;
    QTcpServer* server_ = nullptr;
    HttpAuth auth_;
    std::map<QTcpSocket*, Connection> connections_;
};

// Decodes %XX escapes and '+' of a form value or query part.
QByteArray formDecode(const QByteArray& text);

} // namespace simulator::devicehttp
