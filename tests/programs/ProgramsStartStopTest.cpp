// Each program starts, runs its event loop and ends cleanly when its session stops it.
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

class ProgramStartStop : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramStartStop, StartsAndEndsOnTerminate)
{
    static int argc = 1;
    static char name[] = "programs-test";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    dv::test::TempDir home;
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.path().string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(QString::fromStdString(dv::test::binaryDir() + "/bin/" + GetParam()), {});
    ASSERT_TRUE(proc.waitForStarted(10000));
    // Still running after a second: it reached its event loop rather than failing at start.
    EXPECT_FALSE(proc.waitForFinished(1000)) << proc.readAll().toStdString();
    proc.terminate();
    ASSERT_TRUE(proc.waitForFinished(10000));
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit) << proc.readAll().toStdString();
    EXPECT_EQ(proc.exitCode(), 0) << proc.readAll().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramStartStop, ::testing::Values("tarvex", "prelune"));

} // namespace
