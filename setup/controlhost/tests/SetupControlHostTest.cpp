/*
 * Checks the control host against a simulated device and the built kernel library. It covers the
 * release of finished requests, the release rules and the bounds of the service-status table. It
 * also checks that the snapshot event reaches the page as it came, that unload keeps its order
 * through a failure, and that a missing kernel library is tolerated.
 */
#include "setup/controlhost/SetupControlHost.h"

#include "platform/quillon/Quillon.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/QtApp.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace setup::controlhost {
namespace {

TEST(SetupControlHost, FinishedRequestsAreReleased)
{
    dv::test::qtApp();
    simulator::devicehttp::SimulatedDevice device;
    ASSERT_TRUE(device.start());
    SetupControlHost host;
    auto& q = host.quillon();
    q.Initialize();

    // A request sent without waiting, e.g. the custom-event switch-off of a removed recorder.
    std::vector<int> finished;
    // This connection is made after the host's own, so Qt runs the host's release first and
    // heldHandles is already 0 when the wait ends.
    QObject::connect(&q, &platform::quillon::Quillon::TransmitCommandReceive,
        [&finished](int handle, int) { finished.push_back(handle); });
    const int handle
        = q.SendCGI("127.0.0.1", device.httpPort(), "admin", "admin", 1, "/getgid.cgi", "", "-", 0, 1);
    ASSERT_GE(handle, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.empty(); }, 30'000));
    EXPECT_EQ(q.heldHandles(), 0);

    // A prepared command sent without waiting.
    bool commandDone = false;
    QObject::connect(&q, &platform::quillon::Quillon::GroupCommandReceive,
        [&commandDone](int, int, int) { commandDone = true; });
    const int c = q.CreateCommand(0);
    ASSERT_GE(c, 0);
    // SendCommand returns the command's own handle when the send starts.
    EXPECT_EQ(q.SendCommand(c, "127.0.0.1", device.httpPort(), "admin", "admin", 1, 1, 6, 0), c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return commandDone; }, 30'000));
    EXPECT_EQ(q.heldHandles(), 0);
}

TEST(SetupControlHost, ReleaseRulesAndServiceStatus)
{
    EXPECT_TRUE(ReleasesTransmit(0));
    EXPECT_TRUE(ReleasesTransmit(1));
    EXPECT_FALSE(ReleasesTransmit(-110));
    EXPECT_TRUE(ReleasesGroupCommand(0));
    EXPECT_FALSE(ReleasesGroupCommand(-1));

    std::vector<int16_t> table(2);
    EXPECT_TRUE(StoreServiceStatus(table, 0, 3));
    EXPECT_EQ(table[0], 3);
    // Index 2 is one past the end of a two-entry table; both rejections leave it as {3, 0}.
    EXPECT_FALSE(StoreServiceStatus(table, 2, 4));
    EXPECT_FALSE(StoreServiceStatus(table, -1, 4));
    EXPECT_EQ(table, (std::vector<int16_t> { 3, 0 }));
}

TEST(SetupControlHost, SnapshotEventReachesThePageUnchanged)
{
    dv::test::qtApp();
    SetupControlHost host;
    std::vector<std::string> seen;
    // Sent before any port is set, this event must not reach the port set later.
    host.kernelEvents().OnGetSnapshot(1, 2, "/tmp/none.bmp"); // no page yet: nothing happens
    host.setSnapshotPort([&seen](int32_t id, int32_t index, std::string_view path) {
        seen.push_back(std::to_string(id) + "/" + std::to_string(index) + "/" + std::string(path));
    });
    host.kernelEvents().OnGetSnapshot(4, 7, "/data/snap 1.bmp");
    // The doubled slash is the separator followed by the path's leading slash; the space in the
    // path passes through.
    EXPECT_EQ(seen, (std::vector<std::string> { "4/7//data/snap 1.bmp" }));
}

TEST(SetupControlHost, UnloadClosesTheSearchThenShutsTheKernelDownEvenWhenClosingFails)
{
    std::vector<std::string> order;
    RunUnload({ [&order] {
                   order.push_back("search");
                   // RunUnload catches and logs this throw, and the kernel step still runs.
                   throw std::runtime_error("search control gone");
               },
        [&order] { order.push_back("kernel"); } });
    EXPECT_EQ(order, (std::vector<std::string> { "search", "kernel" }));
}

TEST(SetupControlHost, DrivesTheKernelTimerAndCarriesOnWithoutTheLibrary)
{
    dv::test::qtApp();
    {
        SetupControlHost host;
        EXPECT_FALSE(host.LoadKernel("/nonexistent/libdrumvane_nb.so"));
        EXPECT_EQ(host.kernel().control(), nullptr);
        host.Unload();
        // The second call returns at once.
        host.Unload();
    }
    SetupControlHost host;
    ASSERT_TRUE(host.LoadKernel(std::filesystem::path(dv::test::binaryDir()) / "bin" / "libdrumvane_nb.so"));
    // The kernel host's timer runs once the library is loaded.
    EXPECT_TRUE(host.kernel().timer().isActive());
    host.Unload();
}

} // namespace
} // namespace setup::controlhost
