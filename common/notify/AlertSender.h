#pragma once
// Sends what the event actions queued: every 500 ms at most one record of each queue
// starts — an event mail (trying the configured mail servers in turn), an upload of a
// message file, or a request to an alert server. Jobs run asynchronously; at most 11 mails
// and 4 uploads are in progress at once. Both programs own one.
#include "common/notify/AlertQueues.h"
#include "common/notify/SendingCounts.h"
#include "common/notify/SmtpClient.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <list>
#include <memory>
#include <string>

namespace common::time {
class Clock;
}

namespace common::notify {

class FtpClient;

// Sends one request to an alert server; the reply is not wanted.
class AlertRequester {
public:
    virtual ~AlertRequester() = default;
    virtual void sendAlert(const AlertServerQueueItem& item) = 0;
};

inline constexpr int kMailLimit = 11;
inline constexpr int kFtpLimit = 4;
inline constexpr int kAlertLimit = 11;
inline constexpr std::chrono::seconds kMailServerRest { 600 };

// The HTML body of an event mail, one entry per line.
std::vector<std::string> EventMailHtml(std::string_view text, std::string_view systemName,
    std::string_view systemIp, int64_t triggerLocalSeconds, std::string_view user);

// "2009/3/5 7:5:9" for local seconds since 1970.
std::string TriggerTimeText(int64_t localSeconds);

class AlertSender : public QObject {
    Q_OBJECT
public:
    AlertSender(const common::time::Clock& clock, AlertRequester& requester, QObject* parent = nullptr);
    ~AlertSender() override;

    AlertQueues& queues() { return queues_; }
    SendingCounts& counts() { return counts_; }

    // One pass: starts the head record of each queue whose limit allows it.
    void CheckNeedToSend();

    void startTimer() { timer_.start(); }
    void stopTimer() { timer_.stop(); }
    int queuedCount() const { return static_cast<int>(queues_.total()); }
    int sendsInProgress() const { return counts_.total(); }

    // Limits of the mail dialogue and uploads (tests shorten them).
    SmtpTimeouts smtpTimeouts;
    std::chrono::seconds ftpLimit { 30 };
    std::string caFile; // extra trusted certificates for TLS peers

signals:
    // A mail record has been dealt with: sent, or given up after every usable server failed.
    void mailDone(bool sent);
    void uploadDone(bool ok);

private:
    struct MailJob;
    void startMail(MailQueueItem item);
    void tryNextRow(std::shared_ptr<MailJob> job);
    void startUpload(FtpQueueItem item);
    void retire(QObject* client);

    const common::time::Clock& clock_;
    AlertRequester& requester_;
    AlertQueues queues_;
    SendingCounts counts_;
    QTimer timer_;
    std::list<std::unique_ptr<QObject>> running_;
};

} // namespace common::notify
