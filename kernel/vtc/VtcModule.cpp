// The module: start and release by reference count, the contexts, and the message
// thread "VTCMessage" that runs every request handler.
#include "kernel/vtc/VtcModule.h"

#include "kernel/base/Semaphore.h"
#include "kernel/base/Thread.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/memchan/MemChannel.h"
#include "kernel/net/HostResolver.h"
#include "kernel/support/KernelLog.h"
#include "kernel/vtc/VtcClient.h"
#include "kernel/vtc/VtcInternal.h"
#include "kernel/vtc/VtcServer.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

namespace kernel::vtc {

using namespace kernel::mct;
namespace mem = kernel::memchan;

namespace {

constexpr std::size_t kMessageThreadStack = 40960;
constexpr std::size_t kMessageBufferBytes = 1024;
constexpr auto kIdleWait = std::chrono::milliseconds(10);

// The module record: one per process, from the first VTC_Initial to the last VTC_Deinit.
struct Module {
    // Counts VTC_Initial calls not yet matched by VTC_Deinit; the record is torn down when it
    // drops to 0.
    uint16_t refs = 0;
    uint16_t id = 0;
    VTCSettings settings;
    std::unique_ptr<VTCComm> clientContext;
    std::unique_ptr<VTCComm> serverContext;
    std::unique_ptr<ClientRole> client;
    std::unique_ptr<ServerRole> server;
    bool memchanStarted = false;
    // Registered with the framework as the module's signal; the message loop waits on it for at
    // most 10 ms when nothing is queued.
    kernel::base::Semaphore signal { 0, 1 };
    kernel::base::Thread thread;
    // 1 running, 2 stop requested by teardown, 0 once the message loop has ended.
    std::atomic<int> runFlag { 0 };
};

std::mutex g_startLock; // VTC_Initial / VTC_Deinit / VTC_Configure
VTCSettings g_nextSettings;
std::unique_ptr<Module> g_module;
// Set as soon as the module id is registered, before g_module owns the record, so settings() and
// notify() work while the roles start.
std::atomic<Module*> g_running { nullptr };

// Copies a payload into a zeroed record, so a short payload leaves the tail zero: a 2-byte
// VTCSessionRecord payload gives spare = 0.
template <class T> bool take(const uint8_t* buf, uint16_t len, T& out)
{
    if (len > sizeof(T))
        return false; // longer than the record: dropped without an answer
    std::memset(&out, 0, sizeof(T));
    std::memcpy(&out, buf, len);
    return true;
}

// Routes one message by code. A message for a role that was not created, or whose payload is
// longer than its record, is dropped without a notice.
void dispatch(Module& m, uint16_t code, uint16_t from, const uint8_t* buf, uint16_t len)
{
    ClientRole* c = m.client.get();
    ServerRole* s = m.server.get();
    switch (code) {
    case VTC_Msg_Connect:
        if (VTCConnectRecord r; c && take(buf, len, r))
            c->connect(r, from);
        return;
    case VTC_Msg_Disconnect:
        if (VTCSessionRecord r; c && take(buf, len, r))
            c->disconnect(r.session, from);
        return;
    case VTC_Msg_Request:
    case VTC_Msg_Request51:
        // Both request codes share one record; the code picks the command constant passed on.
        if (VTCRequestRecord r; c && take(buf, len, r))
            c->sendRequest(r, code == VTC_Msg_Request ? kCmdRequest : kCmdRequest51, from);
        return;
    case VTC_Msg_OpenChannel:
        if (VTCOpenChannelRecord r; c && take(buf, len, r))
            c->openChannel(r, from);
        return;
    case VTC_Msg_StartChannel:
    case VTC_Msg_StopChannel:
    case VTC_Msg_CloseChannel:
        if (VTCChannelHandleRecord r; c && take(buf, len, r)) {
            if (code == VTC_Msg_StartChannel)
                c->startChannel(r.channelHandle, from);
            else if (code == VTC_Msg_StopChannel)
                c->stopChannel(r.channelHandle, from);
            else
                c->closeChannel(r.channelHandle, from);
        }
        return;
    case VTC_Msg_SetOption:
        if (VTCSetOptionRecord r; c && take(buf, len, r))
            c->setOption(r.session, r.value, from);
        return;
    case VTC_Msg_BufferAnswer:
        if (VTCBufferAnswerRecord r; c && take(buf, len, r))
            c->answerBuffer(r, from);
        return;
    case VTC_Msg_ServerResponse:
    case VTC_Msg_ServerResponse2:
        if (VTCServerResponseRecord r; s && take(buf, len, r))
            s->response(r);
        return;
    case VTC_Msg_ServerData:
        if (VTCServerDataRecord r; s && take(buf, len, r))
            s->data(r, from);
        return;
    case VTC_Msg_ServerOpenChannel:
        if (VTCServerOpenChannelRecord r; s && take(buf, len, r))
            s->openChannel(r, from);
        return;
    case VTC_Msg_ServerCloseChannel:
        if (VTCServerCloseChannelRecord r; s && take(buf, len, r))
            s->closeChannel(r, from);
        return;
    case VTC_Msg_ServerAnnounce:
        if (VTCServerAnnounceRecord r; s && take(buf, len, r))
            s->announce(r, from);
        return;
    default:
        // Media-pool notices name a memory channel; the memory channels check the handle.
        if (code >= MPM_MSG_FREE_AUDIO_FRAME && code <= MPM_MSG_VIDEO_FRAME_READY && len == 4) {
            // The 4-byte payload is copied into an integer in machine byte order rather than read
            // through a cast pointer.
            uint32_t handle = 0;
            std::memcpy(&handle, buf, 4);
            mem::VTCMem_OnPoolNotice(code, handle);
        }
        return;
    }
}

// Runs on the VTCMessage thread until teardown sets the flag to 2. Each round first lets the
// server role reap contexts, then handles at most one message.
void messageLoop(Module& m)
{
    alignas(8) uint8_t buf[kMessageBufferBytes];
    while (m.runFlag.load() == 1) {
        if (m.server)
            m.server->reapContexts();
        uint16_t from = 0;
        uint16_t len = sizeof buf;
        // len goes in as the buffer size. A code of 0 is treated as no message, and a returned len
        // above 1024 as a message too long to take.
        const uint16_t code = MCT_PeekMessage(m.id, &from, buf, &len);
        if (code == 0) {
            m.signal.waitFor(kIdleWait);
            continue;
        }
        if (len > sizeof buf) {
            MCT_PeekMessage(m.id, nullptr, nullptr, nullptr); // too long for any record: drop it
            continue;
        }
        dispatch(m, code, from, buf, len);
    }
    m.runFlag = 0;
}

// Undoes VTC_Initial on a fully or partly built record; each step checks what exists. The message
// thread ends first so no handler runs during the rest, and both poll threads are asked to stop
// before either is joined.
void teardown(Module& m)
{
    if (m.thread.joinable()) {
        // Setting 2 only while the thread exists; the loop sees it within one idle wait or after
        // its current message.
        m.runFlag = 2;
        m.thread.join();
    }
    if (m.clientContext)
        m.clientContext->requestStop();
    if (m.serverContext)
        m.serverContext->requestStop();
    if (m.clientContext)
        m.clientContext->join();
    if (m.serverContext)
        m.serverContext->join();
    if (m.server)
        m.server->stopContexts();
    // The roles were constructed with references to the contexts, so they are destroyed before the
    // contexts.
    m.client.reset();
    m.server.reset();
    if (m.memchanStarted)
        mem::VTCMem_Deinit();
    m.clientContext.reset();
    m.serverContext.reset();
    if (m.id != 0) {
        MCT_SetModuleSignal(m.id, nullptr);
        MCT_UnregisterModule(m.id);
    }
    // Runs whether or not registration succeeded, matching the unconditional init calls in
    // VTC_Initial.
    kernel::net::DNS_Deinit();
    MCT_Deinit();
    MCT_ShutdownLibrary();
}

} // namespace

namespace detail {

const VTCSettings& settings()
{
    // Requires a running module: g_running is null before VTC_Initial registers and after
    // teardown.
    return g_running.load()->settings;
}

uint16_t moduleId()
{
    Module* m = g_running.load();
    // 0 when no module runs, so a notice then goes out with source 0.
    return m ? m->id : 0;
}

bool notify(uint16_t destination, uint16_t code, const void* payload, std::size_t length)
{
    // Only the low byte of the framework's result is checked; any nonzero value there counts as
    // failure.
    return (MCT_SendMessage(moduleId(), code, 0, destination, 0, 0, payload, uint32_t(length)) & 0xFF) == 0;
}

} // namespace detail

void VTC_Configure(const VTCSettings& settings)
{
    std::lock_guard lock(g_startLock);
    // A running module is unaffected; only the VTC_Initial that creates the module copies these
    // settings.
    g_nextSettings = settings;
}

int VTC_Initial(const VTCClientConfig* client, const VTCServerConfig* server, uint16_t* outModuleId)
{
    std::lock_guard lock(g_startLock);
    // Later calls only add a reference; their configs are ignored and *outModuleId is left
    // unwritten.
    if (g_module) {
        ++g_module->refs;
        return 0;
    }
    auto m = std::make_unique<Module>();
    m->refs = 1;
    m->settings = g_nextSettings;
    MCT_InitLibrary();
    MCT_Init();
    kernel::net::DNS_Init();
    const int id = MCT_RegisterModule(MCT_CLASS_VTC, 0);
    if (id <= 0) {
        teardown(*m);
        return -1;
    }
    m->id = uint16_t(id);
    MCT_SetModuleSignal(m->id, &m->signal);
    g_running = m.get(); // settings and notices are reachable from here on

    uint32_t down = 0, up = 0;
    bool ok = true;
    // One client context serves up and down sessions together: 2 up and 3 down give n = 5 and
    // heaps of 12 entries.
    if (client && client->ju16UpConnNum + client->ju16DownConnNum > 0) {
        const uint16_t n = uint16_t(client->ju16UpConnNum + client->ju16DownConnNum);
        m->clientContext = std::make_unique<VTCComm>(n);
        ok = m->clientContext->start();
        if (ok)
            m->client = std::make_unique<ClientRole>(*m->clientContext, n);
        down += client->ju16DownConnNum;
        up += client->ju16UpConnNum;
    }
    const bool serverUsable = server && server->userModule != 0
        && (server->port != 0 || m->settings.anyServerPort)
        && server->downConnections + server->upConnections > 0;
    if (ok && serverUsable) {
        const uint16_t n = uint16_t(server->downConnections + server->upConnections);
        // The server context is sized for one connection; the session count n goes to the role
        // instead.
        m->serverContext = std::make_unique<VTCComm>(1);
        ok = m->serverContext->start();
        if (ok) {
            m->server = std::make_unique<ServerRole>(
                *m->serverContext, n, server->connectionsPerPeer, server->userModule);
            ok = m->server->listen(server->port);
        }
        // The server's sessions receive what up clients send, and send to down clients.
        down += server->upConnections;
        up += server->downConnections;
    }
    if (ok) {
        // The memory channels get at least one receiving slot. Client 1 up, 2 down plus server 3
        // up, 0 down gives down = 5, up = 1.
        ok = mem::VTCMem_Init(std::max<uint32_t>(down, 1), up, 1, m->id) == 0;
        // Recorded so teardown deinitialises the memory channels only when they started.
        m->memchanStarted = ok;
    }
    if (ok) {
        m->runFlag = 1;
        // The lambda captures the raw record, which stays in place when g_module later takes over
        // the unique_ptr.
        ok = m->thread.start("VTCMessage", kMessageThreadStack, [mp = m.get()] { messageLoop(*mp); });
    }
    // Any failure tears down everything started so far, leaves no module, and returns -1.
    if (!ok) {
        teardown(*m);
        g_running = nullptr;
        return -1;
    }
    if (outModuleId)
        *outModuleId = m->id;
    g_module = std::move(m);
    return 0;
}

int VTC_GetModuleID(uint16_t* outModuleId)
{
    std::lock_guard lock(g_startLock);
    if (outModuleId)
        *outModuleId = g_module ? g_module->id : 0;
    return 0;
}

int VTC_Deinit()
{
    std::lock_guard lock(g_startLock);
    if (!g_module)
        return -1;
    // Only the call that takes the count to 0 tears down.
    if (--g_module->refs > 0)
        return 0;
    teardown(*g_module);
    // Cleared only after teardown has joined every thread, so handlers still running during
    // teardown can reach the settings.
    g_running = nullptr;
    g_module.reset();
    return 0;
}

uint16_t VTC_ServerPort()
{
    std::lock_guard lock(g_startLock);
    return g_module && g_module->server ? g_module->server->port() : 0;
}

kernel::base::Status VTC_ServerSendMedia(uint16_t channelId, std::span<const uint8_t> message)
{
    // Takes no start lock; gives kStatusNotFound when there is no module or it has no server role.
    Module* m = g_running.load();
    if (!m || !m->server)
        return kernel::base::kStatusNotFound;
    return m->server->sendMedia(channelId, message);
}

} // namespace kernel::vtc
