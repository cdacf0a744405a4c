/*
 * Serves framed XML sessions for the simulated device. Each adopted socket gets a Peer holding its
 * read buffer, login nonce, login flag and running videos. Input collects in the buffer; each
 * complete frame is parsed and dispatched by its root element name, and nothing but Login is
 * answered until login succeeds. Videos are timer-driven per video id, and every start and stop is
 * reported to the shared SessionVideo so its counters stay balanced. forget() stops all of a
 * socket's videos before removing it.
 */
#include "tools/simulator/devicehttp/SessionServer.h"

#include "common/xml/SafeXml.h"
#include "platform/zephyrix/SessionFrame.h"
#include "tools/simulator/devicehttp/DeviceHandlers.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace simulator::devicehttp {

using platform::zephyrix::encodeFrame;
using platform::zephyrix::FrameResult;

namespace {

// A client that reads no more gets no more pictures queued than this.
constexpr qint64 kMaxQueuedVideoBytes = 2 * 1024 * 1024;

} // namespace

SessionServer::SessionServer(std::shared_ptr<DeviceState> state, QObject* parent)
    : QObject(parent)
    , state_(std::move(state))
    , server_(new QTcpServer(this))
{
    // Drains every pending connection on each signal, since one signal can stand for several
    // connections.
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
    // Reparenting ties the socket's lifetime to this server, whatever object held it before.
    socket->setParent(this);
    Peer peer;
    // Two random 64-bit values in hexadecimal form the nonce. They are not zero-padded, so its
    // length can vary.
    peer.nonce = QByteArray::number(QRandomGenerator::global()->generate64(), 16)
        + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    const QByteArray hello = "<Hello Nonce=\"" + peer.nonce + "\" Version=\"1\"/>";
    // The peer is registered before signals are connected and before Hello is sent, so any data
    // handled afterwards finds it.
    peers_[socket] = std::move(peer);
    state_->sessionVideo().sessionOpened();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
    send(socket, hello);
    // Bytes that arrived before adoption raise no new readyRead, so they are processed now.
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
        // Looked up again on every pass, because handling a frame can close the socket and erase
        // its peer.
        auto peer = peers_.find(socket);
        if (peer == peers_.end())
            return;
        QByteArray text;
        // takeFrame moves one complete frame out of the buffer into text, so several frames from
        // one read are handled in turn.
        const FrameResult result = platform::zephyrix::takeFrame(peer->second.buffer, text);
        if (result == FrameResult::NeedMore)
            return;
        pugi::xml_document doc;
        // An oversized frame or a document that fails to parse ends the connection without a
        // reply.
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
        // Login succeeds only when the root is Login, User equals the configured user, Proof
        // equals loginProof of the password and this session's nonce, and refuseLogin is off. Any
        // other first document fails.
        const QByteArray expected = platform::zephyrix::loginProof(config.password, peer.nonce);
        const SessionFaults faults = state_->sessionVideo().faults();
        const bool ok = name == "Login" && QString::fromUtf8(root.attribute("User").value()) == config.user
            && QByteArray(root.attribute("Proof").value()) == expected && !faults.refuseLogin;
        // Every attempt is recorded, carrying the user only on success.
        state_->record({ "SESSION", "Login", text, {}, ok ? config.user : QString() });
        if (!ok) {
            send(socket, "<LoginResult RET=\"-2\"/>");
            // A failed login gets RET -2, and the connection is then closed.
            socket->disconnectFromHost();
            return;
        }
        peer.loggedIn = true;
        send(socket, "<LoginResult RET=\"0\"/>");
        // With noReadyStatus the session stays logged in but receives no status documents.
        if (faults.noReadyStatus)
            return;
        send(socket, "<ServiceStatus Status=\"9\"/>");
        // Channels are numbered from 1, so a configuration with three channels sends three
        // ChannelStatus documents.
        for (int ch = 1; ch <= config.channels; ++ch)
            send(socket, "<ChannelStatus CH=\"" + QByteArray::number(ch) + "\" Status=\"1\"/>");
        return;
    }
    // After login, documents with other root names get no reply.
    if (name == "KeepAlive") {
        send(socket, "<KeepAlive/>");
    } else if (name == "VideoStart") {
        state_->record({ "SESSION", "VideoStart", text, {}, state_->config().user });
        startVideo(socket, peer, root);
    } else if (name == "VideoStop") {
        state_->record({ "SESSION", "VideoStop", text, {}, state_->config().user });
        stopVideo(peer, root.attribute("ID").as_int());
    } else if (name == "CMD") {
        state_->record({ "SESSION", "CMD", text, text, state_->config().user });
        const HttpResponse answer = answerXmlCommand(*state_, text);
        // Only a 200 answer is sent back; any other status leaves the request unanswered.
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
        // A stalling handler leaves the request without any reply.
        if (answer.stall)
            return;
        // A negative result is reported as RET alone; otherwise the JPEG goes base64-encoded
        // inside Picture.
        const QByteArray reply = answer.result < 0
            ? "<SnapshotResult ID=\"" + id + "\" RET=\"" + QByteArray::number(answer.result) + "\"/>"
            : "<SnapshotResult ID=\"" + id + "\" RET=\"0\"><Picture>" + answer.jpeg.toBase64()
                + "</Picture></SnapshotResult>";
        send(socket, reply);
    }
}

void SessionServer::startVideo(QTcpSocket* socket, Peer& peer, const pugi::xml_node& root)
{
    const int videoId = root.attribute("ID").as_int();
    const int channel = root.attribute("CH").as_int();
    // Reusing a video id stops the old stream first, so each id has at most one timer.
    stopVideo(peer, videoId);
    SessionVideo& site = state_->sessionVideo();
    const SessionFaults faults = site.faults();
    const QByteArray id = QByteArray::number(videoId);
    // The channel must lie within 1..channels and must not be refused; otherwise the reply is RET
    // -1 and nothing is counted.
    if (channel < 1 || channel > state_->config().channels || faults.refusedChannels.count(channel)) {
        send(socket, "<VideoResult ID=\"" + id + "\" RET=\"-1\"/>");
        return;
    }
    const QSize size = site.channelSize(channel);
    send(socket,
        "<VideoResult ID=\"" + id + "\" RET=\"0\" Width=\"" + QByteArray::number(size.width())
            + "\" Height=\"" + QByteArray::number(size.height()) + "\"/>");
    // Counted as attached even when noFrames leaves the timer idle, so the video still needs
    // stopVideo.
    site.videoStarted(channel);
    // As a child of the socket, the timer is freed along with it.
    Video video { channel, new QTimer(socket) };
    peer.videos[videoId] = video;
    if (faults.noFrames)
        return;
    connect(video.timer, &QTimer::timeout, this,
        [this, socket, videoId, channel] { sendPicture(socket, videoId, channel); });
    video.timer->start(site.frameIntervalMs());
    // The first picture goes out at once rather than after one interval.
    sendPicture(socket, videoId, channel);
}

void SessionServer::stopVideo(Peer& peer, int videoId)
{
    auto it = peer.videos.find(videoId);
    if (it == peer.videos.end())
        return;
    // Stopped now so no timeout fires before deleteLater takes effect.
    it->second.timer->stop();
    it->second.timer->deleteLater();
    // Balances videoStarted; an unknown id has already returned without counting.
    state_->sessionVideo().videoStopped(it->second.channel);
    peer.videos.erase(it);
}

void SessionServer::sendPicture(QTcpSocket* socket, int videoId, int channel)
{
    // When the client lags past the limit, frames are skipped rather than queued.
    if (socket->bytesToWrite() > kMaxQueuedVideoBytes)
        return;
    send(socket,
        "<VideoFrame ID=\"" + QByteArray::number(videoId) + "\" CH=\"" + QByteArray::number(channel)
            + "\"><Picture>" + state_->sessionVideo().picture(channel).toBase64()
            + "</Picture></VideoFrame>");
}

void SessionServer::forget(QTcpSocket* socket)
{
    // A socket that is already forgotten is ignored, so a second call, such as disconnected
    // arriving after drop, does nothing.
    auto it = peers_.find(socket);
    if (it == peers_.end())
        return;
    // Each video goes through stopVideo so its channel's attach count is released.
    while (!it->second.videos.empty())
        stopVideo(it->second, it->second.videos.begin()->first);
    peers_.erase(it);
    state_->sessionVideo().sessionClosed();
    socket->deleteLater();
}

void SessionServer::send(QTcpSocket* socket, const QByteArray& document)
{
    // Every document is wrapped by encodeFrame before it is written.
    socket->write(encodeFrame(document));
}

void SessionServer::drop(QTcpSocket* socket)
{
    // abort discards unsent data at once, unlike the disconnectFromHost used elsewhere.
    socket->abort();
    forget(socket);
}

void SessionServer::broadcast(const QByteArray& document)
{
    for (auto& [socket, peer] : peers_) {
        // Sessions still waiting for login receive nothing.
        if (peer.loggedIn)
            send(socket, document);
    }
}

void SessionServer::dropAll()
{
    // The sockets are copied first, because a disconnect can run forget and erase from peers_
    // during the loop.
    std::vector<QTcpSocket*> sockets;
    for (auto& [socket, peer] : peers_)
        sockets.push_back(socket);
    // Peers are removed later through the disconnected signal, not here.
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
