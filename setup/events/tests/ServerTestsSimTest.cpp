// The Test buttons of the event-server dialog against real mail, FTP and HTTP peers on
// loopback: what arrives, the outcome's text, the dialog held while a test runs.
#include "setup/events/Form_EventServer.h"

#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/notify/tests/NotifyPeers.h"
#include "platform/quillon/Quillon.h"
#include "setup/configdb/WorkingCopies.h"
#include "tests/support/QtApp.h"
#include "tests/support/RecordedMessages.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace setup::events {
namespace {

namespace db = Module_DB_Access;
using Module_PublicFunction::GetLangText;
using namespace notify_test;

// Every text below the application folder's log folder.
std::string AllLogs(const std::filesystem::path& folder)
{
    // A missing log folder sets ec and ends the walk, so the result is an empty string and every
    // "not found" check holds.
    std::string all;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder / "log", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file())
            all += ReadFile(it->path());
    return all;
}

// Each test gets the Qt app, reset database globals, a fresh temporary application folder, an
// initialized control object and ports wired to the recorded messages.
class ServerTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        dv::test::qtApp();
        // The globals are reset before the initial values are set, so no state from an earlier
        // test is left behind.
        db::ResetGlobals();
        db::InitialSetValue();
        // The application folder points at the temporary directory, so logs land under app.path()
        // / "log", where AllLogs and the Listen check look.
        common::app::setAppFolder(app.path());
        control.Initialize();
        ports.messages = &messages;
        ports.tests.control = [this] { return &control; };
        ports.tests.appName = [] { return std::string("Lobby"); };
        // This file is what the FTP test uploads; its "Test of FTP send" text is what the FTP test
        // looks for on arrival.
        ports.tests.writeTestFile = [] {
            return Module_Log::ListenTxtFile("Test of FTP send", "Lobby", "127.0.0.1", "admin", "_TEST");
        };
        // Both SMTP timeouts are 10 seconds, well under the 30-second waits in runTest.
        ports.tests.smtpTimeouts = { std::chrono::seconds(10), std::chrono::seconds(10) };
    }
    void set(Form_EventServer& d, const char* name, const std::string& text)
    {
        // The boxes are found by object name, so renaming a dialog widget breaks these tests.
        d.findChild<QLineEdit*>(QString::fromLatin1(name))->setText(QString::fromStdString(text));
    }
    // Runs the visible page's test and waits for its outcome; true when one came.
    bool runTest(Form_EventServer& d, int seconds)
    {
        // The count is taken first so that an earlier message is not taken for this outcome. The
        // wait needs a new message and also the running flag cleared, since the message can appear
        // before the flag clears.
        const size_t before = messages.shown.size();
        d.lbTest_Click(d.page());
        return QTest::qWaitFor(
            [&] { return messages.shown.size() > before && !d.testRunning(); }, seconds * 1000);
    }
    QString last() const { return messages.shown.back(); }

    dv::test::TempDir app;
    dv::test::RecordedMessages messages;
    platform::quillon::Quillon control;
    ServerDialogPorts ports;
};

// A run with the right password must end in text 489. The peer records an authenticated mail to
// the client address, with the test subject and body. A second run with a wrong password must end
// in 490. Neither password may reach any log.
TEST_F(ServerTests, MailWithAuthThenAWrongPassword)
{
    Peer smtp("smtp", { "--user", "mailer", "--password", "s3cret" });
    ASSERT_TRUE(smtp.ok()) << smtp.log();
    Form_EventServer d(ports, nullptr);
    // The mail page is selected before showing, so page() and the txtMail boxes refer to it.
    d.ChangePage(0, 0);
    d.show();
    set(d, "txtMail0", "ops@site.example");
    set(d, "txtMail1", "127.0.0.1");
    set(d, "txtMail4", std::to_string(smtp.port()));
    set(d, "txtMail2", "mailer");
    set(d, "txtMail3", "s3cret");
    set(d, "txtMailClient", "boss@site.example");
    ASSERT_TRUE(runTest(d, 30));
    EXPECT_EQ(last(), GetLangText(489));
    const std::string meta = ReadFile(smtp.dir() / "mail1.json");
    EXPECT_NE(meta.find("\"auth\": true"), std::string::npos) << meta;
    EXPECT_NE(meta.find("boss@site.example"), std::string::npos);
    const std::string mail = ReadFile(smtp.dir() / "mail1.eml");
    EXPECT_NE(mail.find("Subject: This is test Mail from application of Lobby"), std::string::npos);
    EXPECT_NE(mail.find("This is a test Mail from application of Lobby</span>"), std::string::npos);
    // Typing into the boxes and running a test leave the entry unmodified, so Apply stays
    // disabled.
    EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("lbServerApply0"))->isEnabled()); // still unchanged

    set(d, "txtMail3", "wrong-pass");
    ASSERT_TRUE(runTest(d, 30));
    EXPECT_EQ(last(), GetLangText(490));
    const std::string logs = AllLogs(app.path());
    EXPECT_EQ(logs.find("s3cret"), std::string::npos);
    EXPECT_EQ(logs.find("wrong-pass"), std::string::npos);
}

TEST_F(ServerTests, FtpFileArrivesAndTheLocalCopyGoes)
{
    Peer ftp("ftp");
    ASSERT_TRUE(ftp.ok()) << ftp.log();
    Form_EventServer d(ports, nullptr);
    d.ChangePage(1, 0);
    d.show();
    set(d, "txtFTP0", "127.0.0.1");
    set(d, "txtFTP1", std::to_string(ftp.port()));
    set(d, "txtFTP2", "writer");
    set(d, "txtFTP3", "w,pass");
    set(d, "txtFTP4", "/alarms");
    // The click is made directly rather than through runTest, so the dialog can be inspected while
    // the test is still running.
    d.lbTest_Click(1);
    // While the test runs nothing can close the dialog or start another test.
    EXPECT_TRUE(d.testRunning());
    EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("lbServerApply1"))->isEnabled());
    EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("lbTest1"))->isEnabled());
    // A reject during the test must leave the dialog open.
    d.reject();
    EXPECT_TRUE(d.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.testRunning(); }, 40000));
    EXPECT_EQ(last(), GetLangText(494));
    EXPECT_TRUE(d.findChild<QPushButton*>(QStringLiteral("lbServerApply1"))->isEnabled());
    int arrived = 0;
    // Exactly one file must arrive in the "alarms" folder, and it must carry the written test
    // text.
    for (const auto& f : std::filesystem::directory_iterator(ftp.dir() / "alarms")) {
        ++arrived;
        EXPECT_NE(ReadFile(f.path()).find("Test of FTP send"), std::string::npos);
    }
    EXPECT_EQ(arrived, 1);
    const auto listen = app.path() / "log" / "Listen";
    // After the upload the local Listen folder is absent or empty, so the local copy is gone.
    EXPECT_TRUE(!std::filesystem::exists(listen) || std::filesystem::is_empty(listen));

    set(d, "txtFTP2", "reader"); // may list, may not write
    set(d, "txtFTP3", "rpass");
    // The reader account can log in but not write, which ends in text 495. The comma password
    // never reaches the logs.
    ASSERT_TRUE(runTest(d, 40));
    EXPECT_EQ(last(), GetLangText(495));
    EXPECT_TRUE(!std::filesystem::exists(listen) || std::filesystem::is_empty(listen));
    EXPECT_EQ(AllLogs(app.path()).find("w,pass"), std::string::npos);
}

// The request must carry the path as "/gate?state=open" with Basic auth and end in 526. Against
// the stalling peer the test must end on its own in text 527 in under 15 seconds. No handle may
// stay held after either run.
TEST_F(ServerTests, AlertRequestWithBasicAuthAndAStall)
{
    Peer http("http");
    Peer stall("http", { "--mode", "stall" });
    ASSERT_TRUE(http.ok() && stall.ok()) << http.log() << stall.log();
    Form_EventServer d(ports, nullptr);
    d.ChangePage(2, 0);
    d.show();
    set(d, "txtAlert0", "127.0.0.1");
    set(d, "txtAlert1", std::to_string(http.port()));
    set(d, "txtAlert2", "guard");
    set(d, "txtAlert3", "al3rt");
    set(d, "txtAlert4", "gate?state=open");
    ASSERT_TRUE(runTest(d, 10));
    EXPECT_EQ(last(), GetLangText(526));
    const std::string requests = ReadFile(http.dir() / "requests.log");
    EXPECT_NE(requests.find("\"/gate?state=open\""), std::string::npos) << requests;
    EXPECT_NE(requests.find("Basic"), std::string::npos);
    // heldHandles of 0 shows the alert test released everything it took from the control object.
    EXPECT_EQ(control.heldHandles(), 0);

    set(d, "txtAlert1", std::to_string(stall.port()));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(runTest(d, 15));
    EXPECT_EQ(last(), GetLangText(527));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(control.heldHandles(), 0);
    EXPECT_EQ(AllLogs(app.path()).find("al3rt"), std::string::npos);
}

} // namespace
} // namespace setup::events
