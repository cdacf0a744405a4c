// Saving every recorder slot of a full system: 16 recorders of the XML family with 64
// channels each, 1024 rows of 107 columns, each slot in its own transaction. Should stay
// well under a second.
#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/db/Module_DB_Access.h"
#include "setup/configdb/KDTWriter.h"
#include "tests/support/BenchDatabases.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Module_DB_Access;

void fillFullSystem()
{
    // Each slot gets a full recorder: number k + 1, kMaxChannel channels and the same device type.
    for (int k = 0; k < kMaxKDT; ++k) {
        auto& kdt = KDTList()[k];
        kdt.iKDT_Num = static_cast<int16_t>(k + 1);
        kdt.iKDT_Maxchannel = kMaxChannel;
        kdt.sKDT_IP = "10.0.0." + std::to_string(k + 1);
        kdt.sKDT_DeviceType = "OrlaqPro";
        kdt.sKDT_Name = "Recorder " + std::to_string(k + 1);
        for (int c = 0; c < kMaxChannel; ++c) {
            kdt.iSub_Channel[c] = static_cast<int16_t>(c + 1);
            // Camera IPs use the zero-based slot and the one-based channel: slot 0, channel 0
            // gives 10.1.0.1.
            kdt.sSub_CH_IP[c] = "10.1." + std::to_string(k) + "." + std::to_string(c + 1);
            kdt.sSub_CH_Name[c] = "Camera " + std::to_string(c + 1);
            kdt.sCH_ResolutionList[c] = "1920x1080,1280x720,640x480";
            // The stream record at the same slot and channel holds three resolutions, plus upper
            // FPS and BPS lists for stream 0.
            auto& streams = KDTProList()[k].CH_Pro_Streams[c];
            streams.sCH_Pro_Resolution = { "1920x1080", "1280x720", "640x480" };
            streams.FPSRange[0].iUpper = { 5, 10, 15, 20, 25, 30 };
            streams.BPSRange[0].iUpper = { 512, 1024, 2048, 4096 };
        }
    }
}

void BM_SaveSixteenFullRecorders(benchmark::State& state)
{
    dv::test::BenchDatabases folder;
    // The login name is set before InitialDB opens the databases.
    common::app::setLoginUserName("admin");
    if (InitialDB() != 1) {
        state.SkipWithError("cannot open the databases");
        return;
    }
    // The globals are filled after the databases open, then saved unchanged on each iteration.
    fillFullSystem();
    for (auto _ : state) {
        // Every slot is saved on every iteration. A failed slot marks the run, but the remaining
        // slots are still saved.
        for (int k = 0; k < kMaxKDT; ++k)
            if (!SaveMyKDT(k))
                state.SkipWithError("a slot failed");
    }
    // Rows in KDT after all iterations, counted once outside the loop.
    state.counters["rows"]
        = static_cast<double>(DBConnection()->scalar("SELECT COUNT(*) FROM KDT").toInt64());
}
BENCHMARK(BM_SaveSixteenFullRecorders)->Unit(benchmark::kMillisecond);

} // namespace
