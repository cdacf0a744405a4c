/*
 * Exercises the Quillon control against a simulated device (`device`) on loopback: blocking and
 * event-driven XML posts, CGI requests, executed and prepared commands, Basic and Digest login,
 * and failure codes for refused, stalled, malformed and oversized replies. Each test drives
 * `control` with the fixture's host, port and account, then checks the handle or negative code
 * returned, the `TransmitCommandReceive` or `GroupCommandReceive` events, and what the device
 * recorded in `received()`. Where the tests pass 1 as the sync argument, the call returns with the
 * reply in hand; where they pass 0, they wait for the event. `heldHandles()` is checked after most
 * failures to show that a failed request keeps no slot.
 */
#include "platform/quillon/tests/DeviceTestBase.h"

#include "tests/support/ProcessRunner.h"
#include "tests/support/TempDir.h"

#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <fstream>

namespace platform::quillon {
namespace {

using simulator::devicehttp::AuthMode;
using simulator::devicehttp::Fault;
using simulator::devicehttp::waitUntil;
using namespace platform::quillon::test;

class QuillonTest : public DeviceTestBase {
protected:
    // The form body posted to the device; the device records the part after "xml=" as
    // `xmlCommand`.
    QString channelStatusCommand() const
    {
        return QStringLiteral(
            "type=action&xml=<CMD ID=\"24578\"><UserData>GetCHSt,3</UserData><Param></Param></CMD>");
    }
};

TEST_F(QuillonTest, PostXmlWaitsForTheResponseAndSendsAWellFormedDocument)
{
    // Sync flag 1: the call blocks, so a positive handle already has its reply and `GetXMLReply`
    // needs no wait.
    const int h = control.PostXML(kHost, port, kUser, kPassword, 1, channelStatusCommand(), 1, -1);
    ASSERT_GT(h, 0);
    const QString reply = control.GetXMLReply(h);
    EXPECT_TRUE(reply.startsWith(
        QStringLiteral("<RESPONSE Ver=\"1.0\" ID=\"24578\" RET=\"0\"><UserData>GetCHSt,3</UserData>")))
        << reply.toStdString();
    // No tag was given to `PostXML`, so the request's tag is empty.
    EXPECT_EQ(control.GetRequestTag(h), QString());
    // XML and CGI requests are released with kind 1; commands use kind 0 further down.
    EXPECT_EQ(control.ReleaseRequest(1, h), 0);

    const auto received = device.state().received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].user, kUser);
    EXPECT_EQ(
        received[0].xmlCommand, "<CMD ID=\"24578\"><UserData>GetCHSt,3</UserData><Param></Param></CMD>");
    // The body is a form: nothing of the document stands unencoded after "xml=".
    EXPECT_TRUE(received[0].body.startsWith("type=action&xml=%3CCMD%20ID%3D%2224578%22%3E"));

    dv::test::TempDir dir;
    const auto file = dir / "cmd.xml";
    std::ofstream(file) << received[0].xmlCommand.toStdString();
    // `--noout --nonet` makes xmllint only check that the document is well formed, without
    // fetching anything; exit code 0 means it parsed.
    const auto lint = dv::test::runProcess({ "xmllint", "--noout", "--nonet", file.string() });
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
}

TEST_F(QuillonTest, TaggedCgiRequestRaisesItsEventAndReleasingTwiceDoesNoHarm)
{
    // The spy records each emission's arguments: index 0 is the handle, index 1 the status code.
    QSignalSpy done(&control, &Quillon::TransmitCommandReceive);
    // Sync flag 0: the call returns a handle at once, and the reply is announced by the event the
    // spy waits for.
    const int h = control.SendCGI(kHost, port, kUser, kPassword, 1, QStringLiteral("/camstatus.cgi"),
        QString(), QStringLiteral("camstatus_mv,2-0"), 0, 1);
    ASSERT_GT(h, 0);
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(done.at(0).at(0).toInt(), h);
    EXPECT_EQ(done.at(0).at(1).toInt(), code::kReplyReady);
    EXPECT_EQ(control.GetRequestTag(h), QStringLiteral("camstatus_mv,2-0"));
    EXPECT_TRUE(control.GetCGIReply(h).startsWith(QStringLiteral("OK\n")));
    EXPECT_EQ(control.ReleaseRequest(1, h), 0);
    // The second release of the same handle is reported as unknown rather than freeing anything.
    EXPECT_EQ(control.ReleaseRequest(1, h), code::kUnknownHandle);
    EXPECT_EQ(control.GetCGIReply(h), QString());
    // After the release no slot remains held.
    EXPECT_EQ(control.heldHandles(), 0);
    // A new request never gets the released handle back, so a late release cannot free it.
    const int next = control.SendCGI(kHost, port, kUser, kPassword, 1, QStringLiteral("/getgid.cgi"),
        QString(), QStringLiteral("-"), 1, 1);
    EXPECT_GT(next, h);
    EXPECT_EQ(control.ReleaseRequest(1, h), code::kUnknownHandle);
    EXPECT_EQ(control.GetCGIReply(next), QStringLiteral("OK\n1\n"));
}

TEST_F(QuillonTest, QueryValuesArriveExactlyAsTheCallerMeantThem)
{
    const int h = control.SendCGI(kHost, port, kUser, kPassword, 1,
        QStringLiteral("/param.cgi?action=get&group=camera c1 ptz"), QString(), QStringLiteral("-"), 1, 1);
    ASSERT_GT(h, 0);
    EXPECT_EQ(control.GetCGIReply(h), QStringLiteral("camera c1 ptz=0\n"));
    // Spaces in the query value are sent as %20, while the "?", "&" and "=" that structure the
    // query stay as they are.
    EXPECT_EQ(device.state().received().back().target, "/param.cgi?action=get&group=camera%20c1%20ptz");
}

TEST_F(QuillonTest, DigestLoginWhenTheDeviceAsksForIt)
{
    // From here on, the device challenges with Digest instead of accepting Basic.
    device.state().setAuthMode(AuthMode::Digest);
    const int h = control.PostXML(kHost, port, kUser, kPassword, 1, channelStatusCommand(), 1, -1);
    ASSERT_GT(h, 0);
    EXPECT_TRUE(control.GetXMLReply(h).contains(QStringLiteral("RET=\"0\"")));
    EXPECT_EQ(device.state().received().back().user, kUser);

    // A wrong password yields `kLoginFailed` in place of a handle.
    EXPECT_EQ(control.PostXML(kHost, port, kUser, QStringLiteral("wrong"), 1, channelStatusCommand(), 1, -1),
        code::kLoginFailed);
    // Each request answers with its own account, never with one remembered for the host.
    EXPECT_EQ(
        control.PostXML(kHost, port, QStringLiteral("other"), kPassword, 1, channelStatusCommand(), 1, -1),
        code::kLoginFailed);
}

TEST_F(QuillonTest, WrongBasicAccountIsALoginFailure)
{
    EXPECT_EQ(control.SendCGI(kHost, port, kUser, QStringLiteral("nope"), 1, QStringLiteral("/getgid.cgi"),
                  QString(), QStringLiteral("-"), 1, 1),
        code::kLoginFailed);
    EXPECT_EQ(control.heldHandles(), 0);
}

TEST_F(QuillonTest, RefusedConnections)
{
    // Binding to port 0 makes the system pick a free port; once `probe` leaves scope, nothing
    // listens there, so connecting to it is refused.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    EXPECT_EQ(control.PostXML(kHost, closedPort, kUser, kPassword, 1, channelStatusCommand(), 1, -1),
        code::kConnectionFailed);
    // The same refusal, now from the running device itself.
    device.state().setFault(Fault::Refuse);
    EXPECT_EQ(control.PostXML(kHost, port, kUser, kPassword, 1, channelStatusCommand(), 1, -1),
        code::kConnectionFailed);
    // A host holding '/' is rejected as a bad argument before any connection.
    EXPECT_EQ(control.SendCGI(QStringLiteral("a/b"), port, kUser, kPassword, 1, QStringLiteral("/x"),
                  QString(), QStringLiteral("-"), 1, 1),
        code::kBadArgument);
    EXPECT_EQ(control.heldHandles(), 0);
}

TEST_F(QuillonTest, AReplyThatNeverComesTimesOutAndFreesItsSlot)
{
    device.state().setFault(Fault::Stall);
    // A one-second limit, which the stalled device always exceeds.
    control.setTimeout(1);
    EXPECT_EQ(
        control.PostXML(kHost, port, kUser, kPassword, 1, channelStatusCommand(), 1, -1), code::kTimedOut);
    EXPECT_EQ(control.heldHandles(), 0);

    QSignalSpy done(&control, &Quillon::TransmitCommandReceive);
    // The same timeout on an event-driven request arrives as the event's status, and the slot is
    // freed as well.
    const int h = control.PostXML(kHost, port, kUser, kPassword, 1, channelStatusCommand(), 0, 0);
    ASSERT_GT(h, 0);
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(done.at(0).at(1).toInt(), code::kTimedOut);
    EXPECT_EQ(control.heldHandles(), 0);
}

TEST_F(QuillonTest, MalformedReplyIsAFailure)
{
    device.state().setFault(Fault::Malformed);
    const int result = control.SendCGI(kHost, port, kUser, kPassword, 1, QStringLiteral("/getgid.cgi"),
        QString(), QStringLiteral("-"), 1, 1);
    EXPECT_LT(result, 0);
    // Depending on how the malformed reply breaks off, the control reports either a malformed
    // reply or a failed connection; both are negative.
    EXPECT_TRUE(result == code::kMalformedReply || result == code::kConnectionFailed) << result;
    EXPECT_EQ(control.heldHandles(), 0);
}

TEST_F(QuillonTest, LargeRepliesWorkUpToTheBound)
{
    device.state().setFault(Fault::Huge);
    // A 300 KiB payload; the reply read back is three characters longer than the payload (3 +
    // 307200 = 307203).
    device.state().setHugeReplyBytes(300 * 1024);
    const int h = control.SendCGI(kHost, port, kUser, kPassword, 1, QStringLiteral("/getgid.cgi"), QString(),
        QStringLiteral("-"), 1, 1);
    ASSERT_GT(h, 0);
    EXPECT_EQ(control.GetCGIReply(h).size(), 3 + 300 * 1024);

    // A 100 KiB limit is below the 300 KiB reply, so the same request now fails with
    // `kReplyTooLarge`.
    control.setMaxReplyBytes(100 * 1024);
    EXPECT_EQ(control.SendCGI(kHost, port, kUser, kPassword, 1, QStringLiteral("/getgid.cgi"), QString(),
                  QStringLiteral("-"), 1, 1),
        code::kReplyTooLarge);
}

TEST_F(QuillonTest, ExecutedAndPreparedCommands)
{
    // `ExecuteCommand` returns a handle whose result 0 reads "103"; index 1 has no value and reads
    // empty.
    const int h = control.ExecuteCommand(kHost, port, kUser, kPassword, 1, 11, 3, 1, -1);
    ASSERT_GT(h, 0);
    EXPECT_EQ(control.GetCommandResult(h, 0), QStringLiteral("103"));
    EXPECT_EQ(control.GetCommandResult(h, 1), QString());
    EXPECT_EQ(control.ReleaseRequest(0, h), 0);
    // A command number the device does not know (99) is reported as `kNotOnDevice`.
    EXPECT_EQ(control.ExecuteCommand(kHost, port, kUser, kPassword, 1, 99, 0, 1, -1), code::kNotOnDevice);

    QSignalSpy done(&control, &Quillon::GroupCommandReceive);
    const int c = control.CreateCommand(0);
    ASSERT_GT(c, 0);
    EXPECT_EQ(control.SetCommandParam(c, 27, QStringLiteral("0")), 0);
    EXPECT_EQ(control.SetCommandParam(c, 3, QStringLiteral("1,fast & far")), 0);
    // `SendCommand` returns the command's own handle; 5 goes out as camera and 6 as cmd, and the
    // event repeats 6 as its second argument.
    EXPECT_EQ(control.SendCommand(c, kHost, port, kUser, kPassword, 1, 5, 6, 0), c);
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(done.at(0).at(0).toInt(), c);
    EXPECT_EQ(done.at(0).at(1).toInt(), 6);
    EXPECT_EQ(done.at(0).at(2).toInt(), code::kReplyReady);
    EXPECT_EQ(control.GetCommandReply(c), QStringLiteral("OK\n"));
    EXPECT_EQ(device.state().received().back().method, "POST");
    EXPECT_EQ(device.state().received().back().target, "/command.cgi");
    // Worked encoding: "1,fast & far" becomes "1%2Cfast%20%26%20far", so the '&' in the value
    // cannot split the form.
    EXPECT_EQ(device.state().received().back().body, "cmd=6&camera=5&p3=1%2Cfast%20%26%20far&p27=0");
    EXPECT_EQ(control.ReleaseRequest(0, c), 0);

    // Released while still running (the PTZ stop does this): it still reaches the device, without an event.
    const int stop = control.CreateCommand(0);
    control.SetCommandParam(stop, 28, QStringLiteral("0"));
    device.state().clearReceived();
    control.SendCommand(stop, kHost, port, kUser, kPassword, 1, 5, 6, 0);
    EXPECT_EQ(control.ReleaseRequest(0, stop), 0);
    // Waits until the device has the request and the control has dropped the released slot; the
    // event count stays at the one from above.
    ASSERT_TRUE(waitUntil([&] { return !device.state().received().empty() && control.heldHandles() == 0; }));
    EXPECT_EQ(done.count(), 1);
}

TEST_F(QuillonTest, BlockingCallsRunNoHandlerWhileTheyWait)
{
    QSignalSpy done(&control, &Quillon::TransmitCommandReceive);
    // Async request first; its reply arrives while the blocking call below is still waiting.
    const int async = control.PostXML(kHost, port, kUser, kPassword, 1, channelStatusCommand(), 0, 0);
    ASSERT_GT(async, 0);
    // The asynchronous reply arrives while this call blocks; its event waits until control returns.
    const int sync = control.PostXML(kHost, port, kUser, kPassword, 1, channelStatusCommand(), 1, -1);
    ASSERT_GT(sync, 0);
    // No event was delivered during the blocking call; it is raised only after control returns to
    // the event loop.
    EXPECT_EQ(done.count(), 0);
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(done.at(0).at(0).toInt(), async);
}

TEST_F(QuillonTest, UnreleasedRequestsAreReclaimedAndCloseEndsEverything)
{
    // A zero reclaim delay lets the control drop a never-released handle; the wait below allows up
    // to 20 seconds for it.
    control.setReclaimAfterMs(0);
    const int h = control.SendCGI(kHost, port, kUser, kPassword, 1, QStringLiteral("/getgid.cgi"), QString(),
        QStringLiteral("-"), 1, 1);
    ASSERT_GT(h, 0);
    EXPECT_EQ(control.heldHandles(), 1);
    ASSERT_TRUE(waitUntil([&] { return control.heldHandles() == 0; }, 20000));

    // Stalls the device so that the next request is still outstanding when `Close` runs.
    device.state().setFault(Fault::Stall);
    QSignalSpy done(&control, &Quillon::TransmitCommandReceive);
    ASSERT_GT(control.SendCGI(kHost, port, kUser, kPassword, 1, QStringLiteral("/getgid.cgi"), QString(),
                  QStringLiteral("x"), 0, 1),
        0);
    control.Close();
    EXPECT_EQ(control.heldHandles(), 0);
    // Runs pending events to show that `Close` left no queued completion to deliver.
    QCoreApplication::processEvents();
    EXPECT_EQ(done.count(), 0);
}

} // namespace
} // namespace platform::quillon
