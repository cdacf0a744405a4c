/*
 * Turns queued notification records into running sends. Each timer pass takes at most one record
 * per queue. Mail jobs walk the listen-server rows until a server takes the mail, uploads run
 * through FtpClient, and alert records go to the AlertRequester. Clients stay in running_ until
 * their finish signal. A server that failed is skipped for kMailServerRest, measured on the
 * monotonic clock, and its rest mark is kept in the shared listen-server row.
 */
#include "common/notify/AlertSender.h"

#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/log/Module_Log.h"
#include "common/notify/FtpClient.h"
#include "common/time/Clock.h"

#include <cstdio>

namespace common::notify {

struct AlertSender::MailJob {
    MailQueueItem item;
    // Index of the next listen-server row to try; it only grows, so one mail never tries a row
    // twice.
    size_t nextRow = 0;
};

namespace {

std::string BeforeAt(std::string_view s)
{
    return std::string(s.substr(0, s.find('@')));
}

// Monotonic seconds, never 0 (0 marks a server that has not failed).
int32_t RestMark(const common::time::Clock& clock)
{
    // A clock 400 ms after its start gives 0 seconds, which becomes 1 so the mark still reads as
    // failed.
    const int64_t s = clock.monotonicMs() / 1000;
    return static_cast<int32_t>(s > 0 ? s : 1);
}

} // namespace

std::string TriggerTimeText(int64_t localSeconds)
{
    using namespace std::chrono;
    // The local seconds are read as if they were UTC, so no zone shift is applied; 93661 gives
    // "1970/1/2 1:1:1", with no zero padding.
    const sys_seconds t { seconds(localSeconds) };
    const auto day = floor<days>(t);
    const year_month_day ymd { day };
    const hh_mm_ss hms { t - day };
    char text[64];
    std::snprintf(text, sizeof text, "%d/%u/%u %d:%d:%d", int(ymd.year()), unsigned(ymd.month()),
        unsigned(ymd.day()), int(hms.hours().count()), int(hms.minutes().count()),
        int(hms.seconds().count()));
    return text;
}

std::vector<std::string> EventMailHtml(std::string_view text, std::string_view systemName,
    std::string_view systemIp, int64_t triggerLocalSeconds, std::string_view user)
{
    // Every text taken from settings or events is escaped; the timestamp holds only digits,
    // slashes, colons and a space.
    auto lines = MailHtmlOpening("This is event mail", "arial", "arial");
    lines.insert(lines.end(),
        {
            "<p class=MsoNormal><b>This is event mail </b></p>",
            "<br>",
            "<p class=MsoNormal><b>" + HtmlEscape(text) + "</b></p>",
            "<br>",
            "<p class=MsoNormal><b>Application Name : " + HtmlEscape(systemName) + "</b></p>",
            "<p class=MsoNormal><b>Server IP : " + HtmlEscape(systemIp) + "</b></p>",
            "<p class=MsoNormal><b>Trigger timestamp is " + TriggerTimeText(triggerLocalSeconds) + "</b></p>",
            "<p class=MsoNormal><b>The login user is " + HtmlEscape(user) + "</b></p>",
            "<p class=MsoNormal></p>",
            "</div>",
            "</body>",
            "</html>",
        });
    return lines;
}

AlertSender::AlertSender(const common::time::Clock& clock, AlertRequester& requester, QObject* parent)
    : QObject(parent)
    , clock_(clock)
    , requester_(requester)
{
    // The interval is set here, but the timer does not run until startTimer.
    timer_.setInterval(500);
    connect(&timer_, &QTimer::timeout, this, &AlertSender::CheckNeedToSend);
}

AlertSender::~AlertSender() = default;

void AlertSender::CheckNeedToSend()
{
    // At most one record per queue leaves per pass, so a full mail queue of 1000 takes at least
    // 500 s to drain at a 500 ms interval.
    if (!queues_.mail.empty() && counts_[SendKind::Mail] < kMailLimit)
        startMail(queues_.mail.take());
    if (!queues_.ftp.empty() && counts_[SendKind::Ftp] < kFtpLimit)
        startUpload(queues_.ftp.take());
    if (!queues_.alert.empty() && counts_[SendKind::Alert] < kAlertLimit)
        requester_.sendAlert(queues_.alert.take());
}

void AlertSender::startMail(MailQueueItem item)
{
    auto& rows = Module_DB_Access::ListenServerList();
    // Both main servers resting: give them another chance rather than no mail at all.
    if (rows[0].lMailSendTime != 0 && rows[1].lMailSendTime != 0) {
        rows[0].lMailSendTime = 0;
        rows[1].lMailSendTime = 0;
    }
    // The job is shared with each finish handler, so it outlives this call while the mail is tried
    // server after server.
    auto job = std::make_shared<MailJob>();
    job->item = std::move(item);
    tryNextRow(std::move(job));
}

void AlertSender::tryNextRow(std::shared_ptr<MailJob> job)
{
    auto& rows = Module_DB_Access::ListenServerList();
    const int32_t now = RestMark(clock_);
    while (job->nextRow < rows.size()) {
        // nextRow moves past i before the send starts, so the retry after a server failure begins
        // at the row after i.
        const size_t i = job->nextRow++;
        auto& row = rows[i];
        // With a mark of 1000, a send at 1500 s skips the row (500 <= 600), and one at 1601 s uses
        // it again.
        const bool resting = row.lMailSendTime != 0 && now - row.lMailSendTime <= kMailServerRest.count();
        if (row.sMailFrom.empty() || resting)
            continue;

        auto client = std::make_unique<SmtpClient>(&counts_);
        client->timeouts = smtpTimeouts;
        client->server
            = { row.sMailServer, static_cast<int>(row.lMailPort), row.sMailUser, row.sMailPassword, caFile };
        client->mail.sendFrom = BeforeAt(row.sMailFrom) + "<" + row.sMailFrom + ">";
        client->AddSendTo(job->item.recipient, BeforeAt(job->item.recipient));
        const auto& basic = Module_DB_Access::BasicDefaultInfo();
        client->mail.subject = "Event Mail from " + basic.sSystemName;
        client->mail.htmlCharset = "UTF-8";
        std::string html;
        for (const auto& line : EventMailHtml(job->item.text, basic.sSystemName, basic.sSystemIP,
                 job->item.queuedLocalSeconds, common::app::LoginUserName()))
            html += line + "\r\n";
        client->mail.htmlBody = std::move(html);

        SmtpClient* raw = client.get();
        running_.push_back(std::move(client));
        // Connected before SendMail, so the finish signal cannot be missed.
        connect(raw, &SmtpClient::onSendFinished, this, [this, job, i](SmtpClient* c, bool ok) {
            auto& r = Module_DB_Access::ListenServerList()[i];
            const SmtpFailure failure = c->LastFailure();
            if (!ok)
                Module_Log::LogError("formSendEvent - SendMail", c->ErrorStr());
            retire(c);
            if (ok) {
                r.lMailSendTime = 0;
                emit mailDone(true);
                return;
            }
            // Only a server that cannot be reached or refuses us is put aside; a refused
            // recipient says nothing about the server.
            if (!IsServerFailure(failure)) {
                emit mailDone(false);
                return;
            }
            r.lMailSendTime = RestMark(clock_);
            tryNextRow(job);
        });
        raw->SendMail(false);
        return;
    }
    // Reached when every remaining row lacks a sender address or is resting, including after the
    // last server has failed.
    emit mailDone(false);
}

// A finished client is deleted once its own signal has returned.
void AlertSender::retire(QObject* client)
{
    for (auto it = running_.begin(); it != running_.end(); ++it) {
        if (it->get() == client) {
            // Released before erase, so the unique_ptr does not delete the client inside its own
            // signal; deleteLater frees it afterwards.
            it->release()->deleteLater();
            running_.erase(it);
            return;
        }
    }
}

void AlertSender::startUpload(FtpQueueItem item)
{
    auto client = std::make_unique<FtpClient>(&counts_);
    client->upload.serverName = item.server;
    client->upload.port = item.port;
    client->upload.user = item.user;
    client->upload.password = item.password;
    client->upload.filePath = item.localFile;
    client->setRemotePath(item.remoteFolder);
    client->upload.limit = ftpLimit;
    client->upload.caFile = caFile;
    FtpClient* raw = client.get();
    running_.push_back(std::move(client));
    // Connected before SendFile because, with wait set, the finish signal is emitted before
    // SendFile returns.
    connect(raw, &FtpClient::onSendFinished, this, [this](FtpClient* c, bool ok) {
        retire(c);
        emit uploadDone(ok);
    });
    raw->SendFile(item.wait);
}

} // namespace common::notify
