// What reaches the device: each command once, in the order issued, with one login round
// per account, and no secret in a request line.
#include "platform/quillon/tests/DeviceTestBase.h"

#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <mutex>

namespace platform::quillon {
namespace {

using simulator::devicehttp::AuthMode;
using simulator::devicehttp::Fault;
using simulator::devicehttp::SimulatedDevice;
using simulator::devicehttp::waitUntil;
using namespace platform::quillon::test;

// The sequence number goes into Direction so that every body differs; a stop sets Cont to 2, a
// start to 0.
QString ptzMove(int sequence, bool stop)
{
    return QStringLiteral("type=action&xml=<CMD ID=\"12289\"><Param><CH>1</CH><Direction>%1</Direction>"
                          "<Speed>1</Speed><Cont>%2</Cont></Param></CMD>")
        .arg(sequence)
        .arg(stop ? 2 : 0);
}

QString channelStatus()
{
    return QStringLiteral(
        "type=action&xml=<CMD ID=\"24578\"><UserData>GetCHSt,0</UserData><Param></Param></CMD>");
}

// Counts the recorded requests whose target equals `path` exactly.
int countPath(SimulatedDevice& device, const QByteArray& path)
{
    int n = 0;
    for (const auto& r : device.state().received())
        n += r.target == path ? 1 : 0;
    return n;
}

class QuillonWireTest : public DeviceTestBase {
protected:
    // A blocking getgid.cgi request (sync flag 1) under the given account; returns the handle or a
    // negative code.
    int getgid(Quillon& c, const QString& user = kUser, const QString& password = kPassword)
    {
        return c.SendCGI(kHost, port, user, password, 1, QStringLiteral("/getgid.cgi"), QString(),
            QStringLiteral("-"), 1, 1);
    }
};

TEST_F(QuillonWireTest, ADeviceThatClosesAfterAPostRunsTheCommandOnceAndTheCallerGetsAFailure)
{
    // A request first, so that a connection to the device has been used before.
    ASSERT_GT(getgid(control), 0);
    // From now on the device closes the connection after taking a POST, without answering.
    device.state().setFault(Fault::CloseAfterPost);

    EXPECT_EQ(
        control.PostXML(kHost, port, kUser, kPassword, 1, ptzMove(1, false), 1, -1), code::kConnectionFailed);

    QSignalSpy transmitted(&control, &Quillon::TransmitCommandReceive);
    ASSERT_GT(control.PostXML(kHost, port, kUser, kPassword, 1, ptzMove(2, false), 0, 0), 0);
    ASSERT_TRUE(waitUntil([&] { return transmitted.count() == 1; }));
    EXPECT_EQ(transmitted.at(0).at(1).toInt(), code::kConnectionFailed);

    QSignalSpy grouped(&control, &Quillon::GroupCommandReceive);
    const int c = control.CreateCommand(0);
    control.SetCommandParam(c, 27, QStringLiteral("0"));
    ASSERT_EQ(control.SendCommand(c, kHost, port, kUser, kPassword, 1, 5, 6, 0), c);
    ASSERT_TRUE(waitUntil([&] { return grouped.count() == 1; }));
    EXPECT_EQ(grouped.at(0).at(2).toInt(), code::kConnectionFailed);
    // Even the blocking command call fails, rather than being run again.
    EXPECT_EQ(control.ExecuteCommand(kHost, port, kUser, kPassword, 1, 11, 3), code::kConnectionFailed);

    // Requests to the device leave in order, so once this one is answered nothing of the
    // failed ones can still be on its way.
    device.state().setFault(Fault::None);
    ASSERT_GT(getgid(control), 0);
    // Each of the two XML posts reached the device exactly once, with no retry after the closed
    // connection.
    EXPECT_EQ(countPath(device, "/xmlcmd.cgi"), 2);
    // The prepared command and the executed command each arrived once.
    EXPECT_EQ(countPath(device, "/command.cgi"), 2);
    // The two getgid handles were never released, and the failed requests hold none.
    EXPECT_EQ(control.heldHandles(), 2) << "the two answered requests only";
}

class QuillonOrderTest : public QuillonWireTest, public ::testing::WithParamInterface<bool> { };

TEST_P(QuillonOrderTest, StartAndStopPairsReachTheDeviceInTheOrderSent)
{
    // 200 pairs make 400 event-driven posts, plus one blocking post at the end: 401 requests in
    // all.
    constexpr int kPairs = 200;
    // With `true`, a blocking request goes first, so a connection to the device is already in use;
    // with `false`, the burst starts from idle.
    if (GetParam()) {
        ASSERT_GT(control.PostXML(kHost, port, kUser, kPassword, 1, channelStatus(), 1, -1), 0);
    }
    // Drops the warm-up request, so that `received` lines up with `sent` from index 0.
    device.state().clearReceived();

    QSignalSpy done(&control, &Quillon::TransmitCommandReceive);
    std::vector<QByteArray> sent;
    for (int i = 0; i < kPairs; ++i) {
        for (bool stop : { false, true }) {
            const QString body = ptzMove(i, stop);
            ASSERT_GT(control.PostXML(kHost, port, kUser, kPassword, 1, body, 0, 0), 0);
            // `mid(16)` strips the 16 characters of "type=action&xml=", which leaves the XML that
            // the device records.
            sent.push_back(body.mid(16).toUtf8());
        }
    }
    // A waiting request leaves after every request issued before it.
    ASSERT_GT(control.PostXML(kHost, port, kUser, kPassword, 1, channelStatus(), 1, -1), 0);
    sent.push_back(channelStatus().mid(16).toUtf8());

    const auto received = device.state().received();
    ASSERT_EQ(received.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
        ASSERT_EQ(received[i].xmlCommand, sent[i]) << "request " << i;
    // Only the 400 event-driven posts raise events; the blocking one does not, so the count is 2 *
    // kPairs.
    ASSERT_TRUE(waitUntil([&] { return done.count() == 2 * kPairs; }, 60000));
    for (const auto& event : done)
        EXPECT_EQ(event.at(1).toInt(), code::kReplyReady);
}

INSTANTIATE_TEST_SUITE_P(AfterAWaitingRequestAndFromIdle, QuillonOrderTest, ::testing::Bool());

TEST_F(QuillonWireTest, AStalledDeviceHoldsUpOnlyItsOwnRequests)
{
    // A second simulated device with the same account, on its own port.
    SimulatedDevice other;
    other.state().setAccount(kUser, kPassword);
    ASSERT_TRUE(other.start());
    device.state().setFault(Fault::Stall);
    QSignalSpy done(&control, &Quillon::TransmitCommandReceive);
    ASSERT_GT(control.PostXML(kHost, port, kUser, kPassword, 1, channelStatus(), 0, 0), 0);
    // Waits until the stalled device has taken the request, so that it is truly outstanding.
    ASSERT_TRUE(waitUntil([&] { return device.state().received().size() == 1; }));
    EXPECT_GT(control.SendCGI(kHost, other.httpPort(), kUser, kPassword, 1, QStringLiteral("/getgid.cgi"),
                  QString(), QStringLiteral("-"), 1, 1),
        0);
    // The stalled request is still unanswered after the blocking request to the other device came
    // back.
    EXPECT_EQ(done.count(), 0);
}

TEST_F(QuillonWireTest, ARequestWhoseTimeRunsOutInLineNeverLeaves)
{
    // Both posts below go to a device that never answers, under a one-second limit.
    device.state().setFault(Fault::Stall);
    control.setTimeout(1);
    QSignalSpy done(&control, &Quillon::TransmitCommandReceive);
    ASSERT_GT(control.PostXML(kHost, port, kUser, kPassword, 1, ptzMove(1, false), 0, 0), 0);
    ASSERT_GT(control.PostXML(kHost, port, kUser, kPassword, 1, ptzMove(2, false), 0, 0), 0);
    ASSERT_TRUE(waitUntil([&] { return done.count() == 2; }));
    EXPECT_EQ(done.at(0).at(1).toInt(), code::kTimedOut);
    EXPECT_EQ(done.at(1).at(1).toInt(), code::kTimedOut);
    // On a loaded machine the first may time out before it even arrives; the second must
    // never leave either way.
    EXPECT_LE(device.state().received().size(), 1u);
}

class QuillonLoginTest : public QuillonWireTest, public ::testing::WithParamInterface<AuthMode> { };

// Each round sends three requests, so five rounds make 15 answered requests; adding the two
// challenges gives the 17 log entries checked below.
TEST_P(QuillonLoginTest, AfterTheFirstChallengeEachAccountLogsInWithItsRequest)
{
    device.state().setAuthMode(GetParam());
    device.state().addAccount(QStringLiteral("operator"), QStringLiteral("op"));
    for (int i = 0; i < 5; ++i) {
        ASSERT_GT(getgid(control), 0);
        ASSERT_GT(control.PostXML(kHost, port, kUser, kPassword, 1, channelStatus(), 1, -1), 0);
        ASSERT_GT(getgid(control, QStringLiteral("operator"), QStringLiteral("op")), 0);
    }
    // One challenge for each account, and never a refused login (the device refuses a Digest
    // answer whose nonce count does not rise).
    EXPECT_EQ(device.state().unauthorizedCount(QString()), 2);
    EXPECT_EQ(device.state().unauthorizedCount(kUser), 0);
    EXPECT_EQ(device.state().unauthorizedCount(QStringLiteral("operator")), 0);
    EXPECT_EQ(device.state().requestLog().size(), 17u);

    // A wrong password is still refused, and the right one works again afterwards.
    EXPECT_EQ(getgid(control, kUser, QStringLiteral("wrong")), code::kLoginFailed);
    EXPECT_GT(getgid(control), 0);
    EXPECT_EQ(getgid(control, QStringLiteral("nobody"), QStringLiteral("x")), code::kLoginFailed);
}

TEST_P(QuillonLoginTest, ASlowDeviceIsReachableWithinTwoSecondsOnceItHasChallenged)
{
    device.state().setAuthMode(GetParam());
    // Every reply takes 1.2 s: one round fits in two seconds, but a challenge plus an answer
    // (about 2.4 s) does not.
    device.state().setReplyDelayMs(1200);
    ASSERT_GT(getgid(control), 0); // first contact: the challenge and the answer
    control.setTimeout(2);
    for (int i = 0; i < 2; ++i) {
        const int h = getgid(control);
        ASSERT_GT(h, 0);
        EXPECT_TRUE(control.GetCGIReply(h).contains(QStringLiteral("OK")));
        control.ReleaseRequest(1, h);
    }
    // Only the first contact was challenged; the two later requests logged in with their first
    // round.
    EXPECT_EQ(device.state().unauthorizedCount(QString()), 1);

    // The time-out covers both rounds of a first contact.
    Quillon fresh;
    fresh.setTimeout(2);
    EXPECT_EQ(getgid(fresh), code::kTimedOut);
}

INSTANTIATE_TEST_SUITE_P(
    BasicAndDigest, QuillonLoginTest, ::testing::Values(AuthMode::Basic, AuthMode::Digest));

TEST_F(QuillonWireTest, NoRequestLineHoldsAPassword)
{
    // Holds '&' and '=', which would break the form if sent unencoded.
    const QString cameraPassword = QStringLiteral("cam&pw=9");
    std::mutex mutex; // the handler runs on the device's thread
    std::map<int, QString> seen;
    // The handler stores the parameters the device decoded for command 25, so the test can compare
    // them with what was set.
    device.state().setCommandHandler(25, [&](int, const std::map<int, QString>& params) {
        std::lock_guard lock(mutex);
        seen = params;
        return QByteArray("OK\n");
    });
    const int c = control.CreateCommand(0);
    control.SetCommandParam(c, 4, QStringLiteral("camuser"));
    control.SetCommandParam(c, 5, cameraPassword);
    // The last argument 1 makes the call block, so `seen` is filled by the time it returns.
    ASSERT_EQ(control.SendCommand(c, kHost, port, kUser, kPassword, 1, 2, 25, 1), c);
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(seen[5], cameraPassword);
        EXPECT_EQ(seen[4], QStringLiteral("camuser"));
    }
    ASSERT_GT(control.ExecuteCommand(kHost, port, kUser, kPassword, 1, 11, 3), 0);
    ASSERT_GT(control.PostXML(kHost, port, kUser, kPassword, 1, channelStatus(), 1, -1), 0);
    ASSERT_GT(getgid(control), 0);

    const auto log = device.state().requestLog();
    // Four requests (command, executed command, XML post, getgid) plus the one the device
    // challenged make five entries.
    ASSERT_EQ(log.size(), 5u); // the first one met the challenge
    const QByteArray encoded = QUrl::toPercentEncoding(cameraPassword);
    for (const auto& entry : log) {
        // Checks both passwords, raw and percent-encoded, against every request line.
        for (const QByteArray& secret : { cameraPassword.toUtf8(), encoded, kPassword.toUtf8(),
                 QByteArray(QUrl::toPercentEncoding(kPassword)) })
            EXPECT_FALSE(entry.requestLine.contains(secret)) << entry.requestLine.toStdString();
    }
}

} // namespace
} // namespace platform::quillon
