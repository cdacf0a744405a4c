/*
 * Runs one server test at a time in the background: Start picks the mail, FTP or alert path, each
 * makes its own client or request and connects its end signal to finish. finish is the single
 * exit. It releases the alert handle, drops the reply connection, schedules the client's deletion,
 * calls done with the outcome text, removes the FTP test file and clears running_. Start-up
 * failures are also routed through finish from a zero-length timer, so done never runs inside
 * Start.
 */
#include "setup/events/ServerTests.h"

#include "common/notify/FtpClient.h"
#include "platform/quillon/Quillon.h"

#include <QTimer>

#include <system_error>

namespace setup::events {

using common::notify::FtpClient;
using common::notify::SmtpClient;

ServerTestRun::ServerTestRun(ServerTestPorts ports, QObject* parent)
    : QObject(parent)
    , ports_(std::move(ports))
{
}

ServerTestRun::~ServerTestRun()
{
    // Destroyed mid-test: the alert request is released with the control, the client is deleted
    // and the test file removed without reporting.
    if (handle_ > 0)
        if (auto* control = ports_.control())
            control->ReleaseRequest(1, handle_);
    delete client_;
    if (!testFile_.empty()) {
        std::error_code ec;
        std::filesystem::remove(testFile_, ec);
    }
}

void ServerTestRun::Start(
    ServerPage page, const ServerBoxes& boxes, const std::string& mailClient, TestDone done)
{
    // A second Start while running is ignored and its done is never called.
    if (running_)
        return;
    running_ = true;
    done_ = std::move(done);
    switch (page) {
    case ServerPage::Mail:
        startMail(boxes, mailClient);
        break;
    case ServerPage::Ftp:
        startFtp(boxes);
        break;
    case ServerPage::Alert:
        startAlert(boxes);
        break;
    case ServerPage::Sound:
        // The sound page has no background test, so done is never called for it.
        running_ = false;
        break;
    }
}

void ServerTestRun::finish(int16_t text)
{
    // Late signals after the first outcome find running_ false and are ignored.
    if (!running_)
        return;
    if (handle_ > 0) {
        if (auto* control = ports_.control())
            control->ReleaseRequest(1, handle_);
        handle_ = 0;
    }
    disconnect(alertReply_);
    if (client_) {
        // deleteLater because finish may be running inside the client's own finished signal.
        client_->deleteLater();
        client_ = nullptr;
    }
    // Cleared before the call so a second finish cannot call it again; running_ is still true
    // while done runs.
    auto done = std::move(done_);
    done_ = {};
    if (done)
        done(text);
    if (!testFile_.empty()) {
        std::error_code ec;
        std::filesystem::remove(testFile_, ec);
        testFile_.clear();
    }
    running_ = false;
}

void ServerTestRun::startMail(const ServerBoxes& b, const std::string& receiver)
{
    auto* client = new SmtpClient(nullptr, this);
    client_ = client;
    client->timeouts = ports_.smtpTimeouts;
    client->server = { b[1], 0, b[2], b[3], ports_.caFile };
    // The port box has passed the checks, so it holds digits; the 0 above is only a placeholder
    // until this line sets the port.
    client->server.port = std::stoi(b[4]);
    client->mail = TestMail(b, receiver, ports_.appName());
    connect(
        client, &SmtpClient::onSendFinished, this, [this](SmtpClient*, bool ok) { finish(ok ? 489 : 490); });
    if (!client->SendMail(false))
        QTimer::singleShot(0, this, [this] { finish(490); });
}

void ServerTestRun::startFtp(const ServerBoxes& b)
{
    // The test file is written first; an empty path fails the test with 495 before any client
    // exists.
    testFile_ = ports_.writeTestFile();
    if (testFile_.empty()) {
        QTimer::singleShot(0, this, [this] { finish(495); });
        return;
    }
    auto* client = new FtpClient(nullptr, this);
    client_ = client;
    client->upload.serverName = b[0];
    client->upload.port = std::stoi(b[1]);
    client->upload.user = b[2];
    client->upload.password = b[3];
    client->upload.filePath = testFile_.string();
    client->setRemotePath(b[4]);
    client->upload.limit = ports_.ftpLimit;
    client->upload.caFile = ports_.caFile;
    connect(
        client, &FtpClient::onSendFinished, this, [this](FtpClient*, bool ok) { finish(ok ? 494 : 495); });
    if (!client->SendFile(false))
        QTimer::singleShot(0, this, [this] { finish(495); });
}

void ServerTestRun::startAlert(const ServerBoxes& b)
{
    auto* control = ports_.control();
    if (control == nullptr) {
        QTimer::singleShot(0, this, [this] { finish(527); });
        return;
    }
    const auto seconds = static_cast<int>(ports_.alertLimit.count());
    const int before = control->Timeout();
    // The control's time-out is changed only around SendCGI and restored to its prior value right
    // after.
    control->setTimeout(seconds);
    alertReply_ = connect(
        control, &platform::quillon::Quillon::TransmitCommandReceive, this, [this](int handle, int status) {
            // Replies to other requests are ignored; before handle_ is set below, no reply can
            // match it.
            if (handle == handle_)
                finish(status == 1 ? 526 : 527);
        });
    const int handle = control->SendCGI(QString::fromStdString(b[0]), std::stoi(b[1]),
        QString::fromStdString(b[2]), QString::fromStdString(b[3]), 0,
        QString::fromStdString(AlertPath(b[4])), QString(), QStringLiteral("-"), 0, 0);
    control->setTimeout(before);
    if (handle <= 0) {
        QTimer::singleShot(0, this, [this] { finish(527); });
        return;
    }
    handle_ = handle;
    // The control ends the request at its time-out; this only guards against an answer
    // that never comes, so the handle is released in every case.
    QTimer::singleShot(std::chrono::seconds(seconds + 3), this, [this, handle] {
        // A reply that came first has already cleared handle_, so with the default 10-second limit
        // this 13-second timer then does nothing.
        if (handle_ == handle)
            finish(527);
    });
}

} // namespace setup::events
