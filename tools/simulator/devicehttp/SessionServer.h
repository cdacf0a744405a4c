#pragma once
// The device's side of protocol sessions: Hello with a nonce, login by proof, service
// status 9, channel statuses, answers to CMD documents from the XML handler table,
// snapshots, live video (DeviceState::sessionVideo), keep-alive echo, and notify messages
// pushed by the owner. Device thread only.
#include "tools/simulator/devicehttp/DeviceState.h"

#include <QObject>

#include <map>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace pugi {
class xml_node;
}

namespace simulator::devicehttp {

class SessionServer : public QObject {
    Q_OBJECT
public:
    explicit SessionServer(std::shared_ptr<DeviceState> state, QObject* parent = nullptr);
    ~SessionServer() override;

    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const;
    // Takes over a connection whose HTTP request asked for a session.
    void adopt(QTcpSocket* socket);

    // To every logged-in session.
    void broadcast(const QByteArray& document);
    void dropAll();
    int loggedIn() const;

private:
    struct Video {
        int channel = 0;
        QTimer* timer = nullptr; // a child of the socket
    };
    struct Peer {
        QByteArray buffer;
        QByteArray nonce;
        bool loggedIn = false;
        std::map<int, Video> videos; // by the control's video id
    };
    void onReadyRead(QTcpSocket* socket);
    void startVideo(QTcpSocket* socket, Peer& peer, const pugi::xml_node& root);
    void stopVideo(Peer& peer, int videoId);
    void sendPicture(QTcpSocket* socket, int videoId, int channel);
    void forget(QTcpSocket* socket);
    void handle(QTcpSocket* socket, Peer& peer, const pugi::xml_node& root, const QByteArray& text);
    void send(QTcpSocket* socket, const QByteArray& document);
    void drop(QTcpSocket* socket);

    std::shared_ptr<DeviceState> state_;
    QTcpServer* server_ = nullptr;
    std::map<QTcpSocket*, Peer> peers_;
};

} // namespace simulator::devicehttp
