// Each program starts, runs and ends cleanly when its session stops it, also when the stop
// comes while the start-up is still under way.
#include "platform/db/Connection.h"
#include "platform/db/DatabasePassword.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Generous: sixteen sanitizer builds of the viewer may be starting at once.
constexpr int kLimit_ms = 120000;

// The event loop QProcess needs, for the length of one test.
class ProgramsTest : public ::testing::Test {
    static inline int argc_ = 1;
    static inline char name_[] = "programs-test";
    static inline char* argv_[] = { name_, nullptr };
    QCoreApplication app_ { argc_, argv_ };
};

// True once the process catches SIGTERM: from then on a stop request reaches the
// program's own shutdown instead of killing it.
bool catchesTerminate(const QProcess& proc)
{
    std::ifstream in("/proc/" + std::to_string(proc.processId()) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("SigCgt:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1U;
    return false;
}

// Waits until `ready` holds; false when the program ended first or the limit passed.
template <class Ready> bool waitUntil(QProcess& proc, Ready ready)
{
    const QDeadlineTimer deadline(kLimit_ms);
    while (!ready()) {
        if (proc.state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        proc.waitForFinished(20);
    }
    return true;
}

// An application folder of its own: the database templates, and one recorder so that the
// viewer starts without stopping at the "no recorder" box.
class AppFolder {
public:
    AppFolder()
    {
        const fs::path templates = fs::path(dv::test::binaryDir()) / "bin" / "Database";
        fs::create_directories(db());
        for (const char* name : { "Database.mdb", "SystemLog.mdb" }) {
            fs::copy_file(templates / (std::string(name) + ".tmp"), db() / (std::string(name) + ".tmp"));
            fs::copy_file(templates / (std::string(name) + ".tmp"), db() / name);
        }
        platform::db::Connection c;
        c.open(db() / "Database.mdb", platform::db::kDefaultDatabasePassword);
        c.execute(
            "INSERT INTO KDT (iKDT_Num, sKDT_Name, sKDT_IP, iKDT_HttpPort, iKDT_VideoPort, sKDT_UserName,"
            " sKDT_Password, iKDT_Maxchannel, sKDT_DeviceType, iSub_Channel, iSub_ChannelID, sSub_CH_Name,"
            " sSub_CH_IP) VALUES (1, 'Rec', '127.0.0.1', ?, ?, 'viewer', 'secret', 1, 'KDT', 1, 1, 'cam',"
            " '127.0.0.1')",
            { static_cast<int>(dv::test::freeLoopbackPort()),
                static_cast<int>(dv::test::freeLoopbackPort()) });
    }

    const fs::path& path() const { return dir_.path(); }
    fs::path db() const { return dir_ / "Database"; }
    // Written by the viewer once its start-up is over, removed by its shutdown.
    fs::path runningMarker() const { return dir_ / "Running.txt"; }

    void start(QProcess& proc, const char* program) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(path().string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir_ / "config").string()));
        env.remove(platform::db::kDatabasePasswordVariable);
        proc.setProcessEnvironment(env);
        proc.setProcessChannelMode(QProcess::MergedChannels);
        proc.start(QString::fromStdString(dv::test::binaryDir() + "/bin/" + program),
            { "--app-folder", QString::fromStdString(path().string()) });
    }

private:
    dv::test::TempDir dir_;
};

// Stops the program as its session does and expects its normal end.
void expectCleanEndOnTerminate(QProcess& proc)
{
    proc.terminate();
    ASSERT_TRUE(proc.waitForFinished(kLimit_ms)) << "still running after SIGTERM";
    const std::string output = proc.readAll().toStdString();
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(proc.exitCode(), 0) << output;
}

class ProgramStartStop : public ProgramsTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(ProgramStartStop, StartsAndEndsOnTerminate)
{
    const AppFolder app;
    const bool viewer = std::string_view(GetParam()) == "tarvex";
    QProcess proc;
    app.start(proc, GetParam());
    ASSERT_TRUE(proc.waitForStarted(kLimit_ms));
    ASSERT_TRUE(waitUntil(proc, [&] {
        return catchesTerminate(proc) && (!viewer || fs::exists(app.runningMarker()));
    })) << proc.readAll().toStdString();
    expectCleanEndOnTerminate(proc);
    if (viewer) {
        EXPECT_FALSE(fs::exists(app.runningMarker())) << "the shutdown did not run";
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramStartStop, ::testing::Values("tarvex", "prelune"));

// A second viewer stops at the "already running" box before any event loop of its own:
// a stop request then must still end it, and leave the first one running.
TEST_F(ProgramsTest, ViewerStoppedDuringStartupBoxEnds)
{
    const AppFolder app;
    QProcess first;
    app.start(first, "tarvex");
    ASSERT_TRUE(first.waitForStarted(kLimit_ms));
    ASSERT_TRUE(waitUntil(first, [&] { return fs::exists(app.runningMarker()); }))
        << first.readAll().toStdString();

    QProcess second;
    app.start(second, "tarvex");
    ASSERT_TRUE(second.waitForStarted(kLimit_ms));
    ASSERT_TRUE(waitUntil(second, [&] { return catchesTerminate(second); }))
        << second.readAll().toStdString();
    expectCleanEndOnTerminate(second);

    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(fs::exists(app.runningMarker()));
    expectCleanEndOnTerminate(first);
    EXPECT_FALSE(fs::exists(app.runningMarker()));
}

} // namespace
