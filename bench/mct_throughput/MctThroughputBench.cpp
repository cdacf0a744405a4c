// Messages per second between two modules: a sender thread and the receiving module's
// own thread, for payload sizes from none to the longest the system sends (4616 bytes).
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kernel/mct/MessageFramework.h"

using namespace kernel::mct;

static void BM_MctTwoModules(benchmark::State& state)
{
    const auto payloadBytes = static_cast<uint32_t>(state.range(0));
    MCT_InitLibrary();
    MCT_Init();
    const auto sender = static_cast<uint16_t>(MCT_RegisterModule(MCT_CLASS_CONTROL, 0));
    const auto receiver = static_cast<uint16_t>(MCT_RegisterModule(MCT_CLASS_VTC, 0));
    std::atomic<uint64_t> received { 0 };
    std::thread serving([&] {
        std::vector<uint8_t> buf(8192);
        for (;;) {
            uint16_t len = static_cast<uint16_t>(buf.size());
            const uint16_t code = MCT_ReceiveMessage(receiver, nullptr, buf.data(), &len, 0);
            if (code == MCT_QUIT || code == 0)
                return;
            received.fetch_add(1, std::memory_order_relaxed);
        }
    });
    const std::vector<uint8_t> payload(payloadBytes, 0x5A);
    uint64_t sent = 0;
    uint64_t refused = 0;
    for (auto _ : state) {
        // A full queue refuses; the sender tries again, as a module that must not drop.
        while (MCT_SendMessage(sender, VTC_Msg_Data, 0, receiver, 0, 0, payload.data(), payloadBytes) != 0) {
            ++refused;
            std::this_thread::yield();
        }
        ++sent;
    }
    while (MCT_SendMessage(sender, MCT_QUIT, 0, receiver, 0, 0, nullptr, 0) != 0)
        std::this_thread::yield();
    serving.join();
    state.SetItemsProcessed(static_cast<int64_t>(sent));
    state.SetBytesProcessed(static_cast<int64_t>(sent * payloadBytes));
    state.counters["refused_per_msg"] = sent ? static_cast<double>(refused) / static_cast<double>(sent) : 0.0;
    state.counters["received"] = static_cast<double>(received.load());
    MCT_UnregisterModule(receiver);
    MCT_UnregisterModule(sender);
    MCT_Deinit();
    MCT_ShutdownLibrary();
}
BENCHMARK(BM_MctTwoModules)->Arg(0)->Arg(12)->Arg(524)->Arg(4616)->UseRealTime();

// One thread sending to and taking from its own module: the framework's own cost.
static void BM_MctSameThread(benchmark::State& state)
{
    const auto payloadBytes = static_cast<uint32_t>(state.range(0));
    MCT_Init();
    const auto id = static_cast<uint16_t>(MCT_RegisterModule(MCT_CLASS_CONTROL, 0));
    const std::vector<uint8_t> payload(payloadBytes, 0x5A);
    std::vector<uint8_t> buf(8192);
    for (auto _ : state) {
        MCT_SendMessage(id, VTC_Msg_Data, 0, id, 0, 0, payload.data(), payloadBytes);
        uint16_t len = static_cast<uint16_t>(buf.size());
        benchmark::DoNotOptimize(MCT_PeekMessage(id, nullptr, buf.data(), &len));
    }
    state.SetItemsProcessed(state.iterations());
    MCT_UnregisterModule(id);
    MCT_Deinit();
}
BENCHMARK(BM_MctSameThread)->Arg(0)->Arg(12)->Arg(524)->Arg(4616);
