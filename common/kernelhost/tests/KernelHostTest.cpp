/*
 * Tests the kernel host with and without the built kernel library, and the control registration
 * records. The library is taken from the build's bin folder. The event test makes the control
 * fetch a picture from a port that refuses connections and waits for the failure to come back
 * through the listener, which only happens while the Qt event loop runs the host's timer.
 */
#include "common/kernelhost/KernelHost.h"
#include "common/kernelhost/ControlRegistration.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using common::kernelhost::KernelHost;

namespace {

std::filesystem::path KernelLibrary()
{
    return std::filesystem::path(dv::test::binaryDir()) / "bin" / "libdrumvane_nb.so";
}

// Records only the id and result of each event picture result; other events keep their base
// behaviour.
struct Listener : common::kernelhost::KernelListener {
    struct Picture {
        int32_t id;
        int32_t result;
    };
    std::vector<Picture> pictures;
    void OnGetEventPictureResult(int32_t id, std::string_view, int32_t result, int32_t) override
    {
        pictures.push_back({ id, result });
    }
};

// A loopback port nobody listens on.
int ClosedPort()
{
    // Port 0 lets the system pick a free loopback port; the server closes when it goes out of
    // scope, leaving the port with nobody listening.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

TEST(KernelHost, WithoutTheLibraryNothingRuns)
{
    dv::test::qtApp();
    Listener listener;
    KernelHost host(listener, "TestHost");
    EXPECT_FALSE(host.Load("/nonexistent/libdrumvane_nb.so"));
    EXPECT_EQ(host.control(), nullptr);
    EXPECT_FALSE(host.timer().isActive());
    // Both calls must be harmless when Load failed and there is no control.
    host.Shutdown(); // no control: nothing to do, nothing breaks
    host.IM_Release();
}

TEST(KernelHost, RoutesTheControlsEventsToItsListenerFromTheTimer)
{
    dv::test::qtApp();
    Listener listener;
    KernelHost host(listener, "TestHost");
    ASSERT_TRUE(host.Load(KernelLibrary())) << KernelLibrary();
    ASSERT_NE(host.control(), nullptr);
    EXPECT_TRUE(host.timer().isActive());
    EXPECT_EQ(host.timer().interval(), drumvane_nb::kControlTimerMs);

    // An event picture from a recorder that refuses the connection fails, and says so.
    dv::test::TempDir dir;
    // A return of 0 only means the request was accepted; the outcome arrives later as an event.
    ASSERT_EQ(host.control()->GetEventPictureToFile(
                  7, "127.0.0.1", ClosedPort(), "u", "p", 1, 0, dir.path().string(), "event", 1),
        0);
    // qWaitFor keeps the event loop running so the host's timer ticks; it gives up after 60
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listener.pictures.empty(); }, 60'000));
    ASSERT_EQ(listener.pictures.size(), 1u);
    EXPECT_EQ(listener.pictures[0].id, 7);
    // The refused connection must not be reported with result 1.
    EXPECT_NE(listener.pictures[0].result, 1);
    host.Shutdown();
}

TEST(ControlRegistration, WritesTheControlsPathsBesideThePrograms)
{
    dv::test::TempDir dir;
    platform::registry::RegistryStore store(dir.path() / "registry.ini");
    // The paths are the application folder joined with each control's file name.
    ASSERT_TRUE(common::kernelhost::RegisterControls(store, "/opt/app"));
    EXPECT_EQ(store.GetValue(common::kernelhost::kKernelControlKey, "Path"), "/opt/app/libdrumvane_nb.so");
    EXPECT_EQ(store.GetValue(common::kernelhost::kDisplayControlKey, "Path"), "/opt/app/tarvex");
}
