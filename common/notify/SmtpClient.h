#pragma once
// Sends one mail over SMTP on Qt Network: greets with EHLO (HELO when that is refused),
// upgrades with STARTTLS whenever the server offers it, logs in with AUTH LOGIN only when a
// user and a password are set, and reports the outcome once through `onSendFinished`.
// Runs on the thread that owns it; nothing blocks that thread except SendMail(true), which
// waits in an event loop bounded by the dialogue's own time limits.
#include "common/notify/MailComposer.h"
#include "common/notify/SendingCounts.h"
#include "common/notify/SmtpDialogue.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class QSslSocket;

namespace common::notify {

struct SmtpTimeouts {
    std::chrono::milliseconds connect { 10'000 };
    std::chrono::milliseconds reply { 5'000 };
};

struct SmtpServer {
    std::string name; // host name or address
    int port = 25;
    std::string user, password;
    std::string caFile; // extra trusted certificates (PEM) for a private mail server; empty: the system's
};

class SmtpClient : public QObject {
    Q_OBJECT
public:
    explicit SmtpClient(SendingCounts* counts = nullptr, QObject* parent = nullptr);
    ~SmtpClient() override;

    SmtpServer server;
    MailMessage mail;
    SmtpTimeouts timeouts;

    void AddSendTo(std::string address, std::string name = {})
    {
        mail.to.push_back({ std::move(address), std::move(name) });
    }
    void AddCopyTo(std::string address, std::string name = {})
    {
        mail.cc.push_back({ std::move(address), std::move(name) });
    }
    void AddBlindCopyTo(std::string address, std::string name = {})
    {
        mail.bcc.push_back({ std::move(address), std::move(name) });
    }
    void AddAttachment(std::string path, std::string name = {})
    {
        mail.attachments.push_back({ std::move(path), std::move(name) });
    }

    // Waiting: true when the mail went out. Background: true when accepted; the outcome
    // follows in onSendFinished.
    bool SendMail(bool wait);

    int CurrentState() const { return busy_ ? 1 : 0; }
    const std::string& ErrorStr() const { return error_; }
    SmtpFailure LastFailure() const { return failure_; }
    // Whether the last dialogue ran encrypted from STARTTLS on.
    bool UsedTls() const { return usedTls_; }

signals:
    void onSendFinished(common::notify::SmtpClient* client, bool success);

private:
    void begin();
    void connectSocket();
    void onReadyRead();
    void onSocketError();
    void apply(const SmtpAction& action);
    void armReplyTimer(std::chrono::milliseconds limit);
    void finish(bool success, SmtpFailure failure, std::string error);
    void dropSocket();

    SendingCounts* counts_;
    bool busy_ = false;
    bool restarted_ = false;
    bool usedTls_ = false;
    bool connected_ = false;
    std::string error_;
    SmtpFailure failure_ = SmtpFailure::None;
    std::unique_ptr<QSslSocket> socket_;
    std::optional<SmtpDialogue> dialogue_;
    std::vector<std::string> message_;
    SmtpReplyReader reader_;
    QTimer replyTimer_;
};

} // namespace common::notify
