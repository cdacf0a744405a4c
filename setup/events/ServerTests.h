#pragma once
// The Test buttons of the event-server dialog: a test mail, an FTP upload of a test file, a
// request to an alert server. Each runs in the background on a client of its own, released
// when it ends, and reports the text number of its outcome once.
#include "common/notify/SmtpClient.h"
#include "setup/events/EventServerState.h"

#include <QObject>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace platform::quillon {
class Quillon;
}

namespace setup::events {

struct ServerTestPorts {
    // The CGI command control of alert requests; null: an alert test fails.
    std::function<platform::quillon::Quillon*()> control = [] { return nullptr; };
    // Writes the FTP test file and returns its path (empty when it could not be written).
    std::function<std::filesystem::path()> writeTestFile = [] { return std::filesystem::path {}; };
    // The application name the test mail names, as the System page last applied it.
    std::function<std::string()> appName = [] { return std::string {}; };
    common::notify::SmtpTimeouts smtpTimeouts;
    std::chrono::seconds ftpLimit { 30 };
    std::chrono::seconds alertLimit { 10 };
    std::string caFile; // extra trusted certificates of TLS peers
};

// Outcomes: mail 489/490, FTP 494/495, alert 526/527.
using TestDone = std::function<void(int16_t text)>;

class ServerTestRun : public QObject {
    Q_OBJECT
public:
    explicit ServerTestRun(ServerTestPorts ports, QObject* parent = nullptr);
    ~ServerTestRun() override;

    // Starts the test of a checked page; `done` follows once, on this thread. The FTP test
    // file is deleted after `done` returned, whatever the outcome.
    void Start(ServerPage page, const ServerBoxes& boxes, const std::string& mailClient, TestDone done);
    bool running() const { return running_; }

private:
    void finish(int16_t text);
    void startMail(const ServerBoxes& boxes, const std::string& receiver);
    void startFtp(const ServerBoxes& boxes);
    void startAlert(const ServerBoxes& boxes);

    ServerTestPorts ports_;
    TestDone done_;
    bool running_ = false;
    std::filesystem::path testFile_;
    QObject* client_ = nullptr; // the running test's client, deleted after it reported
    int handle_ = 0; // the running alert request
    QMetaObject::Connection alertReply_;
};

} // namespace setup::events
