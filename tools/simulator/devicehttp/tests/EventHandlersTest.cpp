// The recorder's event pages as the CGI command control reaches them: the trigger's answer
// echoes its user data, the manual-recording page wants its three values, command 11 gives
// the account id or, as a fault, no number, and the catch-all page logs what it answered.
#include "tools/simulator/devicehttp/EventHandlers.h"

#include "platform/quillon/Quillon.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <gtest/gtest.h>

namespace simulator::devicehttp {
namespace {

// A synchronous GET; the reply text, or "<status>" when the request failed.
QString get(platform::quillon::Quillon& q, const SimulatedDevice& d, const QString& path)
{
    const int h = q.SendCGI("127.0.0.1", d.httpPort(), "admin", "admin", 1, path, {}, "-", 1, 1);
    if (h < 0)
        return QString::number(h);
    const QString reply = q.GetCGIReply(h);
    q.ReleaseRequest(1, h);
    return reply;
}

QString accountId(platform::quillon::Quillon& q, const SimulatedDevice& d)
{
    const int h = q.ExecuteCommand("127.0.0.1", d.httpPort(), "admin", "admin", 1, 11, 0, 1, -1);
    if (h < 0)
        return QString::number(h);
    const QString id = q.GetCommandResult(h, 0);
    q.ReleaseRequest(0, h);
    return id;
}

TEST(EventHandlers, TriggerManualRecordAndAccountId)
{
    coreApp();
    SimulatedDevice device;
    ASSERT_TRUE(device.start());
    platform::quillon::Quillon q;
    EXPECT_EQ(
        get(q, device, "/event/cmstrigger.cgi?action=custom&camera=2&subtype=2001&userdata=0,1,3,1700000000"),
        "OK\ntime=1700000100\nuserdata=0,1,3,1700000000\n");
    EXPECT_EQ(get(q, device, "/event/cmstrigger.cgi?action=motion&camera=2&timestamp=5"),
        "OK\ntime=1700000100\nuserdata=\n");
    EXPECT_NE(get(q, device, "/event/cmstrigger.cgi?camera=2"), "OK\n");
    EXPECT_EQ(get(q, device, "/system/manualrecord.cgi?uid=1&camera=1,3&action=1"), "OK\n");
    EXPECT_NE(get(q, device, "/system/manualrecord.cgi?camera=1"), "OK\n");
    EXPECT_EQ(accountId(q, device), "1");

    installEventHandlers(device.state(), EventSite { .accountIdWithoutNumber = true });
    EXPECT_EQ(accountId(q, device), "none");
    device.stop();
}

TEST(EventHandlers, CatchAllAnswersAndLogsAnyOtherPath)
{
    coreApp();
    SimulatedDevice device;
    ASSERT_TRUE(device.start());
    platform::quillon::Quillon q;
    EXPECT_NE(get(q, device, "/alert/notify.cgi?msg=1"), "OK\n"); // no such page yet
    const auto log = installEventHandlers(device.state(), EventSite { .catchAll = true });
    EXPECT_EQ(get(q, device, "/alert/notify.cgi?msg=1"), "OK\n");
    EXPECT_EQ(get(q, device, "/getgid.cgi").left(2), "OK"); // pages of their own keep them
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_EQ(log->lines()[0], "GET /alert/notify.cgi?msg=1");
    device.stop();
}

} // namespace
} // namespace simulator::devicehttp
