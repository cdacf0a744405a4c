/*
 * Runs one device session as a phase machine over a TCP socket. start connects, onConnected may
 * send an HTTP upgrade request, and onReadyRead passes the received bytes through the upgrade
 * reply and the framing into handleDocument. A Hello is answered with a login proof, and service
 * status 9 during the login makes the session ready. Every ending goes through fail or shutdown,
 * and the Closed phase they set stops all further handling.
 */
#include "platform/zephyrix/Session.h"

#include "common/xml/SafeXml.h"
#include "platform/zephyrix/SessionFrame.h"
#include "platform/zephyrix/Zephyrix.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace platform::zephyrix {
namespace {

constexpr int kKeepAliveMs = 20000;
// Bounds how much is buffered while the upgrade reply's header is still incomplete.
constexpr qsizetype kMaxUpgradeReplyBytes = 8 * 1024;

} // namespace

Session::Session(Zephyrix* owner, int id, Target target, int timeoutMs)
    : QObject(owner)
    , owner_(owner)
    , id_(id)
    , target_(std::move(target))
    , timeoutMs_(timeoutMs)
    , socket_(new QTcpSocket(this))
    , setupTimer_(new QTimer(this))
    , idleTimer_(new QTimer(this))
    , keepAliveTimer_(new QTimer(this))
{
    setupTimer_->setSingleShot(true);
    idleTimer_->setSingleShot(true);
    // A third of the time-out, kept between 1 and 20 seconds: 60000 ms gives 20000, 5000 ms gives
    // 1666, and 2000 ms gives 1000.
    keepAliveTimer_->setInterval(std::min(kKeepAliveMs, std::max(1000, timeoutMs_ / 3)));
    connect(setupTimer_, &QTimer::timeout, this, [this] { fail(status::kConnectFailed); });
    // Restarted on connect and on every read, so it fires only after a whole time-out without any
    // incoming bytes.
    connect(idleTimer_, &QTimer::timeout, this, [this] { fail(status::kConnectFailed); });
    connect(keepAliveTimer_, &QTimer::timeout, this, [this] { send(QByteArrayLiteral("<KeepAlive/>")); });
    connect(socket_, &QTcpSocket::connected, this, &Session::onConnected);
    connect(socket_, &QTcpSocket::readyRead, this, &Session::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &Session::onDisconnected);
    // An error while connecting is a failed connect; a later error that has left the socket
    // unconnected is handled as a disconnect.
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (phase_ == Phase::Connecting)
            fail(status::kConnectFailed);
        else if (phase_ != Phase::Closed && socket_->state() == QAbstractSocket::UnconnectedState)
            onDisconnected();
    });
}

Session::~Session()
{
    wipePassword();
}

// Called once the login proof is made, on shutdown and on destruction; the password is needed for
// nothing else.
void Session::wipePassword()
{
    target_.password.fill(QChar(u'\0'));
    target_.password.clear();
}

void Session::start()
{
    setupTimer_->start(timeoutMs_);
    socket_->connectToHost(target_.address, static_cast<quint16>(target_.port));
}

void Session::shutdown()
{
    phase_ = Phase::Closed;
    wipePassword();
    setupTimer_->stop();
    idleTimer_->stop();
    keepAliveTimer_->stop();
    // Signals are cut before abort, so the abort itself causes no disconnect handling and raises
    // no event.
    socket_->disconnect(this);
    socket_->abort();
}

bool Session::send(const QByteArray& document)
{
    if (phase_ == Phase::Closed || socket_->state() != QAbstractSocket::ConnectedState)
        return false;
    socket_->write(encodeFrame(document));
    return true;
}

void Session::onConnected()
{
    // The status 1 event goes out before the phase check because a listener may end the session
    // while handling it.
    idleTimer_->start(timeoutMs_);
    emit owner_->OnNotifyServiceStatus(id_, status::kConnected);
    if (phase_ == Phase::Closed)
        return;
    if (target_.flag == 1) {
        phase_ = Phase::Upgrading;
        socket_->write("GET /session HTTP/1.1\r\nHost: " + target_.address.toUtf8() + ':'
            + QByteArray::number(target_.port)
            + "\r\nConnection: Upgrade\r\nUpgrade: " + QByteArray(kUpgradeToken) + "\r\n\r\n");
    } else {
        phase_ = Phase::AwaitHello;
    }
}

bool Session::handleUpgradeReply()
{
    // Nothing is taken until the blank line that ends the header has arrived; bytes after it stay
    // in the buffer as the first frames.
    const qsizetype end = buffer_.indexOf("\r\n\r\n");
    if (end < 0) {
        if (buffer_.size() > kMaxUpgradeReplyBytes)
            fail(status::kProtocolError);
        return false;
    }
    const QByteArray statusLine = buffer_.left(buffer_.indexOf("\r\n"));
    buffer_.remove(0, end + 4);
    // Only status 101 turns the connection into a session; a 401 in the status line means the
    // account was refused.
    if (statusLine.startsWith("HTTP/1.1 101")) {
        phase_ = Phase::AwaitHello;
        return true;
    }
    fail(statusLine.contains(" 401") ? status::kLoginRefused : status::kConnectFailed);
    return false;
}

void Session::onReadyRead()
{
    // A listener of an event raised by a message may destroy the session; self then turns null and
    // the loop stops.
    QPointer<Session> self(this);
    buffer_.append(socket_->readAll());
    idleTimer_->start(timeoutMs_);
    // After a successful upgrade, the rest of the same read is framed at once.
    if (phase_ == Phase::Upgrading && !handleUpgradeReply())
        return;
    while (self && phase_ != Phase::Closed) {
        QByteArray document;
        const FrameResult result = takeFrame(buffer_, document);
        if (result == FrameResult::NeedMore)
            return;
        if (result == FrameResult::TooLong) {
            fail(status::kProtocolError);
            return;
        }
        handleMessage(document);
    }
}

void Session::handleMessage(const QByteArray& text)
{
    pugi::xml_document doc;
    if (!common::xml::loadSafeXml(doc, std::string_view(text.constData(), text.size()))) {
        fail(status::kProtocolError);
        return;
    }
    handleDocument(doc.document_element(), text);
}

void Session::handleDocument(const pugi::xml_node& root, const QByteArray& text)
{
    const std::string_view name = root.name();
    // Only a Hello in AwaitHello starts the login; a Hello in any other phase ends the session
    // before it is ready and is ignored after.
    if (name == "Hello" && phase_ == Phase::AwaitHello) {
        const QByteArray nonce = root.attribute("Nonce").value();
        pugi::xml_document login;
        auto node = login.append_child("Login");
        node.append_attribute("User") = target_.user.toStdString().c_str();
        node.append_attribute("Application") = target_.application.toStdString().c_str();
        node.append_attribute("Flag") = target_.flag;
        node.append_attribute("Proof") = loginProof(target_.password, nonce).constData();
        wipePassword();
        phase_ = Phase::LoggingIn;
        send(QByteArray::fromStdString(common::xml::xmlText(login)));
    } else if (name == "LoginResult") {
        // A missing RET reads as -1, so only an explicit 0 lets the login go on.
        if (root.attribute("RET").as_int(-1) != 0)
            fail(status::kLoginRefused);
    } else if (name == "ServiceStatus") {
        const int value = root.attribute("Status").as_int();
        // The phase and timers change before the event is raised, so a listener of status 9 can
        // already send commands or attach video.
        if (value == status::kReady && phase_ == Phase::LoggingIn) {
            phase_ = Phase::Ready;
            setupTimer_->stop();
            keepAliveTimer_->start();
        }
        emit owner_->OnNotifyServiceStatus(id_, value);
    } else if (phase_ != Phase::Ready) {
        fail(status::kProtocolError); // nothing else may come before the login is through
    } else if (name == "ChannelStatus") {
        emit owner_->OnNotifyChannelStatus(
            id_, root.attribute("CH").as_int(), root.attribute("Status").as_int());
    } else if (name == "RESPONSE") {
        emit owner_->OnResponse(id_, QString::fromUtf8(text));
    } else if (name == "NOTIFY") {
        emit owner_->OnNotifyEvent(id_, QString::fromUtf8(text));
    } else if (name == "VideoResult" || name == "VideoFrame") {
        owner_->videoMessage(id_, root);
    } else if (name == "SnapshotResult") {
        // A missing Picture gives an empty array, which snapshotDone reports as a failure.
        const QByteArray picture = QByteArray::fromBase64(root.child("Picture").text().get());
        owner_->snapshotDone(root.attribute("ID").as_int(), root.attribute("RET").as_int(-1), picture);
    }
    // KeepAlive and messages of later versions need nothing.
}

void Session::onDisconnected()
{
    if (phase_ == Phase::Closed)
        return;
    fail(phase_ == Phase::Connecting ? status::kConnectFailed : status::kClosed);
}

void Session::fail(int value)
{
    if (phase_ == Phase::Closed)
        return;
    // Shutdown comes first so that its Closed phase blocks re-entry from the calls below; videos
    // are detached before the status is raised.
    shutdown();
    owner_->sessionEnded(id_);
    emit owner_->OnNotifyServiceStatus(id_, value);
}

} // namespace platform::zephyrix
