/*
 * Exercises the Zephyrix session control against a SimulatedDevice on loopback, along with the
 * standalone frame codec and the time formatter. Each fixture test gets a fresh device with one
 * account and a fresh control. Connect hands back a session id at once, and all progress after
 * that arrives only through signals. So the tests record those signals with QSignalSpy and poll
 * with waitUntil. Statuses are compared through the status constants.
 */
#include "platform/zephyrix/Zephyrix.h"
#include "platform/zephyrix/SessionFrame.h"

#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace platform::zephyrix {
namespace {

using simulator::devicehttp::coreApp;
using simulator::devicehttp::SimulatedDevice;
using simulator::devicehttp::waitUntil;

const QString kHost = QStringLiteral("127.0.0.1");
const QString kUser = QStringLiteral("admin");
// The password holds XML markup characters; the login test checks that its UTF-8 bytes never
// appear in the body the device received.
const QString kPassword = QStringLiteral("pw<&>\"");

class ZephyrixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coreApp();
        // The account is set before start, and a failed start stops the test at once instead of
        // letting every later wait run out.
        device.state().setAccount(kUser, kPassword);
        ASSERT_TRUE(device.start());
    }

    // Waits for the last status of a session to be s.
    bool statusReaches(QSignalSpy& spy, int id, int s)
    {
        // Scans every recorded signal, not only the newest, so a status later followed by others
        // still counts; each entry holds the session id first and the status second.
        return waitUntil([&] {
            for (const auto& args : spy) {
                if (args.at(0).toInt() == id && args.at(1).toInt() == s)
                    return true;
            }
            return false;
        });
    }

    SimulatedDevice device;
    Zephyrix control;
};

TEST(SessionFrame, FramesAreLengthPrefixedAndBounded)
{
    // The second frame is cut to five bytes. After the whole first frame is taken, the rest cannot
    // complete, so takeFrame reports NeedMore.
    QByteArray buffer = encodeFrame("<A/>") + encodeFrame("<B/>").left(5);
    QByteArray doc;
    EXPECT_EQ(takeFrame(buffer, doc), FrameResult::Frame);
    EXPECT_EQ(doc, "<A/>");
    EXPECT_EQ(takeFrame(buffer, doc), FrameResult::NeedMore);
    // A four-byte header alone, with value 0x7fffffff, already yields TooLong, so an oversized
    // length is refused without any body present.
    QByteArray huge("\x7f\xff\xff\xff", 4);
    EXPECT_EQ(takeFrame(huge, doc), FrameResult::TooLong);
}

TEST_F(ZephyrixTest, LoginThenReadyThenCommandsAndNotifications)
{
    QSignalSpy service(&control, &Zephyrix::OnNotifyServiceStatus);
    QSignalSpy channels(&control, &Zephyrix::OnNotifyChannelStatus);
    QSignalSpy responses(&control, &Zephyrix::OnResponse);
    QSignalSpy events(&control, &Zephyrix::OnNotifyEvent);

    // The first session of a fresh control gets id 0; the final 0 goes with the session port,
    // where the snapshot test pairs 1 with the HTTP port.
    const int id
        = control.Connect(kHost, device.sessionPort(), kUser, kPassword, QStringLiteral("Tarvex"), 0);
    ASSERT_EQ(id, 0);
    ASSERT_TRUE(statusReaches(service, id, status::kReady));
    // kConnected is the first status recorded for the session, ahead of kReady.
    EXPECT_EQ(service.at(0).at(1).toInt(), status::kConnected);
    // Sixteen channel notifications arrive after login, before any change is pushed.
    ASSERT_TRUE(waitUntil([&] { return channels.count() == 16; }));
    EXPECT_EQ(channels.at(2).at(1).toInt(), 3);
    EXPECT_EQ(channels.at(2).at(2).toInt(), 1);
    // The password never crosses the wire: the login carries a proof only.
    const QByteArray login = device.state().received().front().body;
    // The first request the device recorded is the login body.
    EXPECT_FALSE(login.contains(kPassword.toUtf8()));
    EXPECT_TRUE(login.contains("Proof="));

    EXPECT_EQ(control.SendCommand(id, false,
                  QStringLiteral("<CMD ID=\"28680\"><UserData>GetChannelInfo,2</UserData><Param><CHList>"
                                 "<CH>1</CH></CHList></Param></CMD>")),
        0);
    ASSERT_TRUE(waitUntil([&] { return responses.count() == 1; }));
    EXPECT_EQ(responses.at(0).at(0).toInt(), id);
    EXPECT_TRUE(responses.at(0).at(1).toString().startsWith(
        QStringLiteral("<RESPONSE Ver=\"1.0\" ID=\"28680\" RET=\"0\">")));
    // An unclosed element makes SendXML return -4.
    EXPECT_EQ(control.SendXML(id, true, QStringLiteral("<CMD ID=\"1\"><Param>")), -4);

    device.pushNotifyEvent(3, 1700000000, 2001, 5);
    device.pushChannelStatus(64, 2);
    // The pushed channel status becomes the seventeenth channel notification, so it sits at index
    // 16.
    ASSERT_TRUE(waitUntil([&] { return events.count() == 1 && channels.count() == 17; }));
    EXPECT_EQ(events.at(0).at(1).toString(),
        QStringLiteral("<NOTIFY><Event CH=\"3\" Time=\"1700000000\" Type=\"2001\" Index=\"5\"/></NOTIFY>"));
    EXPECT_EQ(channels.at(16).at(1).toInt(), 64);
    EXPECT_EQ(channels.at(16).at(2).toInt(), 2);

    device.dropSessions();
    EXPECT_TRUE(statusReaches(service, id, status::kClosed));
    // Once the device has dropped the session and it reads kClosed, SendCommand on that id returns
    // -1.
    EXPECT_EQ(control.SendCommand(id, false, QStringLiteral("<CMD ID=\"1\"/>")), -1);
}

TEST_F(ZephyrixTest, IdsStartAtZeroAndAreGivenAgainAfterDisconnect)
{
    const quint16 port = device.sessionPort();
    EXPECT_EQ(control.Connect(kHost, port, kUser, kPassword, QStringLiteral("Tarvex"), 0), 0);
    EXPECT_EQ(control.Connect(kHost, port, kUser, kPassword, QStringLiteral("Tarvex"), 0), 1);
    EXPECT_EQ(control.Connect(kHost, port, kUser, kPassword, QStringLiteral("Tarvex"), 0), 2);
    EXPECT_EQ(control.Disconnect(1), 0);
    // A second Disconnect of an already freed id returns -1.
    EXPECT_EQ(control.Disconnect(1), -1);
    EXPECT_EQ(control.Connect(kHost, port, kUser, kPassword, QStringLiteral("Tarvex"), 0), 1);
    EXPECT_EQ(control.Disconnect(0), 0);
    EXPECT_EQ(control.Connect(kHost, port, kUser, kPassword, QStringLiteral("Tarvex"), 0), 0);
    EXPECT_EQ(control.Connect(kHost, port, kUser, kPassword, QStringLiteral("Tarvex"), 0), 3);
    // A host with a space is refused with -1 and takes no id, so four sessions remain and all four
    // log in.
    EXPECT_EQ(
        control.Connect(QStringLiteral("a b"), port, kUser, kPassword, QStringLiteral("Tarvex"), 0), -1);
    EXPECT_EQ(control.sessionCount(), 4);
    EXPECT_TRUE(waitUntil([&] { return device.loggedInSessions() == 4; }));
}

TEST_F(ZephyrixTest, FailuresAreReportedAsStatuses)
{
    QSignalSpy service(&control, &Zephyrix::OnNotifyServiceStatus);
    const int wrong = control.Connect(
        kHost, device.sessionPort(), kUser, QStringLiteral("x"), QStringLiteral("Tarvex"), 0);
    EXPECT_TRUE(statusReaches(service, wrong, status::kLoginRefused));

    quint16 closedPort = 0;
    {
        // The probe listens on a free port and closes at the end of this block, so connecting
        // there is refused and ends in kConnectFailed.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    const int refused = control.Connect(kHost, closedPort, kUser, kPassword, QStringLiteral("Tarvex"), 0);
    EXPECT_TRUE(statusReaches(service, refused, status::kConnectFailed));

    // A peer that never says hello: the login times out.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // With the timeout set to 1, the peer that never answers also ends in kConnectFailed, the same
    // status as a refused connection.
    control.setTimeout(1);
    const int mute
        = control.Connect(kHost, silent.serverPort(), kUser, kPassword, QStringLiteral("Tarvex"), 0);
    EXPECT_TRUE(statusReaches(service, mute, status::kConnectFailed));
}

TEST_F(ZephyrixTest, SessionOverTheHttpPortAndSnapshots)
{
    QSignalSpy service(&control, &Zephyrix::OnNotifyServiceStatus);
    QSignalSpy snapshots(&control, &Zephyrix::OnRequestSnapshot);
    // The final argument 1 with the HTTP port runs the session over that port instead.
    const int id = control.Connect(kHost, device.httpPort(), kUser, kPassword, QStringLiteral("Tarvex"), 1);
    ASSERT_TRUE(statusReaches(service, id, status::kReady));
    QByteArray picture;
    ASSERT_EQ(control.RequestSnapshot(
                  id, [&](const QByteArray& jpeg) { picture = jpeg; }, 2, 1700000000, 42),
        0);
    ASSERT_TRUE(waitUntil([&] { return snapshots.count() == 1; }));
    // The signal carries the request's 42 and 0 as its first two arguments, while the callback
    // receives the JPEG bytes.
    EXPECT_EQ(snapshots.at(0).at(0).toInt(), 42);
    EXPECT_EQ(snapshots.at(0).at(1).toInt(), 0);
    // A JPEG starts with the bytes FF D8.
    EXPECT_TRUE(picture.startsWith("\xff\xd8"));
    // Channel 65 is refused with -1.
    EXPECT_EQ(control.RequestSnapshot(id, {}, 65, 0, 43), -1);
}

TEST(ZephyrixTime, TimeToTextGivesSixLocalFields)
{
    // The expected values come from the same instant converted to local time, so the check holds
    // in any time zone.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(1700000000).toLocalTime();
    // The fields are comma separated, with the year first and the minute fifth.
    const QStringList parts = Zephyrix::TimeToText(1700000000).split(QLatin1Char(','));
    ASSERT_EQ(parts.size(), 6);
    EXPECT_EQ(parts[0].toInt(), local.date().year());
    EXPECT_EQ(parts[4].toInt(), local.time().minute());
}

} // namespace
} // namespace platform::zephyrix
