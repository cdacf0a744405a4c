/*
 * Starts, stops and fronts a reference-counted remote controller client. The first RCTL_Init
 * brings up the message framework, registers a control module, starts the media pool and the
 * transfer-channel module, builds the connection table and engine, and starts a thread that
 * alternates engine passes with messages for its module; later calls only count. Every public
 * operation takes g_startLock and acts on the table only while a client exists. The last
 * RCTL_Shutdown releases links, waits briefly for them, then tears everything down in reverse
 * order.
 */
#include "kernel/rctl/RctlClient.h"

#include "kernel/base/Thread.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/media/MediaPoolManager.h"
#include "kernel/rctl/RctlEngine.h"
#include "kernel/support/KernelLog.h"
#include "kernel/vtc/VtcModule.h"

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace kernel::rctl {

using namespace kernel::mct;
using kernel::support::KLOG_DEBUG;
using kernel::support::KLOG_ERROR;
using kernel::support::KLOG_INFO;

namespace {

constexpr std::size_t kMainThreadStack = 49152;
constexpr std::size_t kMessageBuffer = 1024;
constexpr auto kShutdownWait = std::chrono::milliseconds(2000);

// The client's global record: what the first start builds and the last stop releases.
struct Client {
    // The engine holds a reference to this table; engine is declared after table, so it is
    // destroyed first.
    std::unique_ptr<RctlConnTable> table;
    std::unique_ptr<RctlEngine> engine;
    kernel::base::Thread thread;
    uint16_t selfModule = 0;
    uint16_t vtcModule = 0;
    // These flags and a nonzero selfModule record how far start-up got, so teardown undoes only
    // that on a partly built client.
    bool mpmStarted = false;
    bool vtcStarted = false;
};

// Start and stop are serialised by this lock; the operations take it too, so they never
// see a client that is being torn down.
std::mutex g_startLock;
// Successful starts not yet matched by a stop; g_client exists exactly while this is above zero.
int g_refs = 0;
std::unique_ptr<Client> g_client;
// Copied into the engine only on a first start, so configuring while started affects the next
// first start.
RctlClock g_clock; // for the next first start

void mainThread(Client& cl)
{
    KLOG(0, KLOG_INFO)("remote controller main thread start");
    std::array<uint8_t, kMessageBuffer> buf {};
    for (;;) {
        const bool acted = cl.engine->pass();
        uint16_t source = 0;
        // len goes in as the buffer size and comes back as the message's length, which can exceed
        // the buffer.
        uint16_t len = uint16_t(buf.size());
        const uint16_t code = MCT_PeekMessage(cl.selfModule, &source, buf.data(), &len);
        if (code != 0 && len > buf.size()) {
            // Longer than any message the client takes: consume and drop it.
            MCT_PeekMessage(cl.selfModule, nullptr, nullptr, nullptr);
            KLOG(0, KLOG_ERROR)("RCTL_ERR message 0x%x of %u bytes dropped", code, unsigned(len));
            continue;
        }
        // MCT_QUIT comes from teardown; breaking here lets its join return.
        if (code == MCT_QUIT)
            break;
        if (code != 0) {
            cl.engine->handle(code, source, std::span<const uint8_t>(buf.data(), len));
            continue;
        }
        // The 10 ms sleep happens only when the engine did nothing and no message came, so a busy
        // client loops without pause.
        if (!acted)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void teardown(Client& cl)
{
    // The thread is stopped first, through its own module's queue, so nothing touches the engine
    // or modules while they are released.
    if (cl.thread.joinable()) {
        MCT_SendMessage(cl.selfModule, MCT_QUIT, 0, cl.selfModule, 0, 0, nullptr, 0);
        cl.thread.join();
    }
    if (cl.vtcStarted)
        kernel::vtc::VTC_Deinit();
    if (cl.selfModule != 0)
        MCT_UnregisterModule(cl.selfModule);
    if (cl.mpmStarted)
        kernel::media::MPM_Deinit();
    // These run on every teardown because RCTL_Init makes the matching calls before any step that
    // can fail.
    MCT_Deinit();
    MCT_ShutdownLibrary();
}

// Runs `f` on the started client's table, or answers -1.
template <class F> int32_t withTable(F&& f)
{
    // The lock is held across the whole call, so operations run one at a time and a shutdown waits
    // for any in progress.
    std::lock_guard g(g_startLock);
    if (!g_client)
        return -1;
    return f(*g_client->table);
}

} // namespace

int32_t RCTL_Init(uint16_t a, uint16_t up, uint16_t c)
{
    std::lock_guard g(g_startLock);
    // Nested starts only count; their arguments are ignored.
    if (g_refs > 0) {
        ++g_refs;
        return 0;
    }
    MCT_InitLibrary();
    KLOG(0, KLOG_DEBUG)("RCTL_Init starting...");
    auto cl = std::make_unique<Client>();
    // Computed in uint16_t arithmetic, so it wraps: a = 40000 and c = 30000 give 70000 - 65536 =
    // 4464.
    const uint16_t down = uint16_t(a + c);
    cl->table = std::make_unique<RctlConnTable>(a, up, c);
    MCT_Init();
    const int self = MCT_RegisterModule(MCT_CLASS_CONTROL, 0);
    bool ok = self > 0;
    if (ok) {
        cl->selfModule = uint16_t(self);
        ok = kernel::media::MPM_Init(2048, 10240, 1024) == 0;
        cl->mpmStarted = ok;
    }
    if (ok) {
        kernel::vtc::VTCClientConfig cfg;
        cfg.ju16UpConnNum = up;
        cfg.ju16DownConnNum = down;
        uint16_t vtcId = 0;
        ok = kernel::vtc::VTC_Initial(&cfg, nullptr, &vtcId) == 0;
        cl->vtcStarted = ok;
        // VTC_Initial may leave the id at 0; the id is then asked for separately and must be
        // nonzero.
        if (ok && vtcId == 0)
            ok = kernel::vtc::VTC_GetModuleID(&vtcId) == 0 && vtcId != 0;
        if (!ok)
            KLOG(0, KLOG_ERROR)("VTC_Initial Fail ju16UpConnNum=%d ju16DownConnNum=%d", up, down);
        cl->vtcModule = vtcId;
    }
    if (ok) {
        RctlEngineConfig ec;
        ec.selfModule = cl->selfModule;
        ec.vtcModule = cl->vtcModule;
        ec.clock = g_clock;
        cl->engine = std::make_unique<RctlEngine>(*cl->table, ec);
        // The thread gets a raw pointer; the Client is on the heap, so moving the unique_ptr into
        // g_client below keeps that pointer valid.
        Client* raw = cl.get();
        ok = cl->thread.start("RCTL_Main", kMainThreadStack, [raw] { mainThread(*raw); });
    }
    if (!ok) {
        // teardown stops whatever started; g_refs stays 0 and the partial client is freed on
        // return.
        teardown(*cl);
        return -1;
    }
    g_client = std::move(cl);
    g_refs = 1;
    KLOG(0, KLOG_INFO)("RCTL_Init success");
    return 0;
}

void RCTL_Configure(RctlClock clock)
{
    std::lock_guard g(g_startLock);
    g_clock = std::move(clock);
}

int32_t RCTL_Shutdown()
{
    std::lock_guard g(g_startLock);
    // -1 for a stop with no start outstanding.
    if (g_refs == 0)
        return -1;
    if (--g_refs > 0)
        return 0;
    Client& cl = *g_client;
    KLOG(0, KLOG_INFO)("RCTL_Shutdown stopping...");
    cl.engine->releaseAll();
    // The main thread keeps running during this wait, so the engine can finish releasing links;
    // after kShutdownWait, teardown goes ahead even with links still busy.
    const auto deadline = std::chrono::steady_clock::now() + kShutdownWait;
    while (cl.engine->busyLinks() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    teardown(cl);
    g_client.reset();
    KLOG(0, KLOG_INFO)("RCTL_Shutdown success");
    return 0;
}

int32_t RCTL_ConnectHost(std::string_view ip, uint16_t port, std::string_view user, std::string_view pwd,
    uint8_t clAck, uint8_t dataAck, uint8_t transferOption)
{
    return withTable([&](RctlConnTable& t) {
        return t.RCTL_ConnectHost(ip, port, user, pwd, clAck, dataAck, transferOption);
    });
}

int32_t RCTL_ConnectHost_AudioPost(std::string_view ip, uint16_t port, std::string_view user,
    std::string_view pwd, uint8_t clAck, uint8_t dataAck)
{
    return withTable(
        [&](RctlConnTable& t) { return t.RCTL_ConnectHost_AudioPost(ip, port, user, pwd, clAck, dataAck); });
}

int32_t RCTL_ConnectHost_Event(std::string_view ip, uint16_t port, std::string_view user,
    std::string_view pwd, uint8_t clAck, uint8_t dataAck, uint16_t destModule)
{
    return withTable([&](RctlConnTable& t) {
        return t.RCTL_ConnectHost_Event(ip, port, user, pwd, clAck, dataAck, destModule);
    });
}

int32_t RCTL_DisConnectHost(int32_t rctlID)
{
    return withTable([&](RctlConnTable& t) { return t.RCTL_DisConnectHost(rctlID); });
}

int32_t RCTL_Live_Start(int32_t rctlID, uint16_t camera, int32_t cacheId)
{
    return withTable([&](RctlConnTable& t) { return t.RCTL_Live_Start(rctlID, camera, cacheId); });
}

int32_t RCTL_Playback_Start(int32_t rctlID, uint16_t camera, uint32_t uid, int32_t cacheId)
{
    return withTable([&](RctlConnTable& t) { return t.RCTL_Playback_Start(rctlID, camera, uid, cacheId); });
}

int32_t RCTL_AudioPost_Start(int32_t rctlID, uint16_t camera, int32_t cacheId, uint32_t audioFormat)
{
    return withTable(
        [&](RctlConnTable& t) { return t.RCTL_AudioPost_Start(rctlID, camera, cacheId, audioFormat); });
}

int32_t RCTL_Start_MultiStream(const RCTL_MultiStreamRequest& r)
{
    // The multi-stream starts are given the current rctl_SteadyMs() value as their time.
    return withTable([&](RctlConnTable& t) { return t.RCTL_Start_MultiStream(r, rctl_SteadyMs()); });
}

int32_t RCTL_Start_MultiStream_AudioPost(const RCTL_MultiStreamRequest& r, uint32_t audioFormat)
{
    return withTable([&](RctlConnTable& t) {
        return t.RCTL_Start_MultiStream_AudioPost(r, audioFormat, rctl_SteadyMs());
    });
}

int32_t RCTL_Play_Stop(int32_t rctlID)
{
    return withTable([&](RctlConnTable& t) { return t.RCTL_Play_Stop(rctlID); });
}

int32_t RCTL_SetDestModuleID(int32_t rctlID, uint16_t destModule, uint32_t userData)
{
    return withTable([&](RctlConnTable& t) { return t.RCTL_SetDestModuleID(rctlID, destModule, userData); });
}

int32_t RCTL_GetStatus(int32_t rctlID)
{
    return withTable([&](RctlConnTable& t) { return t.RCTL_GetStatus(rctlID); });
}

int32_t RCTL_GetFreeConnCount()
{
    std::lock_guard g(g_startLock);
    // Answers 0, not -1, when no client is started; RCTL_GetModuleID likewise answers 0.
    return g_client ? g_client->table->RCTL_GetFreeConnCount() : 0;
}

uint16_t RCTL_GetModuleID()
{
    std::lock_guard g(g_startLock);
    return g_client ? g_client->selfModule : 0;
}

} // namespace kernel::rctl
