/*
 * Drives one SMTP send over a QSslSocket. SendMail composes the message lines, and connectSocket
 * opens the connection and creates a fresh SmtpDialogue. Each complete server reply goes to the
 * dialogue, and apply carries out the action it returns: write lines, start TLS or finish. One
 * single-shot timer bounds every wait, and finish is the single exit that drops the socket,
 * releases the sending count and emits the result.
 */
#include "common/notify/SmtpClient.h"

#include "common/time/Module_Time.h"

#include <QEventLoop>
#include <QSslConfiguration>
#include <QSslSocket>

namespace common::notify {

SmtpClient::SmtpClient(SendingCounts* counts, QObject* parent)
    : QObject(parent)
    , counts_(counts)
{
    replyTimer_.setSingleShot(true);
    // A timeout is reported as the failure of whatever step the dialogue was waiting in.
    connect(&replyTimer_, &QTimer::timeout, this, [this] {
        if (!dialogue_)
            return;
        const SmtpAction a = dialogue_->onTimeout();
        finish(false, a.failure, a.error);
    });
}

SmtpClient::~SmtpClient()
{
    dropSocket();
}

bool SmtpClient::SendMail(bool wait)
{
    if (busy_) {
        error_ = "Last mail is still sending...";
        return false;
    }
    busy_ = true;
    restarted_ = false;
    if (counts_)
        counts_->add(SendKind::Mail);

    if (!wait) {
        // Deferred to the event loop, so the outcome signal is never emitted before
        // SendMail(false) returns, even when the mail fails at once.
        QTimer::singleShot(0, this, [this] { begin(); });
        return true;
    }
    bool result = false;
    QEventLoop loop;
    // This is a same-thread connection, so a finish inside begin() already sets result. busy_ is
    // then false and the loop is skipped.
    const auto c = connect(this, &SmtpClient::onSendFinished, &loop, [&](SmtpClient*, bool ok) {
        result = ok;
        loop.quit();
    });
    begin();
    // Every step has its own limit, so the loop always ends.
    if (busy_)
        loop.exec();
    disconnect(c);
    return result;
}

void SmtpClient::begin()
{
    std::string composeError;
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    // The message is composed once per send, and message_ keeps the lines so a reconnect does not
    // read the attachments again.
    auto lines = ComposeMessageLines(mail, MailDateValue(now, Module_Time::GetUTCOffset(now)), composeError);
    if (!lines) {
        finish(false, SmtpFailure::Input, "Error on reading attachment : " + composeError);
        return;
    }
    message_ = std::move(*lines);
    connectSocket();
}

void SmtpClient::connectSocket()
{
    // Each connection starts from scratch: the old socket and any buffered reply bytes are
    // dropped, and a new dialogue is built from the current server and mail fields.
    dropSocket();
    reader_.clear();
    usedTls_ = false;
    connected_ = false;

    SmtpDialogueInput in;
    in.serverName = server.name;
    in.user = server.user;
    in.password = server.password;
    in.mailFrom = MailboxAddress(mail.sendFrom);
    for (const auto& r : mail.to)
        in.to.push_back(r.address);
    for (const auto& r : mail.cc)
        in.cc.push_back(r.address);
    for (const auto& r : mail.bcc)
        in.bcc.push_back(r.address);
    in.message = message_;
    in.tlsAvailable = QSslSocket::supportsSsl();
    dialogue_.emplace(std::move(in));

    socket_ = std::make_unique<QSslSocket>();
    if (!server.caFile.empty()) {
        auto config = socket_->sslConfiguration();
        auto cas = config.caCertificates();
        cas += QSslCertificate::fromPath(QString::fromStdString(server.caFile));
        config.setCaCertificates(cas);
        socket_->setSslConfiguration(config);
    }
    connect(socket_.get(), &QSslSocket::readyRead, this, &SmtpClient::onReadyRead);
    connect(socket_.get(), &QAbstractSocket::errorOccurred, this, &SmtpClient::onSocketError);
    connect(socket_.get(), &QSslSocket::encrypted, this, [this] {
        usedTls_ = true;
        apply(dialogue_->onTlsReady());
    });
    connect(socket_.get(), &QSslSocket::sslErrors, this, [this](const QList<QSslError>&) {
        // An unverified server never sees the password: the dialogue ends here.
        const SmtpAction a = dialogue_->onTlsFailed();
        finish(false, a.failure, a.error);
    });
    connect(socket_.get(), &QAbstractSocket::connected, this, [this] {
        connected_ = true;
        armReplyTimer(timeouts.reply);
    });
    if (server.port < 1 || server.port > 65535) {
        finish(false, SmtpFailure::Connect, "Error connect to SMTP server : " + server.name);
        return;
    }
    // The first wait covers connecting plus the greeting: 10000 + 5000 = 15000 ms with the default
    // limits. Once connected, it falls to the reply limit alone.
    armReplyTimer(timeouts.connect + timeouts.reply);
    socket_->connectToHost(QString::fromStdString(server.name), static_cast<quint16>(server.port));
}

void SmtpClient::armReplyTimer(std::chrono::milliseconds limit)
{
    replyTimer_.start(limit);
}

void SmtpClient::onReadyRead()
{
    if (!socket_ || !dialogue_)
        return;
    const QByteArray bytes = socket_->readAll();
    reader_.append({ bytes.constData(), static_cast<size_t>(bytes.size()) });
    // One read can hold several replies. The loop stops once apply has finished the send, because
    // finish resets dialogue_.
    while (busy_ && dialogue_) {
        const auto reply = reader_.next();
        if (!reply)
            break;
        apply(dialogue_->onReply(*reply));
    }
}

void SmtpClient::apply(const SmtpAction& action)
{
    switch (action.kind) {
    case SmtpAction::Send: {
        QByteArray out;
        for (const auto& line : action.lines) {
            out.append(line.data(), static_cast<qsizetype>(line.size()));
            out.append("\r\n");
        }
        socket_->write(out);
        armReplyTimer(timeouts.reply);
        break;
    }
    case SmtpAction::StartTls:
        // Bytes received before the handshake are discarded so they cannot be read as replies from
        // the encrypted session.
        reader_.clear();
        armReplyTimer(timeouts.reply);
        socket_->startClientEncryption();
        break;
    case SmtpAction::Finish:
        finish(action.success, action.failure, action.error);
        break;
    }
}

void SmtpClient::onSocketError()
{
    if (!busy_ || !socket_)
        return;
    const auto err = socket_->error();
    if (!connected_) {
        finish(false, SmtpFailure::Connect, "Error connect to SMTP server : " + server.name);
        return;
    }
    if (err == QAbstractSocket::SslHandshakeFailedError) {
        const SmtpAction a = dialogue_->onTlsFailed();
        finish(false, a.failure, a.error);
        return;
    }
    // The connection went away mid-dialogue: one more try on a new connection.
    if (!restarted_) {
        restarted_ = true;
        QTimer::singleShot(0, this, [this] {
            if (busy_)
                connectSocket();
        });
        return;
    }
    const SmtpAction a = dialogue_->onTimeout();
    finish(false, a.failure, a.error);
}

void SmtpClient::dropSocket()
{
    replyTimer_.stop();
    if (socket_) {
        // Disconnects first so abort() cannot call back into onSocketError. The socket is deleted
        // later because this can run inside one of its own signals.
        socket_->disconnect(this);
        socket_->abort();
        socket_.release()->deleteLater();
    }
}

void SmtpClient::finish(bool success, SmtpFailure failure, std::string error)
{
    // Ensures the outcome is reported once per SendMail, even when the timer, a socket error and a
    // reply race.
    if (!busy_)
        return;
    dropSocket();
    dialogue_.reset();
    failure_ = success ? SmtpFailure::None : failure;
    if (success)
        error_.clear();
    else if (!error.empty())
        error_ = std::move(error);
    busy_ = false;
    if (counts_)
        counts_->done(SendKind::Mail);
    emit onSendFinished(this, success);
}

} // namespace common::notify
