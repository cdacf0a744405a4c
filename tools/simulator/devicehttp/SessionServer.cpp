#include "tools/simulator/devicehttp/SessionServer.h"

#include "common/xml/SafeXml.h"
#include "platform/zephyrix/SessionFrame.h"
#include "tools/simulator/devicehttp/DeviceHandlers.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

namespace simulator::devicehttp {

using platform::zephyrix::encodeFrame;
using platform::zephyrix::FrameResult;

SessionServer::SessionServer(std::shared_ptr<DeviceState> state, QObject* parent)
    : QObject(parent)
    , state_(std::move(state))
    , server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection())
            adopt(socket);
    });
}

SessionServer::~SessionServer() = default;

bool SessionServer::listen(const QHostAddress& address, quint16 port)
{
    return server_->listen(address, port);
}

quint16 SessionServer::port() const
{
    return server_->serverPort();
}

void SessionServer::adopt(QTcpSocket* socket)
{
    socket->setParent(this);
    Peer peer;
    peer.nonce = QByteArray::number(QRandomGenerator::global()->generate64(), 16)
        + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    const QByteArray hello = "<Hello Nonce=\"" + peer.nonce + "\" Version=\"1\"/>";
    peers_[socket] = std::move(peer);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        peers_.erase(socket);
        socket->deleteLater();
    });
    send(socket, hello);
    if (socket->bytesAvailable() > 0)
        onReadyRead(socket);
}

void SessionServer::onReadyRead(QTcpSocket* socket)
{
    auto it = peers_.find(socket);
    if (it == peers_.end())
        return;
    it->second.buffer.append(socket->readAll());
    while (true) {
        auto peer = peers_.find(socket);
        if (peer == peers_.end())
            return;
        QByteArray text;
        const FrameResult result = platform::zephyrix::takeFrame(peer->second.buffer, text);
        if (result == FrameResult::NeedMore)
            return;
        pugi::xml_document doc;
        if (result == FrameResult::TooLong
            || !common::xml::loadSafeXml(doc, std::string_view(text.constData(), text.size()))) {
            drop(socket);
            return;
        }
        handle(socket, peer->second, doc.document_element(), text);
    }
}

void SessionServer::handle(QTcpSocket* socket, Peer& peer, const pugi::xml_node& root, const QByteArray& text)
{
    const std::string_view name = root.name();
    if (!peer.loggedIn) {
        const DeviceConfig config = state_->config();
        const QByteArray expected = platform::zephyrix::loginProof(config.password, peer.nonce);
        const bool ok = name == "Login" && QString::fromUtf8(root.attribute("User").value()) == config.user
            && QByteArray(root.attribute("Proof").value()) == expected;
        state_->record({ "SESSION", "Login", text, {}, ok ? config.user : QString() });
        if (!ok) {
            send(socket, "<LoginResult RET=\"-2\"/>");
            socket->disconnectFromHost();
            return;
        }
        peer.loggedIn = true;
        send(socket, "<LoginResult RET=\"0\"/>");
        send(socket, "<ServiceStatus Status=\"9\"/>");
        for (int ch = 1; ch <= config.channels; ++ch)
            send(socket, "<ChannelStatus CH=\"" + QByteArray::number(ch) + "\" Status=\"1\"/>");
        return;
    }
    if (name == "KeepAlive") {
        send(socket, "<KeepAlive/>");
    } else if (name == "CMD") {
        state_->record({ "SESSION", "CMD", text, text, state_->config().user });
        const HttpResponse answer = answerXmlCommand(*state_, text);
        if (answer.status == 200)
            send(socket, answer.body);
    } else if (name == "SnapshotRequest") {
        state_->record({ "SESSION", "SnapshotRequest", text, {}, state_->config().user });
        const QByteArray id = QByteArray::number(root.attribute("ID").as_int());
        SnapshotAnswer answer;
        if (const SnapshotHandler handler = state_->snapshotHandler())
            answer = handler(root.attribute("CH").as_int(), root.attribute("Time").as_llong());
        else // a tiny but complete JPEG stands for the recorded picture
            answer.jpeg = QByteArray::fromBase64(
                "/9j/4AAQSkZJRgABAQAAAQABAAD/"
                "2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/"
                "wAALCAABAAEBAREA/8QAFAABAAAAAAAAAAAAAAAAAAAACf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AKp//"
                "2Q==");
        if (answer.stall)
            return;
        const QByteArray reply = answer.result < 0
            ? "<SnapshotResult ID=\"" + id + "\" RET=\"" + QByteArray::number(answer.result) + "\"/>"
            : "<SnapshotResult ID=\"" + id + "\" RET=\"0\"><Picture>" + answer.jpeg.toBase64()
                + "</Picture></SnapshotResult>";
        send(socket, reply);
    }
}

void SessionServer::send(QTcpSocket* socket, const QByteArray& document)
{
    socket->write(encodeFrame(document));
}

void SessionServer::drop(QTcpSocket* socket)
{
    socket->abort();
}

void SessionServer::broadcast(const QByteArray& document)
{
    for (auto& [socket, peer] : peers_) {
        if (peer.loggedIn)
            send(socket, document);
    }
}

void SessionServer::dropAll()
{
    std::vector<QTcpSocket*> sockets;
    for (auto& [socket, peer] : peers_)
        sockets.push_back(socket);
    for (QTcpSocket* socket : sockets)
        socket->disconnectFromHost();
}

int SessionServer::loggedIn() const
{
    int n = 0;
    for (const auto& [socket, peer] : peers_)
        n += peer.loggedIn ? 1 : 0;
    return n;
}

} // namespace simulator::devicehttp
