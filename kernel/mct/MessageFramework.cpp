/*
 * Carries messages between registered modules through fixed per-module circular queues, with
 * payload bytes copied into blocks from a shared ParamPool. MCT_SendMessage copies the payload and
 * either puts the record into the destination's queue or, for destination 0, into a ring that a
 * dispatch thread drains. That thread only frees payloads and stops when it takes MCT_QUIT.
 * Receivers take the oldest record, copy the payload out and release its block. MCT_Init must run
 * before MCT_RegisterModule succeeds. Nested MCT_Init/MCT_Deinit calls are counted, so only the
 * outermost pair starts and stops the dispatcher.
 */
#include "kernel/mct/MessageFramework.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <span>

#include "kernel/base/Status.h"
#include "kernel/base/Thread.h"
#include "kernel/mct/ParamPool.h"

namespace kernel::mct {
namespace {

using kernel::base::Semaphore;
using namespace std::chrono_literals;

// The dispatch thread asks for 4 KiB; Thread raises it to its minimum.
constexpr std::size_t kDispatchStackBytes = 4096;
// How long MCT_Deinit waits between attempts to queue the dispatcher's quit.
constexpr auto kQuitRetryInterval = 100ms;

// A queue slot whose code is 0 counts as empty. A send fills the slot at writeIndex, and a take
// clears the slot at readIndex. A nonzero moduleClass marks the id as taken.
struct ModuleEntry {
    std::mutex lock; // "Module_Mutex_<id>"
    Semaphore queueSignal { 0, 1 };
    // Guarded by `lock`:
    bool open = false;
    // Optional extra semaphore set through MCT_SetModuleSignal. Each send to an open entry posts
    // it alongside queueSignal, and registering or unregistering resets it to null.
    Semaphore* signal = nullptr;
    std::thread::id thread;
    uint16_t writeIndex = 0;
    uint16_t readIndex = 0;
    std::array<MCT_MessageRecord, kQueueSlots> queue {};
    // Guarded by the module list lock:
    uint16_t moduleClass = 0;
    uint16_t id = 0;
    uint16_t key = 0;
};

// The framework's records live for the whole process, so a late sender never touches
// freed memory; MCT_Init and MCT_Deinit only start and stop it.
struct Framework {
    std::mutex lifecycle; // serialises MCT_Init and MCT_Deinit
    // Only the first MCT_Init starts the framework, and only the matching last MCT_Deinit stops
    // it.
    uint16_t startCount = 0;
    // Atomic because MCT_RegisterModule and MCT_IsRunning read it without taking the lifecycle
    // lock.
    std::atomic<bool> running { false };

    std::mutex libraryLock;
    int32_t libraryCount = 0;

    ParamPool params;

    std::mutex moduleList; // "MCT_Module_List"
    // Indexed directly by module id, so ids 1..kMaxModuleId need no lookup.
    std::array<ModuleEntry, kMaxModuleId + 1> modules; // entry 0 never used

    std::mutex ringLock; // "MCT_UnProcess_Message"
    // False until MCT_Init and again once a quit is queued. While it is false, every send to
    // destination 0 fails and its payload is released.
    bool ringOpen = false;
    uint16_t ringWrite = 0;
    std::array<MCT_MessageRecord, kDispatchSlots> ring {};
    Semaphore dispatchSignal { 0, 1 };
    kernel::base::Thread dispatcher;
};

// The Framework is constructed in place in static storage and its destructor never runs, so
// process exit cannot tear down mutexes that detached threads still use.
Framework& fw()
{
    // Never destroyed: threads that outlive main() may still call in.
    alignas(Framework) static unsigned char storage[sizeof(Framework)];
    static Framework* instance = ::new (storage) Framework();
    return *instance;
}

void clearSlot(MCT_MessageRecord& r)
{
    r = MCT_MessageRecord {};
}

// readPos starts at 0, and MCT_Init resets ringWrite to 0 before starting this thread, so both
// walk the ring in step.
void dispatchLoop(Framework& f)
{
    uint16_t readPos = 0;
    for (;;) {
        // Leftover posts are drained before checking the slot. Any send that lands after the check
        // posts again, so the wait at the bottom cannot miss it.
        while (f.dispatchSignal.tryWait()) { }
        MCT_MessageRecord taken;
        {
            std::lock_guard lock(f.ringLock);
            MCT_MessageRecord& slot = f.ring[readPos];
            if (slot.code != 0) {
                taken = slot;
                clearSlot(slot);
            }
        }
        if (taken.code == 0) {
            f.dispatchSignal.wait();
            continue;
        }
        // No module receives destination 0: only the quit code means anything here.
        f.params.release(taken.payload);
        readPos = static_cast<uint16_t>((readPos + 1) % kDispatchSlots);
        // The ring closes here as well, so that later sends fail and release their payloads
        // instead of filling a ring that nobody drains.
        if (taken.code == MCT_QUIT) {
            std::lock_guard lock(f.ringLock);
            f.ringOpen = false;
            return;
        }
    }
}

int sendToRing(Framework& f, const MCT_MessageRecord& record)
{
    {
        std::lock_guard lock(f.ringLock);
        MCT_MessageRecord& slot = f.ring[f.ringWrite];
        // The ring is full when the slot at ringWrite still holds an untaken record. That send
        // fails rather than overwriting it.
        if (f.ringOpen && slot.code == 0) {
            slot = record;
            f.ringWrite = static_cast<uint16_t>((f.ringWrite + 1) % kDispatchSlots);
            if (record.code == MCT_QUIT)
                f.ringOpen = false; // nothing may follow the dispatcher's quit
            f.dispatchSignal.post();
            return 0;
        }
    }
    // On failure the record's payload reference is released here, so the caller never has to free
    // it.
    f.params.release(record.payload);
    return kMctFail;
}

// Puts a record into a module's queue; the record's payload reference passes to the
// queue on success and is released on failure.
int putToModule(Framework& f, uint16_t id, MCT_MessageRecord record)
{
    ModuleEntry& m = f.modules[id];
    {
        std::lock_guard lock(m.lock);
        // A send to an unregistered id takes the failure path below, which releases the payload.
        if (m.open) {
            MCT_MessageRecord& slot = m.queue[m.writeIndex];
            const bool room = slot.code == 0;
            if (room) {
                record.destination = id;
                slot = record;
                m.writeIndex = static_cast<uint16_t>((m.writeIndex + 1) % kQueueSlots);
            }
            // A full queue wakes its receiver all the same, so that it drains.
            if (m.signal)
                m.signal->post();
            m.queueSignal.post();
            if (room)
                return 0;
        }
    }
    f.params.release(record.payload);
    return kMctFail;
}

// registered separates an empty open queue ({0, true}) from an invalid or closed id ({0, false}).
// MCT_ReceiveMessage keeps waiting only in the first case.
struct PeekResult {
    uint16_t code = 0;
    bool registered = false;
};

PeekResult peek(Framework& f, uint16_t id, uint16_t* source, void* buffer, uint16_t* length)
{
    if (id == 0 || id > kMaxModuleId)
        return {};
    ModuleEntry& m = f.modules[id];
    MCT_ParamBlock* drop = nullptr;
    uint16_t code = 0;
    {
        std::lock_guard lock(m.lock);
        if (!m.open)
            return {};
        MCT_MessageRecord& slot = m.queue[m.readIndex];
        if (slot.code == 0)
            return { 0, true };
        code = slot.code;
        if (source)
            *source = slot.source;
        // With a null buffer or length, the message is still removed and its payload discarded, so
        // it can serve as a skip.
        if (buffer && length) {
            const uint32_t total = ParamPool::length(slot.payload);
            // Example: with *length 8 and a 52-byte payload, *length becomes 52 and the code is
            // returned while the message stays queued. Callers must therefore check *length before
            // using the buffer.
            if (*length < total) {
                // Too small: leave the message where it is and say how much it needs.
                *length = static_cast<uint16_t>(total);
                return { code, true };
            }
            ParamPool::copyOut(slot.payload, { static_cast<std::byte*>(buffer), total });
            *length = static_cast<uint16_t>(total);
        }
        drop = slot.payload;
        clearSlot(slot);
        m.readIndex = static_cast<uint16_t>((m.readIndex + 1) % kQueueSlots);
    }
    // The block is released after the entry lock is dropped, so the pool is never entered while a
    // module lock is held.
    f.params.release(drop);
    return { code, true };
}

} // namespace

int MCT_InitLibrary()
{
    Framework& f = fw();
    std::lock_guard lock(f.libraryLock);
    if (f.libraryCount < 0)
        return kernel::base::kStatusNotFound;
    // The platform layer (std threads, Asio) needs no global start of its own; the
    // count keeps the calling order of the modules checkable.
    ++f.libraryCount;
    return 0;
}

int MCT_ShutdownLibrary()
{
    Framework& f = fw();
    std::lock_guard lock(f.libraryLock);
    if (f.libraryCount <= 0)
        return kernel::base::kStatusNotFound;
    --f.libraryCount;
    return 0;
}

int MCT_Init()
{
    Framework& f = fw();
    std::lock_guard life(f.lifecycle);
    // Nested calls only bump the count. The framework started by the first call keeps running.
    if (++f.startCount != 1)
        return 0;
    MCT_InitLibrary();
    {
        std::lock_guard lock(f.ringLock);
        for (auto& r : f.ring)
            clearSlot(r);
        f.ringWrite = 0;
        f.ringOpen = true;
    }
    while (f.dispatchSignal.tryWait()) { }
    f.dispatcher.start("MCT_DispatchThread", kDispatchStackBytes, [&f] { dispatchLoop(f); });
    // running turns true only after the ring is open and the dispatcher started, so registration
    // cannot begin earlier.
    f.running = true;
    return 0;
}

int MCT_Deinit()
{
    Framework& f = fw();
    std::lock_guard life(f.lifecycle);
    if (f.startCount == 0)
        return 0;
    if (f.startCount > 1) {
        --f.startCount;
        return 0;
    }
    // Cleared first so that no module can register while the entries are being torn down.
    f.running = false;
    for (int id = 1; id <= kMaxModuleId; ++id)
        MCT_UnregisterModule(static_cast<uint16_t>(id));
    if (f.dispatcher.joinable()) {
        for (;;) {
            // The quit goes to destination 0 without a payload. If the ring is full the send
            // fails, and the retry runs every 100 ms while the dispatcher drains it.
            if (MCT_SendMessage(0, MCT_QUIT, 0, 0, 0, 0, nullptr, 0) == 0)
                break;
            {
                std::lock_guard lock(f.ringLock);
                // A closed ring means a quit is already queued or taken, so the join below will
                // finish.
                if (!f.ringOpen)
                    break; // the dispatcher has already been told to quit
            }
            std::this_thread::sleep_for(kQuitRetryInterval);
        }
        f.dispatcher.join();
    }
    {
        // Frees records that the dispatcher never took, such as those left when no dispatcher
        // thread was running.
        std::lock_guard lock(f.ringLock);
        f.ringOpen = false;
        for (auto& r : f.ring) {
            f.params.release(r.payload);
            clearSlot(r);
        }
    }
    f.startCount = 0;
    MCT_ShutdownLibrary();
    return 0;
}

// Returns the lowest free id, or -1 when the class is 0, the framework is stopped or all ids are
// taken. The list lock is taken before the entry lock here. MCT_UnregisterModule drops the entry
// lock before taking the list lock, so the two never wait on each other in reverse order.
int MCT_RegisterModule(uint16_t moduleClass, uint16_t key, std::thread::id thread)
{
    Framework& f = fw();
    if (moduleClass == 0 || !f.running)
        return -1;
    std::lock_guard list(f.moduleList);
    for (int id = 1; id <= kMaxModuleId; ++id) {
        ModuleEntry& m = f.modules[id];
        if (m.moduleClass != 0)
            continue;
        m.moduleClass = moduleClass;
        m.id = static_cast<uint16_t>(id);
        m.key = key;
        // Clears the wake-up that the previous owner's unregister left behind.
        while (m.queueSignal.tryWait()) { }
        std::lock_guard lock(m.lock);
        m.writeIndex = m.readIndex = 0;
        for (auto& r : m.queue)
            clearSlot(r);
        m.signal = nullptr;
        m.thread = thread;
        m.open = true;
        return id;
    }
    return -1;
}

int MCT_UnregisterModule(uint16_t moduleId)
{
    if (moduleId == 0 || moduleId > kMaxModuleId)
        return kMctFail;
    Framework& f = fw();
    ModuleEntry& m = f.modules[moduleId];
    std::array<MCT_ParamBlock*, kQueueSlots> drop {};
    {
        std::lock_guard lock(m.lock);
        if (!m.open)
            return kMctNotRegistered;
        // Closing first makes concurrent sends and peeks fail at once, before the slots are
        // cleared.
        m.open = false;
        for (int i = 0; i < kQueueSlots; ++i) {
            drop[i] = m.queue[i].payload;
            clearSlot(m.queue[i]);
        }
        m.signal = nullptr;
        m.thread = {};
        // A waiting receiver wakes, finds the entry closed through peek and returns 0.
        m.queueSignal.post(); // a receiver waiting for ever returns 0
    }
    for (auto* p : drop)
        f.params.release(p);
    std::lock_guard list(f.moduleList);
    // The class is cleared last, so the id can be handed out again only after its queue is
    // emptied.
    m.moduleClass = 0;
    return 0;
}

int MCT_SetModuleThread(uint16_t moduleId, std::thread::id thread)
{
    if (moduleId == 0 || moduleId > kMaxModuleId || thread == std::thread::id {})
        return kMctFail;
    ModuleEntry& m = fw().modules[moduleId];
    std::lock_guard lock(m.lock);
    // The thread can be set only once, and not at all if MCT_RegisterModule already received a
    // nonzero thread id.
    if (!m.open || m.thread != std::thread::id {})
        return kMctFail;
    m.thread = thread;
    return 0;
}

int MCT_SetModuleSignal(uint16_t moduleId, Semaphore* signal)
{
    if (moduleId == 0 || moduleId > kMaxModuleId)
        return kMctFail;
    ModuleEntry& m = fw().modules[moduleId];
    std::lock_guard lock(m.lock);
    if (!m.open)
        return kMctFail;
    m.signal = signal;
    return 0;
}

int MCT_SendMessage(uint16_t source, uint16_t code, uint16_t key, uint16_t destination, uint8_t flag5,
    uint8_t flag6, const void* payload, uint32_t length)
{
    Framework& f = fw();
    if (code == 0 || destination > kMaxModuleId)
        return kMctFail;
    // Oversized payloads are refused before any pool block is taken.
    if (payload && length > kMaxPayloadBytes)
        return kMctFail;
    MCT_MessageRecord record;
    // A null payload or a zero length sends the record with no block at all.
    if (payload && length > 0) {
        record.payload = f.params.allocate({ static_cast<const std::byte*>(payload), length });
        if (!record.payload)
            return kMctFail;
    }
    record.code = code;
    record.key = key;
    record.source = source;
    record.destination = destination;
    // flag6 is stored first and flag5 second. Readers of flags must keep this order.
    record.flags[0] = flag6;
    record.flags[1] = flag5;
    if (destination == 0)
        return sendToRing(f, record);
    return putToModule(f, destination, record);
}

// Returns 0 both for an empty queue and for an unregistered id.
uint16_t MCT_PeekMessage(uint16_t moduleId, uint16_t* source, void* buffer, uint16_t* length)
{
    return peek(fw(), moduleId, source, buffer, length).code;
}

uint16_t MCT_ReceiveMessage(
    uint16_t moduleId, uint16_t* source, void* buffer, uint16_t* length, uint16_t timeoutMs)
{
    if (moduleId == 0 || moduleId > kMaxModuleId)
        return 0;
    Framework& f = fw();
    ModuleEntry& m = f.modules[moduleId];
    // The deadline is fixed once, so repeated wake-ups never lengthen the total wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A timeout of 0 means wait without limit, not poll.
    if (timeoutMs == 0) {
        while (m.queueSignal.tryWait()) { // clear a stale wake-up
        }
    }
    for (;;) {
        const PeekResult r = peek(f, moduleId, source, buffer, length);
        if (r.code != 0 || !r.registered)
            return r.code;
        if (timeoutMs == 0) {
            m.queueSignal.wait();
        } else if (!m.queueSignal.waitUntil(deadline)) {
            // One last peek catches a message that arrived just as the deadline passed.
            return peek(f, moduleId, source, buffer, length).code;
        }
    }
}

bool MCT_IsRunning()
{
    return fw().running;
}

std::size_t MCT_FreeParamBlocks(int sizeClass)
{
    return fw().params.freeBlocks(sizeClass);
}

// Counts occupied slots under the entry lock. An invalid id counts as 0.
int MCT_QueuedMessages(uint16_t moduleId)
{
    if (moduleId == 0 || moduleId > kMaxModuleId)
        return 0;
    ModuleEntry& m = fw().modules[moduleId];
    std::lock_guard lock(m.lock);
    int n = 0;
    for (const auto& r : m.queue)
        n += r.code != 0;
    return n;
}

} // namespace kernel::mct
