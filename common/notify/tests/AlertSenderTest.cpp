// An event with every action on, from the queued records to the real peers.
#include "common/notify/AlertSender.h"
#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/eventdb/EventHandling.h"
#include "common/notify/EventActions.h"
#include "common/notify/QuillonAlertRequester.h"
#include "common/notify/WarningSound.h"
#include "common/notify/tests/NotifyPeers.h"
#include "common/time/Clock.h"
#include "platform/quillon/Quillon.h"

#include <QTcpServer>

#include <fstream>

using namespace common::notify;
using namespace notify_test;
using namespace std::chrono_literals;

namespace {

// Records each file it is asked to play, so the test checks which sound a notification picks
// without any audio output.
class CountingSound : public WarningSound {
public:
    void play(const std::string& file) override { played.push_back(file); }
    std::vector<std::string> played;
};

// Keeps each alert item instead of sending it, so a test can count how many records one tick
// releases.
class RecordingRequester : public AlertRequester {
public:
    void sendAlert(const AlertServerQueueItem& item) override { sent.push_back(item); }
    std::vector<AlertServerQueueItem> sent;
};

// Resets the database globals and fills list entry 1 with KDT number 2 and sub-channel index 4
// with channel 5 and a camera address. Event code 1 * 64 + 4 therefore reads as "NVR -2 CH-5". The
// destructor resets the globals again, so no other test sees these values.
struct Settings {
    Settings()
    {
        Module_DB_Access::ResetGlobals();
        Module_DB_Access::EventHandlingInfo() = {};
        common::app::setLoginUserName("admin");
        auto& basic = Module_DB_Access::BasicDefaultInfo();
        basic.sSystemName = "Tarvex";
        basic.sSystemIP = "10.1.1.5";
        auto& kdt = Module_DB_Access::KDTList()[1];
        kdt.iKDT_Num = 2;
        kdt.iSub_Channel[4] = 5;
        kdt.sSub_CH_IP[4] = "192.0.2.10";
    }
    ~Settings() { Module_DB_Access::ResetGlobals(); }
};

} // namespace

TEST(EventActions, RecordsPerRecipientAndServer)
{
    Settings settings;
    common::time::FakeClock clock;
    AlertQueues queues;
    CountingSound sound;
    std::vector<std::string> syslog, files;
    // The second callback writes one text per FTP row and returns its path. The suffix names the
    // row counted from 1, as the "_FTP1" and "_FTP3" check below shows for rows 0 and 2.
    EventActions actions(queues, clock,
        { [&](int32_t, std::string_view, std::string_view text) { syslog.emplace_back(text); },
            [&](std::string_view, std::string_view suffix) {
                files.emplace_back(suffix);
                return std::filesystem::path("/tmp/msg" + std::string(suffix));
            },
            &sound });
    auto& eh = Module_DB_Access::EventHandlingInfo();
    auto& rows = Module_DB_Access::ListenServerList();
    rows[0].sWarningPath = "/sounds/alarm.wav";
    rows[0].sFTPserverIP = "ftp0";
    rows[2].sFTPserverIP = "ftp2";
    rows[2].sFTPPassword = "pa,ss";
    rows[1].sAlertIP = "alert1";
    // The empty entry between the two commas gives no mail record, so two addresses make two
    // records.
    eh.strMailAddress = "a@x.org,,b@x.org";
    eh.strHttpMsgContent = "/alarm.cgi?on=1";

    // Setting changes always leave a system-log row; notifications only with their switch.
    actions.RunEventAction(5, -1, "");
    // Code 5 leaves this system-log text even with every switch off, and still queues nothing.
    EXPECT_EQ(syslog, std::vector<std::string> { "Modify Setting of Event Server" });
    EXPECT_EQ(queues.total(), 0u);
    actions.RunEventAction(13, -1, "");
    EXPECT_EQ(queues.total(), 0u);

    eh.bNVRTrigger = eh.bTriActMail = eh.bTriActFTP = eh.bTriActHttpMsg = eh.bTriActSound = true;
    // 1 * 64 + 4 picks list entry 1 and sub-channel index 4, which the Settings fixture turns into
    // "NVR -2 CH-5".
    actions.RunEventAction(16, 1 * 64 + 4, "Motion Detection from Camera");
    ASSERT_EQ(queues.mail.size(), 2u);
    EXPECT_EQ(queues.mail.front().recipient, "a@x.org");
    EXPECT_EQ(queues.mail.front().text, "NVR -2 CH-5 Motion Detection from Camera");
    EXPECT_EQ(files, (std::vector<std::string> { "_FTP1", "_FTP3" }));
    ASSERT_EQ(queues.ftp.size(), 2u);
    // Dropping row 0's record leaves row 2's at the front, so its comma-holding password is seen
    // to pass through whole.
    queues.ftp.take();
    EXPECT_EQ(queues.ftp.front().password, "pa,ss");
    EXPECT_EQ(queues.ftp.front().localFile, "/tmp/msg_FTP3");
    // Only row 1 has an alert address, so a single HTTP record is queued.
    ASSERT_EQ(queues.alert.size(), 1u);
    EXPECT_EQ(queues.alert.front().path, "/alarm.cgi?on=1");
    EXPECT_EQ(sound.played, std::vector<std::string> { "/sounds/alarm.wav" });

    // A channel without a camera address, or a code out of range, queues nothing.
    queues.clear();
    // Sub-channel index 5 has no camera address set, and -1 is out of range.
    actions.RunEventAction(16, 1 * 64 + 5, "x");
    actions.RunEventAction(16, -1, "x");
    EXPECT_EQ(queues.total(), 0u);
}

TEST(AlertSender, OneRecordOfEachQueuePerTick)
{
    Settings settings;
    coreApp();
    common::time::FakeClock clock;
    RecordingRequester requester;
    AlertSender sender(clock, requester);
    for (int i = 0; i < 3; ++i)
        sender.queues().alert.push({ "h", 80, "u", "p", "/a" + std::to_string(i) });
    // Three alert records are waiting, but one tick sends only the first. The fourth tick finds
    // the queue empty, so the count stops at three.
    sender.CheckNeedToSend();
    EXPECT_EQ(requester.sent.size(), 1u);
    sender.CheckNeedToSend();
    sender.CheckNeedToSend();
    sender.CheckNeedToSend();
    ASSERT_EQ(requester.sent.size(), 3u);
    EXPECT_EQ(requester.sent[2].path, "/a2");

    AlertQueues q;
    // A queue takes exactly kSendQueueCap records; the next push is refused and returns false.
    for (size_t i = 0; i < kSendQueueCap; ++i)
        ASSERT_TRUE(q.alert.push({}));
    EXPECT_FALSE(q.alert.push({}));
}

TEST(AlertSender, MailServerRestsAfterAConnectFailureByTheClock)
{
    Settings settings;
    coreApp();
    Peer smtp("smtp", { "--mode", "noauth" });
    ASSERT_TRUE(smtp.ok()) << smtp.log();
    common::time::FakeClock clock;
    // Moves the fake clock off zero, so a failure mark taken from it differs from the zero of a
    // row never marked, which the checks below rely on.
    clock.advance(1000s);
    RecordingRequester requester;
    AlertSender sender(clock, requester);
    // Short timeouts end the attempt on the dead row quickly.
    sender.smtpTimeouts = { 2000ms, 2000ms };
    auto& rows = Module_DB_Access::ListenServerList();
    rows[0] = {};
    rows[0].sMailFrom = "cam@example.org";
    rows[0].sMailServer = "127.0.0.1";
    // Nothing answers on this port, so row 0 fails to connect, gets a send-time mark and the mail
    // goes on through row 1. Row 1 succeeds and keeps its zero.
    rows[0].lMailPort = dv::test::freeLoopbackPort(); // nothing listens
    rows[1].sMailFrom = "cam@example.org";
    rows[1].sMailServer = "127.0.0.1";
    rows[1].lMailPort = smtp.port();

    std::vector<bool> done;
    QObject::connect(&sender, &AlertSender::mailDone, [&](bool ok) { done.push_back(ok); });
    const auto send = [&](const char* to) {
        sender.queues().mail.push({ "Tarvex", to, "System Start", 1236236709, true });
        sender.CheckNeedToSend();
        const size_t before = done.size();
        // Waits up to 30000 for one more mailDone signal than before this send.
        return waitUntil([&] { return done.size() > before; }, 30000);
    };
    ASSERT_TRUE(send("one@example.org"));
    EXPECT_TRUE(done.back());
    EXPECT_NE(rows[0].lMailSendTime, 0);
    EXPECT_EQ(rows[1].lMailSendTime, 0);
    const auto mark = rows[0].lMailSendTime;

    // Within 600 s row 0 is passed over; after, it is tried (and fails) again.
    clock.advance(599s);
    // 599 s after the mark row 0 is still resting, so the mail goes straight to row 1 and the mark
    // stays.
    ASSERT_TRUE(send("two@example.org"));
    EXPECT_EQ(rows[0].lMailSendTime, mark);
    // Two more seconds make 601 s past the mark, beyond the 600 s rest, so row 0 is tried, fails
    // and is marked anew.
    clock.advance(2s);
    ASSERT_TRUE(send("three@example.org"));
    EXPECT_GT(rows[0].lMailSendTime, mark);
    EXPECT_TRUE(done.back());
    // All three mails reached the peer, each saved as its own numbered file.
    EXPECT_TRUE(std::filesystem::exists(smtp.dir() / "mail3.eml"));
    const std::string mail = ReadFile(smtp.dir() / "mail1.eml");
    EXPECT_NE(mail.find("Subject: Event Mail from Tarvex"), std::string::npos);
    // The record's timestamp 1236236709 is shown in the mail as this trigger time.
    EXPECT_NE(mail.find("Trigger timestamp is 2009/3/5 7:5:9"), std::string::npos) << mail;
}

TEST(AlertSender, EventWithEveryActionReachesThePeers)
{
    Settings settings;
    coreApp();
    Peer smtp("smtp", { "--user", "mailer", "--password", "s3cret" });
    Peer ftp("ftp");
    Peer http("http");
    ASSERT_TRUE(smtp.ok() && ftp.ok() && http.ok()) << smtp.log() << ftp.log() << http.log();
    dv::test::TempDir files;

    common::time::FakeClock clock;
    platform::quillon::Quillon control;
    control.Initialize();
    // Alerts go through the platform control object rather than a recorder, so the HTTP peer
    // receives a real request.
    QuillonAlertRequester requester(control);
    AlertSender sender(clock, requester);
    // Neither a system-log callback nor a sound is given, and the file callback writes the event
    // text into the temporary folder.
    EventActions actions(sender.queues(), clock,
        { nullptr,
            [&](std::string_view text, std::string_view suffix) {
                const auto p = files / ("event" + std::string(suffix) + ".txt");
                std::ofstream(p) << text;
                return p;
            },
            nullptr });

    auto& eh = Module_DB_Access::EventHandlingInfo();
    eh.bNVRTrigger = eh.bTriActMail = eh.bTriActFTP = eh.bTriActHttpMsg = true;
    eh.strMailAddress = "ops@example.org,boss@example.org";
    eh.strFTPUploadPath = "alarms";
    eh.strHttpMsgContent = "/alarm/on.cgi?zone=1";
    auto& row = Module_DB_Access::ListenServerList()[0];
    row.sMailFrom = "station@example.org";
    row.sMailServer = "127.0.0.1";
    row.lMailPort = smtp.port();
    row.sMailUser = "mailer";
    row.sMailPassword = "s3cret";
    row.sFTPserverIP = "127.0.0.1";
    row.iFTPPort = ftp.port();
    row.sFTPUser = "writer";
    // The comma in the FTP password and the colon in the alert password check that both reach
    // their peers unchanged.
    row.sFTPPassword = "w,pass";
    row.sAlertIP = "127.0.0.1";
    row.iAlertPort = http.port();
    row.sAlertUser = "alert";
    row.sAlertPassword = "a:pw";

    actions.RunEventAction(16, 1 * 64 + 4, "Motion Detection from Camera");
    // The timer releases queued records on its own ticks. The wait ends only when both mails
    // exist, the uploaded local file has been removed, the HTTP log exists, and nothing is queued
    // or in flight.
    sender.startTimer();
    const auto fileGone = [&] { return !std::filesystem::exists(files / "event_FTP1.txt"); };
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::filesystem::exists(smtp.dir() / "mail2.eml") && fileGone()
                && std::filesystem::exists(http.dir() / "requests.log") && sender.sendsInProgress() == 0
                && sender.queuedCount() == 0;
        },
        20000));
    sender.stopTimer();

    // A helper script parses the stored mail and prints its headers and body for the text checks
    // below.
    const std::string mail = dv::test::runProcess(
        { "/usr/bin/python3", PeerScript("read_mail.py"), (smtp.dir() / "mail1.eml").string() })
                                 .output;
    EXPECT_NE(mail.find("NVR -2 CH-5 Motion Detection from Camera"), std::string::npos) << mail;
    EXPECT_NE(mail.find("\"to\": \"ops <ops@example.org>\""), std::string::npos) << mail;
    EXPECT_EQ(ReadFile(ftp.dir() / "alarms" / "event_FTP1.txt"), "NVR -2 CH-5 Motion Detection from Camera");
    // The log file can exist before the authorised request line is written into it, so the test
    // waits for that text.
    ASSERT_TRUE(
        waitUntil([&] { return ReadFile(http.dir() / "requests.log").find("Basic") != std::string::npos; }));
    const std::string requests = ReadFile(http.dir() / "requests.log");
    EXPECT_NE(requests.find("/alarm/on.cgi?zone=1"), std::string::npos) << requests;
    EXPECT_NE(requests.find("Basic YWxlcnQ6YTpwdw=="), std::string::npos) << requests;
}
