// The viewer's start-up driven for real on a prepared application folder: the step
// machine, the login dialog, the start windows, the shutdown and the database restore.
#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/db/Module_DB_Access.h"
#include "common/emapdb/EMap.h"
#include "common/eventdb/EventHandling.h"
#include "common/kernelhost/ControlRegistration.h"
#include "common/lang/LangText.h"
#include "common/login/Form_Login.h"
#include "common/login/MessageBoxSink.h"
#include "common/startup/SingleInstance.h"
#include "common/system/FakeMonitorProvider.h"
#include "common/tray/TrayIcon.h"
#include "common/util/DeviceArray.h"
#include "common/views/ViewGlobals.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabasePassword.h"
#include "platform/flexgrid/FlexGrid.h"
#include "platform/quillon/Quillon.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "viewer/device/DeviceRecords.h"
#include "viewer/device/Form_COM.h"
#include "viewer/live/LiveGrid.h"
#include "viewer/main/Form_MainViewer.h"
#include "viewer/service/Form_Service.h"
#include "viewer/service/ProgramLauncher.h"
#include "viewer/service/SessionGlobals.h"
#include "viewer/service/ViewerPorts.h"
#include "viewer/startup/Form_Loading.h"
#include "viewer/startup/KernelHost.h"
#include "viewer/startup/ViewerStartup.h"
#include "viewer/startup/ViewerSubsystems.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <regex>
#include <tuple>

namespace {

using namespace viewer::startup;
using common::login::MessageBoxSink;
namespace fs = std::filesystem;

// The key every database file in these tests is opened with by the fixture's open().
constexpr const char* kKey = "50391462";

// Records each text and style shown; a Yes/No box answers yesNo (No unless a test changes it) and
// any other box answers OK, so no dialog waits for a person.
class RecordingSink : public MessageBoxSink {
public:
    int32_t Show(QWidget*, const QString& text, const QString&, int32_t style) override
    {
        texts.push_back(text);
        styles.push_back(style);
        return (style & common::login::kBoxYesNo) ? yesNo : common::login::kAnswerOk;
    }
    // True when any recorded text equals the given one exactly.
    bool saw(const QString& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
    std::vector<QString> texts;
    std::vector<int32_t> styles;
    int32_t yesNo = common::login::kAnswerNo;
};

// Records each program asked for and reports success without starting anything.
class RecordingLauncher : public viewer::service::ProgramLauncher {
public:
    bool Start(const std::string& program) override
    {
        started.push_back(program);
        return true;
    }
    std::vector<std::string> started;
};

// Its LoadSendEvent throws, so the start-up step that loads the alert sender fails with this text.
class ThrowingAlerts : public viewer::events::AlertSender {
public:
    void LoadSendEvent() override { throw std::runtime_error("alert sender unavailable"); }
};

// Holds queued notifications; each pass sends one, and the progress dialog's Cancel may be
// pressed after the first.
class QueuedAlerts : public viewer::events::AlertSender {
public:
    // Every event action number is kept, whatever its channel or text.
    void RunEventAction(int16_t action, int32_t, const QString&) override { events.push_back(action); }
    // The count the shutdown reads while it waits for the queues to empty.
    int SendQueueItemCount() override { return static_cast<int>(queued.size()); }
    // Each call moves only the front item from queued to sent; with cancelAfterFirst set, right
    // after the first item it clicks the lbCancel label of the top-level widget named
    // formProgressBar, so the rest stays in queued.
    void CheckNeedToSend() override
    {
        if (queued.empty())
            return;
        sent.push_back(queued.front());
        queued.pop_front();
        if (cancelAfterFirst && sent.size() == 1) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "formProgressBar")
                    if (auto* cancel = w->findChild<QLabel*>("lbCancel"))
                        QTest::mouseClick(cancel, Qt::LeftButton);
        }
    }
    std::deque<std::string> queued;
    std::vector<std::string> sent;
    std::vector<int16_t> events;
    bool cancelAfterFirst = false;
};

// The names of the process's threads, sorted.
std::vector<std::string> threadNames()
{
    // Each entry under /proc/self/task is one thread of this process, and its comm file holds the
    // thread's name; the tests compare only the counts of two such snapshots.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(e.path() / "comm"), name);
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Returns the first visible top-level widget with that object name, or null, so a window that is
// hidden but not yet deleted counts as gone.
QWidget* topLevel(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

class StartupFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own temporary application folder: the database password variable is
        // removed from the environment and XDG_CONFIG_HOME points into the folder, so nothing set
        // by an earlier run or by the user's account is read.
        dv::test::qtApp();
        ::unsetenv(platform::db::kDatabasePasswordVariable);
        ::setenv("XDG_CONFIG_HOME", (app / "config").c_str(), 1);
        common::app::setAppFolder(app.path());
        common::app::setLoginUserName("");
        // The last start bound the language to the record ResetGlobals is about to free.
        Module_PublicFunction::BindCurrentLanguage(nullptr);
        // The view and session globals are reset too, so flags such as the open-window marks and
        // the login indices start empty in every test.
        Module_DB_Access::ResetGlobals();
        Module_DB_Access::ResetViewGlobals();
        viewer::service::ResetSessionGlobals();
        fs::create_directories(db());
        // Both templates are copied beside the live files and stay there, so the restore tests can
        // fall back on them; only NoDatabaseAndNoTemplateEndsWithAMessage removes them.
        const fs::path templates = fs::path(dv::test::binaryDir()) / "bin" / "Database";
        for (const char* t : { "Database.mdb.tmp", "SystemLog.mdb.tmp" })
            fs::copy_file(templates / t, db() / t);
        fs::copy_file(db() / "Database.mdb.tmp", db() / "Database.mdb");
        fs::copy_file(db() / "SystemLog.mdb.tmp", db() / "SystemLog.mdb");
    }

    // The start-up is destroyed first and its deleteLater requests are then run, so its windows
    // are really gone before the database connection is released.
    void TearDown() override
    {
        startup.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Module_DB_Access::ReleaseDB();
    }

    fs::path db() const { return app / "Database"; }

    // A separate connection for preparing and inspecting a database file beside the viewer's own.
    platform::db::Connection open(const fs::path& file) const
    {
        platform::db::Connection c;
        c.open(file, kKey);
        return c;
    }

    // The password is stored as HashUserPassword makes it and the enabled flag as 1 or 0; each
    // call adds one row, so the first user added is user index 0.
    void addUser(const char* name, const char* password, bool enabled, int group)
    {
        auto c = open(db() / "Database.mdb");
        c.execute("INSERT INTO UserData (sUser, sPSWD, bEnable, iGroup) VALUES (?, ?, ?, ?)",
            { name, Module_DB_Access::HashUserPassword(password), enabled ? 1 : 0, group });
    }

    // Builds a fresh start-up from the fixture's sink, ports, launcher and monitors, a tray
    // factory that makes a NullTrayIcon, and a registry file in the config folder. The start-up is
    // kept even when start() returns false, so tests can still read ended() and exitCode().
    bool start()
    {
        startup = std::make_unique<ViewerStartup>(StartupContext { sink, ports, launcher, monitors,
            [] { return std::make_unique<common::tray::NullTrayIcon>(); }, app / "config" / "registry.ini",
            false });
        return startup->start();
    }

    // Ticks the step machine until it stops.
    void walk()
    {
        // At most 100 ticks; the loop stops once the start-up has ended, its loading form is gone,
        // or the form's step is 0. Each tick runs the form's 100 ms handler by hand and then
        // pending events, so a scripted login and queued work run in between.
        for (int i = 0; i < 100 && !startup->ended(); ++i) {
            Form_Loading* f = startup->loadingForm();
            if (!f || f->LoadingStep() == 0)
                break;
            f->Timer100_Timer();
            QCoreApplication::processEvents();
        }
        // Runs the posted deletions so windows closed during the walk have disappeared before the
        // test checks the top-level widgets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Types each attempt into the login dialog when it is up; an empty name means Exit.
    void scriptLogin(std::deque<std::pair<QString, QString>> attempts)
    {
        // Must be called before start(): the login dialog is modal, so the single-shot timer fires
        // from inside its event loop while start() or walk() is blocked.
        script = std::move(attempts);
        QTimer::singleShot(0, [this] { driveLogin(); });
    }

    // Polls every 10 ms until a modal Form_Login is active, then types the front attempt. A
    // refused OK click schedules the next attempt; an accepted one or an empty script ends the
    // chain. For four attempts with three refusals the dialog is filled four times.
    void driveLogin()
    {
        auto* dialog = qobject_cast<common::login::Form_Login*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, [this] { driveLogin(); });
            return;
        }
        if (script.empty())
            return;
        auto [name, password] = script.front();
        script.pop_front();
        if (name.isEmpty()) {
            dialog->imgBtn_Exit_Click();
            return;
        }
        dialog->userField()->setText(name);
        dialog->passwordField()->setText(password);
        if (!dialog->imgBtn_OK_Click())
            QTimer::singleShot(0, [this] { driveLogin(); });
    }

    // Rows come in insertion order (by rowid), so front() is the first entry logged and back() the
    // last.
    std::vector<std::string> systemLog()
    {
        auto c = open(db() / "SystemLog.mdb");
        std::vector<std::string> rows;
        auto st = c.prepare("SELECT Description FROM SystemLog ORDER BY rowid");
        while (st.step())
            rows.push_back(st.column(0).textOrEmpty());
        return rows;
    }

    // The kernel library in the application folder and a four-channel simulated recorder
    // (account viewer / sim-secret); false when it did not come up.
    bool startSimulator(dv::test::ChildProcess& sim, int& transfer, int& http)
    {
        // The kernel library is linked into the application folder and the simulator's password
        // written to a file. The log is then polled for up to 120 s for the line giving recorder
        // 1's transfer and HTTP ports; false when the process does not start or the line never
        // appears.
        const fs::path bin = fs::path(dv::test::binaryDir()) / "bin";
        fs::create_symlink(bin / "libdrumvane_nb.so", app / "libdrumvane_nb.so");
        {
            std::ofstream pw(app / "sim.pw");
            pw << "sim-secret\n";
        }
        if (!sim.start({ (bin / "recorder-sim").string(), "--channels", "4", "--fps", "15", "--user",
                           "viewer", "--password-file", (app / "sim.pw").string(), "--media-cache",
                           dv::test::binaryDir() + "/media-cache/simulator" },
                app / "sim.log"))
            return false;
        return QTest::qWaitFor(
            [&] {
                std::ifstream in(app / "sim.log");
                const std::string text(
                    (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                std::smatch m;
                static const std::regex line(
                    R"(recorder 1 address 127\.0\.0\.1 transfer-port (\d+) http-port (\d+))");
                if (!std::regex_search(text, m, line))
                    return false;
                transfer = std::stoi(m[1]);
                http = std::stoi(m[2]);
                return true;
            },
            120000);
    }

    // The ASSERT only returns from this helper, not from the test. After SetCloseSystem the
    // service has up to 20 s to end, and its posted deletions are then run.
    void shutdown()
    {
        auto* service = startup->service();
        ASSERT_NE(service, nullptr);
        service->SetCloseSystem();
        EXPECT_TRUE(QTest::qWaitFor([&] { return service->ended(); }, 20000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Declared first, so the temporary folder is removed only after every other member has been
    // destroyed.
    dv::test::TempDir app;
    RecordingSink sink;
    viewer::service::ViewerPorts ports; // nothing plugged in
    RecordingLauncher launcher;
    common::system::FakeMonitorProvider monitors = common::system::FakeMonitorProvider::single();
    ViewerSubsystems subsystems; // outlives the start-up that calls it
    std::unique_ptr<ViewerStartup> startup;
    // The login attempts still to be typed; the front one is next.
    std::deque<std::pair<QString, QString>> script;
};

// With no user rows the start-up logs in as the anonymous user, with user index -1 and group 0,
// and with no recorder in the database shows the add-a-recorder message.
TEST_F(StartupFlow, EmptyUserTableStartsAnonymouslyAndShutsDownInOrder)
{
    ASSERT_TRUE(start());
    // Taken after start(), so the threads start() itself started are part of the baseline the end
    // of the test compares against.
    const auto threadsRunning = threadNames();
    walk();
    ASSERT_FALSE(startup->ended());
    EXPECT_EQ(common::app::LoginUserName(), "Anonymous_Freeuser");
    EXPECT_EQ(viewer::service::LoginUserIndex(), -1);
    EXPECT_EQ(viewer::service::LoginGroupIndex(), 0);
    EXPECT_TRUE(sink.saw("Please add a NVR first!"));
    EXPECT_EQ(startup->loadingForm(), nullptr); // the start-up window is gone
    EXPECT_NE(topLevel("Form_MainViewer"), nullptr);
    EXPECT_TRUE(viewer::service::WindowOpenFlags()[viewer::service::kMainViewer]);
    EXPECT_TRUE(fs::exists(app / "Running.txt"));
    // No library was placed in this test's folder, yet the kernel control's path recorded in the
    // registry file names the one in the application folder.
    platform::registry::RegistryStore registry(app / "config" / "registry.ini");
    EXPECT_EQ(registry.GetValue(common::kernelhost::kKernelControlKey, "Path"),
        (app / "libdrumvane_nb.so").string());
    ASSERT_NE(startup->service(), nullptr);
    EXPECT_TRUE(startup->service()->tray().isShown());
    EXPECT_TRUE(startup->service()->eventTimerActive());

    // Event pictures are deleted by the shutdown, other files stay.
    fs::create_directories(app / "EventSnapshot" / "sub");
    // Two top-level .bmp files of either case, one .jpg and one .bmp in a subfolder: only the two
    // top-level ones are expected to go, so the deletion ignores case and does not descend.
    for (const char* f :
        { "EventSnapshot/a.bmp", "EventSnapshot/B.BMP", "EventSnapshot/keep.jpg", "EventSnapshot/sub/c.bmp" })
        std::ofstream(app / f) << "x";

    shutdown();
    EXPECT_TRUE(startup->ended());
    EXPECT_TRUE(viewer::service::CloseState());
    EXPECT_FALSE(fs::exists(app / "Running.txt"));
    EXPECT_EQ(topLevel("Form_MainViewer"), nullptr);
    EXPECT_FALSE(viewer::service::WindowOpenFlags()[viewer::service::kMainViewer]);
    EXPECT_FALSE(startup->service()->tray().isShown());
    EXPECT_FALSE(fs::exists(app / "EventSnapshot/a.bmp"));
    EXPECT_FALSE(fs::exists(app / "EventSnapshot/B.BMP"));
    EXPECT_TRUE(fs::exists(app / "EventSnapshot/keep.jpg"));
    EXPECT_TRUE(fs::exists(app / "EventSnapshot/sub/c.bmp"));
    EXPECT_EQ(Module_DB_Access::DBConnection(), nullptr); // released
    const auto log = systemLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front(), "Open Tarvex");
    EXPECT_EQ(log.back(), "Close Tarvex");
    // Nothing the session started is left running once the toolkit's idle pool is let go.
    QThreadPool::globalInstance()->waitForDone(10000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return threadNames().size() <= threadsRunning.size(); }, 10000))
        << ::testing::PrintToString(threadNames());
}

// The four items are queued after the walk, so the shutdown finds them waiting; each
// CheckNeedToSend sends one, and the shutdown keeps calling it until the count is zero, so all
// four are sent in order.
TEST_F(StartupFlow, ShutdownWaitsForTheSendQueues)
{
    QueuedAlerts alerts;
    ports.alertSender = &alerts;
    ASSERT_TRUE(start());
    walk();
    ASSERT_FALSE(startup->ended());
    alerts.queued = { "mail 1", "mail 2", "upload", "alert" };
    shutdown();
    EXPECT_TRUE(startup->ended());
    ASSERT_FALSE(alerts.events.empty());
    EXPECT_EQ(alerts.events.back(), 14); // System Stop is queued before the wait
    EXPECT_EQ(alerts.sent, (std::vector<std::string> { "mail 1", "mail 2", "upload", "alert" }));
    // Reset here because the start-up's ports point at the local alerts, which would be destroyed
    // before TearDown resets it.
    startup.reset();
}

// Cancel is clicked on the progress dialog just after the first item is sent; the shutdown then
// stops sending yet still ends, leaving the other three queued.
TEST_F(StartupFlow, CancelDuringTheShutdownDropsTheRestOfTheQueues)
{
    QueuedAlerts alerts;
    alerts.cancelAfterFirst = true;
    ports.alertSender = &alerts;
    ASSERT_TRUE(start());
    walk();
    ASSERT_FALSE(startup->ended());
    alerts.queued = { "mail 1", "mail 2", "upload", "alert" };
    shutdown();
    EXPECT_TRUE(startup->ended());
    EXPECT_EQ(alerts.sent, std::vector<std::string> { "mail 1" });
    EXPECT_EQ(alerts.queued.size(), 3u);
    startup.reset();
}

// Refused in turn: a wrong password, the right password under the name with a different case, and
// a disabled account; all three show the same message, and the fourth attempt admits the first
// user added, index 0.
TEST_F(StartupFlow, LoginDialogRefusesWrongAndDisabledAccountsThenAdmits)
{
    addUser("admin", "s3cret", true, 0);
    addUser("off", "other", false, 0);
    scriptLogin({ { "admin", "wrong" }, { "Admin", "s3cret" }, { "off", "other" }, { "admin", "s3cret" } });
    ASSERT_TRUE(start());
    walk();
    ASSERT_FALSE(startup->ended());
    EXPECT_EQ(common::app::LoginUserName(), "admin");
    EXPECT_EQ(viewer::service::LoginUserIndex(), 0);
    EXPECT_EQ(
        std::count(sink.texts.begin(), sink.texts.end(), QString("Incorrect User Account or Password !")), 3);
    EXPECT_NE(topLevel("Form_MainViewer"), nullptr);

    // The lock covers the main viewer; only the logged-in user's password unlocks it.
    auto* service = startup->service();
    // Locking disables the main viewer and enables the unlock entry; the unlock dialog is modal,
    // so the single-shot fills txtLogin and clicks Cmd_OK from inside its loop before
    // mnu_Unlock_Click returns.
    service->mnu_Lock_Click();
    EXPECT_FALSE(topLevel("Form_MainViewer")->isEnabled());
    EXPECT_TRUE(service->trayMenuState().unlockEnabled);
    QTimer::singleShot(0, [] {
        auto* d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        d->findChild<QLineEdit*>("txtLogin")->setText("s3cret");
        d->findChild<QPushButton*>("Cmd_OK")->click();
    });
    service->mnu_Unlock_Click();
    EXPECT_TRUE(topLevel("Form_MainViewer")->isEnabled());
    EXPECT_TRUE(service->trayMenuState().lockEnabled);
    shutdown();
}

// The disabled account is refused, then the empty entry presses Exit: the program ends with exit
// code 0, the close state is set, no login is accepted, no main viewer appears and Running.txt is
// not there.
TEST_F(StartupFlow, DisabledAccountAloneCannotGetInAndExitEndsTheProgram)
{
    addUser("off", "pw", false, 0);
    scriptLogin({ { "off", "pw" }, { "", "" } });
    ASSERT_TRUE(start());
    walk();
    EXPECT_TRUE(startup->ended());
    EXPECT_EQ(startup->exitCode(), 0);
    EXPECT_TRUE(viewer::service::CloseState());
    EXPECT_FALSE(viewer::service::LoginAccepted());
    EXPECT_TRUE(sink.saw("Incorrect User Account or Password !"));
    EXPECT_EQ(topLevel("Form_MainViewer"), nullptr);
    EXPECT_FALSE(fs::exists(app / "Running.txt"));
}

// The user is put in group 1 while Live and KDVControl are cleared on the privilege row with
// GroupID 2; the test expects that to leave this user without either right, so the start-up ends.
TEST_F(StartupFlow, GroupWithoutLiveOrDecoderRightIsUnauthorised)
{
    addUser("viewer", "pw", true, 1);
    open(db() / "Database.mdb")
        .execute("UPDATE GroupPrivilege SET Live = 0, KDVControl = 0 WHERE GroupID = 2");
    scriptLogin({ { "viewer", "pw" } });
    ASSERT_TRUE(start());
    walk();
    EXPECT_TRUE(startup->ended());
    EXPECT_TRUE(sink.saw("Unauthorised"));
}

// The fixture's own lock on the same folder and name makes start() return false at once, before
// any language or database is loaded.
TEST_F(StartupFlow, SecondInstanceShowsText10AndEnds)
{
    common::startup::SingleInstance first(app.path(), "Tarvex");
    ASSERT_TRUE(first.tryLock());
    EXPECT_FALSE(start());
    EXPECT_TRUE(startup->ended());
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_EQ(sink.texts[0], "Program has been opened !");
    EXPECT_EQ(sink.styles[0], 0); // no language and no styles yet
    EXPECT_EQ(Module_DB_Access::DBConnection(), nullptr); // the database was not touched
}

// Database.mdb becomes 5000 bytes of 'x' while both back-ups are valid and named apart. The check
// right after start() shows the restore runs there and takes back-up 1 although back-up 2 exists,
// leaving back-up 1 in place.
TEST_F(StartupFlow, RestoresFromTheFirstBackupOrTheTemplate)
{
    // A damaged database and a readable first back-up.
    fs::copy_file(db() / "Database.mdb.tmp", db() / "Database_Backup1.mdb");
    open(db() / "Database_Backup1.mdb").execute("UPDATE BasicDefault SET sSystemName = 'from backup 1'");
    fs::copy_file(db() / "Database.mdb.tmp", db() / "Database_Backup2.mdb");
    open(db() / "Database_Backup2.mdb").execute("UPDATE BasicDefault SET sSystemName = 'from backup 2'");
    std::ofstream(db() / "Database.mdb", std::ios::trunc) << std::string(5000, 'x');
    ASSERT_TRUE(start());
    EXPECT_EQ(Module_DB_Access::BasicDefaultInfo().sSystemName, "from backup 1");
    EXPECT_TRUE(fs::exists(db() / "Database_Backup1.mdb"));
    walk();
    EXPECT_NE(topLevel("Form_MainViewer"), nullptr);
    bool kept = false;
    for (const auto& e : fs::directory_iterator(db()))
        kept |= e.path().extension() == ".damaged";
    EXPECT_TRUE(kept); // the damaged file is kept aside, not lost
    shutdown();
}

// Only the live files are removed; both come back from the templates, and the new system log's
// first and last rows are the open and close entries.
TEST_F(StartupFlow, MissingDatabaseComesFromTheTemplate)
{
    fs::remove(db() / "Database.mdb");
    fs::remove(db() / "SystemLog.mdb");
    ASSERT_TRUE(start());
    walk();
    EXPECT_EQ(common::app::LoginUserName(), "Anonymous_Freeuser");
    EXPECT_NE(topLevel("Form_MainViewer"), nullptr);
    shutdown();
    EXPECT_EQ(systemLog().front(), "Open Tarvex");
    EXPECT_EQ(systemLog().back(), "Close Tarvex");
}

// Removing the whole folder takes the templates too, so start() fails with exit code 1 and a
// single message naming the missing template.
TEST_F(StartupFlow, NoDatabaseAndNoTemplateEndsWithAMessage)
{
    fs::remove_all(db());
    EXPECT_FALSE(start());
    EXPECT_TRUE(startup->ended());
    EXPECT_EQ(startup->exitCode(), 1);
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_TRUE(sink.texts[0].contains("Database.mdb.tmp"));
}

// SQLite's exclusive locking mode keeps the lock the second UPDATE takes until the connection
// closes, so the viewer cannot use the file; it must end with exit code 1 and a busy message
// instead of treating the file as damaged.
TEST_F(StartupFlow, BusyDatabaseIsNotReplacedByABackup)
{
    fs::copy_file(db() / "Database.mdb.tmp", db() / "Database_Backup1.mdb");
    open(db() / "Database.mdb").execute("UPDATE BasicDefault SET sSystemName = 'mine'");
    // Another program holds the file exclusively.
    auto holder = open(db() / "Database.mdb");
    holder.execute("PRAGMA locking_mode = EXCLUSIVE");
    holder.execute("UPDATE BasicDefault SET sSystemName = 'mine'");
    EXPECT_FALSE(start());
    EXPECT_EQ(startup->exitCode(), 1);
    ASSERT_FALSE(sink.texts.empty());
    EXPECT_TRUE(sink.texts.back().contains("busy")) << sink.texts.back().toStdString();
    // Closed before the read-back, which the held lock would block; no file may be renamed
    // .damaged and the value written must still be there.
    holder.close();
    for (const auto& e : fs::directory_iterator(db()))
        EXPECT_NE(e.path().extension(), ".damaged");
    EXPECT_EQ(
        open(db() / "Database.mdb").scalar("SELECT sSystemName FROM BasicDefault").textOrEmpty(), "mine");
}

// start() still returns true, since the failure comes in a later step of the walk; the start-up
// must then end with exit code 1 and show the exception's text instead of going on with no window.
TEST_F(StartupFlow, FailedStepEndsWithAMessageInsteadOfRunningWithoutAWindow)
{
    ThrowingAlerts alerts;
    viewer::service::ViewerPorts throwing;
    throwing.alertSender = &alerts;
    startup = std::make_unique<ViewerStartup>(StartupContext { sink, throwing, launcher, monitors,
        [] { return std::make_unique<common::tray::NullTrayIcon>(); }, app / "config" / "registry.ini",
        false });
    ASSERT_TRUE(startup->start());
    walk();
    EXPECT_TRUE(startup->ended());
    EXPECT_EQ(startup->exitCode(), 1);
    ASSERT_FALSE(sink.texts.empty());
    EXPECT_TRUE(sink.texts.back().contains("alert sender unavailable"));
}

// SetHideInSystem takes effect on the next event-timer tick; running the posted deletions
// afterwards removes the main viewer window.
TEST_F(StartupFlow, TrayHandsOverToTheSetupProgramAndSystemModeKeepsOnlyTheTray)
{
    ASSERT_TRUE(start());
    walk();
    auto* service = startup->service();
    ASSERT_NE(service, nullptr);
    // System mode: the main viewer goes, the tray entries follow the user's choices.
    service->SetHideInSystem();
    service->Timer_Event_Timer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(service->bSystemMode());
    EXPECT_EQ(topLevel("Form_MainViewer"), nullptr);
    EXPECT_TRUE(service->trayMenuState().mainViewerEnabled);
    EXPECT_FALSE(service->trayMenuState().lockEnabled);
    service->mnu_MainViewer_Click();
    EXPECT_FALSE(service->bSystemMode());
    EXPECT_NE(topLevel("Form_MainViewer"), nullptr);
    const auto log = systemLog();
    EXPECT_EQ(log.front(), "Open Tarvex");
    EXPECT_NE(std::find(log.begin(), log.end(), "Enable System Mode"), log.end());

    // Setup answered No changes nothing; Yes starts the shutdown and the set-up program.
    service->mnu_Setup_Click();
    EXPECT_TRUE(launcher.started.empty());
    sink.yesNo = common::login::kAnswerYes;
    service->mnu_Setup_Click();
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0], (app / "prelune").string());
    EXPECT_FALSE(fs::exists(app / "Running.txt"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return service->ended(); }, 20000));
    service->mnu_Exit_Click(); // nothing once closing
}

// The baseline is taken before the simulated recorder starts, and the recorder is stopped before
// the last count, so its own threads never count.
TEST_F(StartupFlow, RealSubsystemsRunTheWholeStartAndAreReleasedByTheShutdown)
{
    const auto threadsBefore = threadNames();
    simulator::devicehttp::SimulatedDevice recorder;
    ASSERT_TRUE(recorder.start());
    {
        // The block's connection is closed before the start-up opens the database; recorder number
        // 1 is expected to appear as slot 0 in the keep-alive list and the device array.
        auto c = open(db() / "Database.mdb");
        c.execute(
            "INSERT INTO KDT (iKDT_Num, sKDT_IP, sKDT_Name, iKDT_Maxchannel, iSub_Channel, iKDT_HttpPort,"
            " sKDT_UserName, sKDT_Password) VALUES (1, '127.0.0.1', 'Sim', 4, 1, ?, 'admin', 'admin')",
            { static_cast<int>(recorder.httpPort()) });
        c.execute("UPDATE DefaultStart SET iForm_MainViewer = 1");
        c.execute("DELETE FROM EMapGroup");
        c.execute("INSERT INTO EMapGroup (iMap_Type, iMap_ID, sName, sParent, sMap_Path) VALUES (1, 7, "
                  "'Lobby', 'MainMap', '')");
        c.execute("DELETE FROM EventHandling");
        c.execute("INSERT INTO EventHandling (bSystemStartup, strMailAddress) VALUES (1, 'ops@example.org')");
    }
    startup = std::make_unique<ViewerStartup>(StartupContext { sink, subsystems.ports(), launcher, monitors,
        [] { return std::make_unique<common::tray::NullTrayIcon>(); }, app / "config" / "registry.ini",
        false });
    // Set after the start-up is built, since the lambda reads it, and before start(), so the form
    // is found once the start-up has loaded it.
    subsystems.setServiceForm([this] { return startup->service(); });
    ASSERT_TRUE(startup->start());
    // The host is loaded before the database opens, so its first keep-alive list is empty.
    ASSERT_NE(subsystems.controlHost(), nullptr);
    EXPECT_EQ(subsystems.controlHost()->KeepAliveList().front().iServer, -1);
    walk();
    ASSERT_FALSE(startup->ended()) << (sink.texts.empty() ? std::string() : sink.texts.back().toStdString());
    EXPECT_NE(topLevel("Form_MainViewer"), nullptr);
    ASSERT_NE(subsystems.controlHost(), nullptr);
    // Step 1 rebuilt it from the recorders just read.
    const auto& keepAlive = subsystems.controlHost()->KeepAliveList();
    ASSERT_EQ(keepAlive.size(), 1u);
    EXPECT_EQ(keepAlive[0].iServer, 0);
    // The device array the record synchronisation reads is the one the start-up filled.
    ASSERT_FALSE(Module_PublicFunction::MyDeviceArray().empty());
    EXPECT_EQ(Module_PublicFunction::MyDeviceArray()[0].iServer, 0);
    // The service form's set-up asked the recorder through the host's CGI control.
    EXPECT_TRUE(Module_DB_Access::KDTList()[0].bKDT_Reachable);
    const auto received = recorder.state().received();
    EXPECT_TRUE(std::any_of(
        received.begin(), received.end(), [](const auto& r) { return r.target.startsWith("/getgid.cgi"); }));
    EXPECT_FALSE(subsystems.GetGID(1)); // an empty slot is never asked
    EXPECT_FALSE(subsystems.GetGID(-1));
    EXPECT_EQ(subsystems.DeviceAddress(0), "");
    // The device-search result reaches the loaded service form (nothing found, nothing listed).
    subsystems.controlHost()->ScoutwellCtrl1_ReceiveDevice(0);
    EXPECT_TRUE(startup->service()->List_KDTSearch().empty());

    const auto& groups = Module_DB_Access::EMapGroupList();
    EXPECT_TRUE(std::any_of(
        groups.begin(), groups.end(), [](const auto& g) { return g.sName == "Lobby" && g.iMap_ID == 7; }));
    EXPECT_TRUE(Module_DB_Access::EventHandlingInfo().bSystemStartup);
    EXPECT_EQ(Module_DB_Access::EventHandlingInfo().strMailAddress, "ops@example.org");

    shutdown();
    EXPECT_TRUE(startup->ended());
    EXPECT_EQ(subsystems.controlHost(), nullptr);
    EXPECT_EQ(systemLog().back(), "Close Tarvex");
    // Stopped before the thread count, as its threads were not in the baseline.
    recorder.stop();
    QThreadPool::globalInstance()->waitForDone(10000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return threadNames().size() <= threadsBefore.size(); }, 10000))
        << ::testing::PrintToString(threadNames()) << " before: " << ::testing::PrintToString(threadsBefore);
}

// The whole viewer on the simulated recorder: the start-up hosts the kernel control from
// the application folder, the operator logs in, and the main viewer's default start lays
// out four panes that the connect loop connects and the kernel fills with pictures.
TEST_F(StartupFlow, MainViewerShowsLiveVideoOfTheSimulatedRecorder)
{
    // A real simulator process supplies four channels; four rows of recorder 1 and a fixed
    // four-pane start for the operator make panes 0 to 3 show the database's channels 1 to 4.
    dv::test::ChildProcess sim;
    int transfer = 0, http = 0;
    ASSERT_TRUE(startSimulator(sim, transfer, http));
    addUser("operator", "demo-pw", true, 0);
    {
        auto c = open(db() / "Database.mdb");
        for (int ch = 1; ch <= 4; ++ch)
            c.execute(
                "INSERT INTO KDT (iKDT_Num, sKDT_Name, sKDT_IP, iKDT_HttpPort, iKDT_VideoPort, sKDT_UserName,"
                " sKDT_Password, iKDT_Maxchannel, sKDT_DeviceType, iSub_Channel, iSub_ChannelID, "
                "sSub_CH_Name,"
                " sSub_CH_IP) VALUES (1, 'Sim', '127.0.0.1', ?, ?, 'viewer', 'sim-secret', 4, 'KDT', ?, ?, "
                "'cam',"
                " '127.0.0.1')",
                { http, transfer, ch, ch });
        c.execute("INSERT INTO DefaultStart (sOwner, bFixStart, bSEQStart, iStartSplit, iLastSplit, "
                  "iFixDisplayMode,"
                  " iForm_MainViewer) VALUES ('operator', 1, 0, 4, 16, 0, 1)");
    }
    startup = std::make_unique<ViewerStartup>(StartupContext { sink, subsystems.ports(), launcher, monitors,
        [] { return std::make_unique<common::tray::NullTrayIcon>(); }, app / "config" / "registry.ini",
        false });
    subsystems.setServiceForm([this] { return startup->service(); });
    scriptLogin({ { "operator", "demo-pw" } });
    ASSERT_TRUE(startup->start());
    // The kernel control is loaded inside start(), before the walk, and kernel() is null again
    // after the shutdown.
    ASSERT_NE(subsystems.kernel(), nullptr);
    walk();
    ASSERT_FALSE(startup->ended()) << (sink.texts.empty() ? std::string() : sink.texts.back().toStdString());
    auto* viewer = qobject_cast<viewer::main::Form_MainViewer*>(topLevel("Form_MainViewer"));
    ASSERT_NE(viewer, nullptr);
    auto& grid = viewer->liveGrid();
    EXPECT_EQ(grid.layout().currentSplit(), 4);
    // Up to 60 s for every pane to hold a picture, since the connect loop and the kernel fill them
    // in the background.
    const bool pictures = QTest::qWaitFor(
        [&] {
            for (int p = 0; p < 4; ++p)
                if (grid.Video(p).currentPicture().isNull())
                    return false;
            return true;
        },
        60000);
    EXPECT_TRUE(pictures);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(grid.connectState().MainPaneChannel(p), p);
        EXPECT_TRUE(grid.connectState().MainPaneConnected(p)) << p;
    }
    shutdown();
    EXPECT_EQ(subsystems.kernel(), nullptr);
    sim.stop();
}

// What the tray's event timer does over many ticks: the protocol sessions are refreshed every
// 61 ticks; in system mode a device search starts on the first tick and then every 151.
TEST_F(StartupFlow, EventTimerRefreshesSessionsEvery61TicksAndSearchesEvery151)
{
    // Only the session refresh and the device search are counted; these fakes replace the control
    // host and event reception in the fixture's ports.
    struct Counting : viewer::device::ControlHostPort {
        int refreshes = 0;
        int searches = 0;
        void SetProToZephyrix() override { ++refreshes; }
        void StartDeviceSearch() override { ++searches; }
    } host;
    struct Ticks : viewer::events::EventReception {
        int count = 0;
        void EventTimerTick() override { ++count; }
    } ticks;
    ports.controlHost = &host;
    ports.eventReception = &ticks;
    ASSERT_TRUE(start());
    walk();
    auto* service = startup->service();
    ASSERT_NE(service, nullptr);
    // The test owns the ticks from here on. A slow start-up may already have let the form's
    // own one-second timer tick: those ticks are counted, not assumed away.
    auto* timer = service->findChild<QTimer*>("Timer_Event");
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isActive());
    timer->stop();
    // Ticks may already have happened; the first refresh at tick 61 must still be ahead for the
    // counts below to hold.
    ASSERT_LT(ticks.count, 60) << "the start-up took a minute";
    // Calls the handler until the reception's counter reaches the total, so totals are absolute
    // tick counts whatever ran before: refreshes come at ticks 61 and 122.
    const auto tickUntil = [&](int total) {
        while (ticks.count < total)
            service->Timer_Event_Timer();
    };
    tickUntil(60);
    EXPECT_EQ(host.refreshes, 0);
    tickUntil(61);
    EXPECT_EQ(host.refreshes, 1);
    tickUntil(122);
    EXPECT_EQ(host.refreshes, 2);

    // In system mode the search comes on the first tick and then again 151 ticks later: none
    // during the next 150 ticks, one more on the 152nd.
    service->SetHideInSystem();
    service->Timer_Event_Timer(); // enters system mode and searches in the same tick
    EXPECT_EQ(host.searches, 1);
    for (int i = 0; i < 150; ++i)
        service->Timer_Event_Timer();
    EXPECT_EQ(host.searches, 1);
    service->Timer_Event_Timer(); // the 152nd tick in system mode
    EXPECT_EQ(host.searches, 2);
    shutdown();
}

// Only actions 15 and 16 are kept, with their channel and text; all others are ignored.
class RecordingAlerts : public viewer::events::AlertSender {
public:
    void RunEventAction(int16_t action, int32_t channel, const QString& text) override
    {
        if (action == 15 || action == 16)
            actions.emplace_back(action, channel, text.toStdString());
    }
    std::vector<std::tuple<int, int32_t, std::string>> actions;
};

// All records of the day's log files under the application folder.
std::string LogText(const fs::path& app)
{
    std::string all;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(app / "log", ec), end; !ec && it != end; it.increment(ec)) {
        std::ifstream in(it->path());
        all += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return all;
}

// The simulator's test page: makes recorder 1 report an event; the number of event links
// (or sessions) it went to, -1 when the page did not answer.
int PushEvent(platform::quillon::Quillon& q, int http, int channel, int code)
{
    // Sent on loopback with the simulator's account; the handle is released once the reply is
    // read, and the second line counts only when the first reads OK.
    const QString path = QStringLiteral("/sim/pushevent.cgi?channel=%1&code=%2").arg(channel).arg(code);
    const int handle = q.SendCGI("127.0.0.1", http, "viewer", "sim-secret", 1, path, {}, "-", 1, 1);
    if (handle < 0)
        return -1;
    const QStringList lines = q.GetCGIReply(handle).split('\n');
    q.ReleaseRequest(1, handle);
    return lines.size() >= 2 && lines[0] == "OK" ? lines[1].toInt() : -1;
}

// The whole viewer on the simulated recorder, events end to end: the service start connects
// the recorder's event link and starts the client analytics of the configured channel (the
// start-up log says so); a motion event the recorder pushes on a channel with motion
// detection fills the current-event list and the main viewer's grid, raises the pane's red
// frame and runs the recorder-event action; a channel without motion detection raises nothing.
TEST_F(StartupFlow, RecorderEventsReachTheListTheGridThePaneAndTheActions)
{
    // Channels 1 and 2 have camera motion detection; each channel gets its own analytics number,
    // and only channel 1 has a motion-settings row, so only its analytics start.
    dv::test::ChildProcess sim;
    int transfer = 0, http = 0;
    ASSERT_TRUE(startSimulator(sim, transfer, http));
    addUser("operator", "demo-pw", true, 0);
    {
        auto c = open(db() / "Database.mdb");
        // Camera motion detection on channels 1 and 2, not on 3 and 4; client analytics on 1.
        for (int ch = 1; ch <= 4; ++ch)
            c.execute(
                "INSERT INTO KDT (iKDT_Num, sKDT_Name, sKDT_IP, iKDT_HttpPort, iKDT_VideoPort, sKDT_UserName,"
                " sKDT_Password, iKDT_Maxchannel, sKDT_DeviceType, iSub_Channel, iSub_ChannelID, "
                "sSub_CH_Name,"
                " sSub_CH_IP, bSub_CH_Cam_MD_Enabled, lSub_CH_IntelligentID) VALUES (1, 'Sim', '127.0.0.1', "
                "?,"
                " ?, 'viewer', 'sim-secret', 4, 'KDT', ?, ?, 'cam', '127.0.0.1', ?, ?)",
                { http, transfer, ch, ch, ch <= 2 ? 1 : 0, ch });
        c.execute("INSERT INTO MotionSettings (Channel, Enable, Sensitivity) VALUES (1, 1, 60)");
        c.execute("INSERT INTO DefaultStart (sOwner, bFixStart, bSEQStart, iStartSplit, iLastSplit, "
                  "iFixDisplayMode, iForm_MainViewer) VALUES ('operator', 1, 0, 4, 16, 0, 1)");
    }
    RecordingAlerts alerts;
    // Set before the start-up is given the subsystems' ports.
    subsystems.setAlertSender(&alerts);
    startup = std::make_unique<ViewerStartup>(StartupContext { sink, subsystems.ports(), launcher, monitors,
        [] { return std::make_unique<common::tray::NullTrayIcon>(); }, app / "config" / "registry.ini",
        false });
    subsystems.setServiceForm([this] { return startup->service(); });
    scriptLogin({ { "operator", "demo-pw" } });
    ASSERT_TRUE(startup->start());
    ASSERT_NE(subsystems.kernel(), nullptr);
    walk();
    ASSERT_FALSE(startup->ended()) << (sink.texts.empty() ? std::string() : sink.texts.back().toStdString());
    auto* viewer = qobject_cast<viewer::main::Form_MainViewer*>(topLevel("Form_MainViewer"));
    ASSERT_NE(viewer, nullptr);

    const std::string log = LogText(app.path());
    EXPECT_NE(log.find("event link of server 1 connected"), std::string::npos) << log;
    EXPECT_NE(log.find("analytics 1 on server 1 channel 1 started"), std::string::npos) << log;
    EXPECT_EQ(log.find("on server 1 channel 2"), std::string::npos) << log;
    // A non-negative event connection id shows the link was opened during the start.
    EXPECT_GE(Module_DB_Access::KDTList()[0].lKDT_EventConnID, 0);

    // The link logs in and registers in the background: push until it is there.
    platform::quillon::Quillon q;
    const auto& list = viewer::device::MyCurrentEventList();
    auto listed = [&](int channel, int type) {
        return std::any_of(list.begin(), list.end(),
            [&](const auto& e) { return e.lTime > 0 && e.iChannel == channel && e.iEventType == type; });
    };
    // Pushed again and again until the event both reaches a link and is listed with a positive
    // time; recorder 1's channel 1 appears as server 0, channel 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return PushEvent(q, http, 1, 8193) >= 1 && listed(0, 8193); }, 60000));
    EXPECT_EQ(list[0].iServer, 0);
    EXPECT_EQ(list[0].iChannel, 0);
    auto& grid = viewer->liveGrid();
    // Pane 0's red frame and the event grid's row 1 are filled after the list, so both are waited
    // for separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid.stateLight(0) == QColor(255, 0, 0); }, 5000));
    auto* events = viewer->findChild<platform::flexgrid::FlexGrid*>("Grid_EventInfo_0");
    ASSERT_NE(events, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return events->TextMatrix(1, 4) == "8193"; }, 5000));
    EXPECT_EQ(events->TextMatrix(1, 2), "1");
    ASSERT_FALSE(alerts.actions.empty());
    EXPECT_EQ(alerts.actions.front(),
        (std::tuple<int, int32_t, std::string> { 16, 0, "Motion Detection from Camera" }));

    // Channel 3 has no motion detection; channel 2's sensor event after it shows the first
    // has been handled.
    const size_t before = alerts.actions.size();
    EXPECT_GE(PushEvent(q, http, 3, 8193), 1);
    EXPECT_GE(PushEvent(q, http, 2, 1), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed(1, 1); }, 10000));
    EXPECT_FALSE(listed(2, 8193));
    EXPECT_NE(grid.stateLight(2), QColor(255, 0, 0));
    ASSERT_EQ(alerts.actions.size(), before + 1);
    EXPECT_EQ(alerts.actions.back(),
        (std::tuple<int, int32_t, std::string> { 16, 1, "Sensor Detection from Camera" }));
    // The viewer is shut down before the simulator is stopped, so its event link does not lose the
    // recorder while still running.
    shutdown();
    sim.stop();
}

} // namespace
