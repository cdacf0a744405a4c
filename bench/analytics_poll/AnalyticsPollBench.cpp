// The analytics overview's status poll: sixteen simulated recorders on loopback (half of the
// plain CGI family, half of the XML family), all read in one tick. Should stay under 2 s.
#include "setup/analytics/AnalyticsOverviewPage.h"

#include "common/db/Globals.h"
#include "platform/quillon/Quillon.h"
#include "setup/configdb/WorkingCopies.h"
#include "tests/support/QtApp.h"
#include "tools/simulator/devicehttp/SetupRecorder.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

namespace db = Module_DB_Access;
using namespace simulator::devicehttp;

void BM_PollSixteenRecorders(benchmark::State& state)
{
    // A Qt application must exist before the page is built.
    dv::test::qtApp();
    // Globals are reset and given their initial values before the loop writes the edit-list
    // entries.
    db::ResetGlobals();
    db::InitialSetValue();
    std::vector<std::unique_ptr<SimulatedDevice>> devices;
    std::vector<std::shared_ptr<SetupRecorderStore>> stores;
    for (int slot = 0; slot < db::kMaxKDT; ++slot) {
        // Even slots take "KDT" and odd slots "KDT856", so the two families alternate.
        const char* type = slot % 2 == 0 ? "KDT" : "KDT856";
        devices.push_back(std::make_unique<SimulatedDevice>(DeviceConfig {}));
        SetupRecorderConfig config;
        config.deviceType = QString::fromLatin1(type);
        // The store returned for each device is kept in stores, so it stays alive until the
        // benchmark returns.
        stores.push_back(installSetupRecorderHandlers(devices.back()->state(), config));
        if (!devices.back()->start()) {
            state.SkipWithError("a simulated recorder did not start");
            return;
        }
        // Each edit-list entry points at its simulated device on loopback, using that device's own
        // HTTP port.
        auto& k = db::KDTEditList()[static_cast<size_t>(slot)];
        k.sKDT_IP = "127.0.0.1";
        k.iKDT_HttpPort = devices.back()->httpPort();
        k.sKDT_UserName = k.sKDT_Password = "admin";
        k.sKDT_DeviceType = type;
        k.iKDT_Maxchannel = 4;
    }
    platform::quillon::Quillon control;
    control.Initialize();
    setup::analytics::AnalyticsPorts ports;
    ports.control = [&control] { return &control; };
    setup::analytics::AnalyticsOverviewPage page(ports, nullptr);
    for (auto _ : state) {
        // The flag is cleared each iteration so every pass opens the overview from the same state.
        ports.status->overviewPolled = false;
        page.OpenIntelligentOverViewFrame();
        page.Timer_GetMDStatus_Timer();
        // After a single timer call, the poll must have stopped and counted every recorder as
        // done.
        if (page.polling() || page.poll().done() != db::kMaxKDT)
            state.SkipWithError("the poll did not end in one tick");
    }
}
// Five fixed iterations, each a full poll of every recorder.
BENCHMARK(BM_PollSixteenRecorders)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
