/*
 * Runs a process-wide layer of memory-pool streams. Each stream owns a fixed array of equal-size
 * slots; one writer endpoint fills slots and publishes them onto a queue, and reader endpoints
 * take them in queue order and give them back. A slot moves between the stream's lists by state:
 * free (0), held by the writer (1), queued (2), or dropped (3), meaning pulled off the queue while
 * a reader still holds it. Each reader keeps a `next` pointer into the queue and a `current` held
 * slot. Per-stream behaviour goes through an MpStreamHooks object, and waits end in notices sent
 * through the sink given to MP_SetNotifySink. MP_Init must succeed before any other call, and the
 * tables are released only when MP_Deinit has been called once for each successful MP_Init.
 */
#include "kernel/media/MpStream.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <new>

namespace kernel::media {
namespace {

using StreamList = kernel::base::IntrusiveList<MpStream>;

// Every call shares this process-wide state. refMutex guards start and stop, each stream's own
// mutex guards its lists and slots, and in the shown calls nodeMutex is taken while a stream's
// mutex is already held.
struct Layer {
    std::mutex refMutex;
    std::atomic<int> refCount { 0 }; // 0 not started, -1 shutting down, else the start count
    std::mutex streamListMutex; // free and used stream lists
    std::mutex endpointMutex; // free endpoints, attach and detach
    std::mutex nodeMutex; // notification nodes and waiting lists
    // Declared so that lists go before the records on them: a list unlinks its records
    // when destroyed, and a stream's lists hold endpoints, their nodes and slots.
    std::unique_ptr<MpEndpoint[]> endpoints;
    // Holds one slot array and one byte buffer per stream, indexed by stream id minus 1.
    // MP_CreateStream allocates them and MP_DestroyStream frees them; a table that is still
    // present makes MP_CreateStream refuse that id.
    std::unique_ptr<std::unique_ptr<MpFrameSlot[]>[]> slotTables;
    std::unique_ptr<std::unique_ptr<uint8_t[]>[]> slotBuffers;
    std::unique_ptr<MpStream[]> streams;
    StreamList freeStreams;
    StreamList usedStreams;
    MpEndpointList freeEndpoints;
    std::mutex sinkMutex;
    MpNotifySink sink;
    // These are the default hooks. Every stream gets them on init, create and destroy, and
    // setHooks(nullptr) restores them.
    MpStreamHooks plain;
};

// The layer is a function-local static, built on first use and kept until process exit; MP_Deinit
// only frees its tables.
Layer& layer()
{
    static Layer l;
    return l;
}

// Gives seconds since the epoch, truncated to 32 bits, plus the millisecond remainder. For
// example, 1234.567 s gives sec 1234 and ms 567; the result is used as a slot's publish time.
void nowOfDay(uint32_t& sec, uint32_t& ms)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    sec = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
    ms = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
}

bool isOneOrTwo(uint8_t v)
{
    return v == 1 || v == 2;
}

// A free slot handed to the writer.
void giveToWriter(MpStream& s, MpEndpoint& w, MpFrameSlot& slot, void*& data, uint32_t size)
{
    // Clearing first drops counts and a publish time left from earlier use. The data pointer is
    // kept, so a slot stays bound to the same region of the stream's buffer.
    mp_internal::clearSlot(slot);
    slot.state = 1;
    s.writerSlots.pushBack(slot);
    // The hook decides what the writer receives as data. The plain hook hands out the slot's own
    // buffer and records the requested size.
    s.hooks->fillSlot(s, slot, data, size);
    ++w.heldFrames;
    // The writer may hold several slots at once, counted in heldFrames; current is only the most
    // recent one.
    w.current = &slot;
}

// The checks a reclaim makes on one queued slot: an Oriented-1 reader that still needs it
// stops the reclaim; Oriented-2 readers are marked to be moved. False when stopped.
bool markReadersOf(MpStream& s, MpEndpoint& w, MpFrameSlot* slot, bool holdersToo)
{
    // A reader whose next is this slot would skip it if the slot were reclaimed. With holdersToo,
    // readers that hold the slot count as well.
    for (MpEndpoint* r = s.readers.front(); r; r = s.readers.nextOf(*r)) {
        if (r->next == slot || (holdersToo && r->current == slot)) {
            if (r->oriented == 1) {
                for (MpEndpoint* q = s.readers.front(); q; q = s.readers.nextOf(*q))
                    q->moved = 0;
                s.hooks->registerWriterWait(s, w, MpWaitFor::Slot);
                return false;
            }
            // The mark tells dropOnReclaim to point this reader past the reclaimed slot.
            r->moved = 1;
        }
    }
    return true;
}

// Gives the writer a queued slot when no slot is free. It returns kMpReclaimed on success, and
// kMpNothingNow when an Oriented-1 reader or writer blocks the reclaim or every queued slot is
// held.
int32_t reclaim(MpStream& s, MpEndpoint& w, void*& data, uint32_t size)
{
    // With no readers nothing reads the queue, so the oldest frame is taken unless the writer
    // itself is Oriented-1.
    if (s.readers.empty()) {
        if (w.oriented == 1) {
            s.hooks->registerWriterWait(s, w, MpWaitFor::Slot);
            return kMpNothingNow;
        }
        MpFrameSlot* oldest = s.queue.popFront();
        s.hooks->freeFrame(s, nullptr, *oldest);
        ++s.reclaimedFrames;
        giveToWriter(s, w, *oldest, data, size);
        s.hooks->wakeWriters(s);
        return kMpReclaimed;
    }
    MpFrameSlot* oldest = s.queue.front();
    if (!markReadersOf(s, w, oldest, true))
        return kMpNothingNow;
    // The candidate is the first queued slot no reader holds, so every slot before it is held. For
    // example, with queue A(held) B(held) C D, C goes to the writer, A and B become dropped, and
    // readers that held or awaited A, B or C jump to D.
    for (MpFrameSlot* slot = oldest; slot; slot = s.queue.nextOf(*slot)) {
        if (slot->readerCount > 0) {
            if (!markReadersOf(s, w, slot, true))
                return kMpNothingNow;
            continue;
        }
        if (!markReadersOf(s, w, slot, false))
            return kMpNothingNow;
        // This must run before the erase, because it walks the queue from oldest to the candidate
        // and reads the candidate's successor.
        s.hooks->dropOnReclaim(s, *oldest, *slot);
        s.queue.erase(*slot);
        s.hooks->freeFrame(s, nullptr, *slot);
        ++s.reclaimedFrames;
        giveToWriter(s, w, *slot, data, size);
        s.hooks->wakeWriters(s);
        return kMpReclaimed;
    }
    // Every queued slot is held by some reader, so nothing can be taken; the marks are cleared so
    // that no reader moves.
    for (MpEndpoint* q = s.readers.front(); q; q = s.readers.nextOf(*q))
        q->moved = 0;
    return kMpNothingNow;
}

// Empties a stream's queue. It returns -1 only when the stream has neither readers nor writers and
// the free list is short of slotCount; otherwise it returns 0.
int32_t flush(MpStream& s)
{
    if (s.readers.empty()) {
        // With no readers no slot can be held, so every queued slot goes straight back to the free
        // list.
        while (MpFrameSlot* slot = s.queue.front())
            mp_internal::freeQueuedSlot(s, *slot);
        if (s.writers.empty())
            return s.freeSlots.size() == s.slotCount ? 0 : -1;
        s.hooks->wakeWriters(s);
        return 0;
    }
    while (MpFrameSlot* slot = s.queue.front()) {
        if (slot->readerCount > 0) {
            // A held slot cannot be freed yet. State 3 tells readerGiveBack to free it when its
            // last holder returns it.
            s.queue.erase(*slot);
            slot->state = 3;
            s.dropped.pushBack(*slot);
        } else {
            mp_internal::freeQueuedSlot(s, *slot);
        }
    }
    for (MpEndpoint* r = s.readers.front(); r; r = s.readers.nextOf(*r)) {
        // Readers lose their place in the queue, and handOff gives each of them the next published
        // slot because it fills only an empty next.
        r->next = nullptr;
        r->keyWait = 1;
    }
    s.hooks->wakeWriters(s);
    return 0;
}

// Searches the writer's held slots linearly by data pointer; null data matches none.
MpFrameSlot* writerSlotOf(MpStream& s, void* data)
{
    if (!data)
        return nullptr;
    for (MpFrameSlot* slot = s.writerSlots.front(); slot; slot = s.writerSlots.nextOf(*slot))
        if (slot->data == data)
            return slot;
    return nullptr;
}

// Returns 0 while other readers still hold the slot or an Oriented-1 reader still needs it. It
// returns kMpStillQueued when an Oriented-2 reader still needs it, and kMpFreed when the slot went
// back to the free list.
int32_t readerGiveBack(MpStream& s, MpEndpoint& r, void* data)
{
    MpFrameSlot* slot = r.current;
    if (r.state != kMpEndpointReading || !slot)
        return kMpNothingHeld;
    if (slot->data != data)
        return kMpNotHeld;
    // The hold counts subtracted here are the values copied from the slot at get.
    --slot->readerCount;
    r.heldFrames -= slot->frameCount;
    r.heldBuffers -= slot->bufferCount;
    r.state = kMpEndpointReader;
    r.current = nullptr;
    if (slot->readerCount > 0)
        return 0;
    // A dropped slot is already off the queue, so its last holder frees it directly.
    if (slot->state == 3) {
        s.dropped.erase(*slot);
        s.hooks->freeFrame(s, nullptr, *slot);
        mp_internal::clearSlot(*slot);
        s.freeSlots.pushBack(*slot);
        s.hooks->wakeWriters(s);
        return kMpFreed;
    }
    if (slot->state != 2)
        return -1;
    // Walks from the queue front through this slot. Any other reader holding or waiting at one of
    // those slots will still read this slot, so the slot is kept. That returns 0 for an Oriented-1
    // reader; for Oriented-2 readers it wakes writers and returns kMpStillQueued.
    for (MpFrameSlot* walked = s.queue.front(); walked; walked = s.queue.nextOf(*walked)) {
        int count = 0;
        for (MpEndpoint* o = s.readers.front(); o; o = s.readers.nextOf(*o)) {
            if (o == &r || (o->current != walked && o->next != walked))
                continue;
            if (o->oriented == 1)
                return 0;
            ++count;
        }
        if (count > 0) {
            s.hooks->wakeWriters(s);
            return kMpStillQueued;
        }
        if (walked == slot)
            break;
    }
    // Only this slot leaves the queue; unheld slots ahead of it stay queued.
    s.queue.erase(*slot);
    s.hooks->freeFrame(s, nullptr, *slot);
    mp_internal::clearSlot(*slot);
    s.freeSlots.pushBack(*slot);
    s.hooks->wakeWriters(s);
    return kMpFreed;
}

// started() is false whenever this runs: refCount is 0 on a failed init and -1 during deinit.
void releaseTables(Layer& l)
{
    l.freeStreams.clear();
    l.usedStreams.clear();
    l.freeEndpoints.clear();
    l.streams.reset(); // first: its lists still link endpoints and slots
    l.slotBuffers.reset();
    l.slotTables.reset();
    l.endpoints.reset();
}

} // namespace

// ---- plain hooks ----

void MpStreamHooks::positionReader(MpStream& s, MpEndpoint& reader, uint8_t startFlag)
{
    // With nothing queued, the reader waits with next null until handOff gives it the next
    // published slot. Otherwise startFlag 1 starts it at the newest queued frame and 2 at the
    // oldest.
    if (s.queue.empty()) {
        registerReaderWait(s, reader);
        reader.next = nullptr;
        return;
    }
    reader.next = startFlag == 1 ? s.queue.back() : s.queue.front();
    reader.keyWait = 0;
}

void MpStreamHooks::fillSlot(MpStream&, MpFrameSlot& slot, void*& data, uint32_t size)
{
    data = slot.data;
    slot.size = size;
}

// A plain frame counts as one frame and no buffers, and readers copy these into their hold counts
// at get. The writer's heldFrames drops because the slot now belongs to the queue.
void MpStreamHooks::accountPublish(MpStream&, MpEndpoint& writer, MpFrameSlot& slot)
{
    slot.frameCount = 1;
    slot.bufferCount = 0;
    --writer.heldFrames;
}

// Only a writer's own release passes an endpoint here; reclaim, flush and give-backs pass null, so
// the plain hook changes no count for them.
void MpStreamHooks::freeFrame(MpStream&, MpEndpoint* writer, MpFrameSlot&)
{
    if (writer)
        --writer->heldFrames;
}

// Only readers that have caught up (next null) receive the new slot; the others reach it by
// walking the queue. Each one that receives it is sent its pending reader notice.
void MpStreamHooks::handOff(MpStream& s, MpFrameSlot& slot)
{
    for (MpEndpoint* r = s.readers.front(); r; r = s.readers.nextOf(*r)) {
        if (r->next)
            continue;
        r->next = &slot;
        r->keyWait = 0;
        sendPending(*r);
    }
}

// Moves every queued slot from oldest up to, but not including, candidate onto the dropped list.
// It then points marked readers at the slot after candidate, which is null when candidate was
// last.
void MpStreamHooks::dropOnReclaim(MpStream& s, MpFrameSlot& oldest, MpFrameSlot& candidate)
{
    MpFrameSlot* after = s.queue.nextOf(candidate);
    MpFrameSlot* slot = &oldest;
    while (slot && slot != &candidate) {
        MpFrameSlot* following = s.queue.nextOf(*slot);
        s.queue.erase(*slot);
        slot->state = 3;
        s.dropped.pushBack(*slot);
        slot = following;
    }
    for (MpEndpoint* r = s.readers.front(); r; r = s.readers.nextOf(*r)) {
        if (!r->moved)
            continue;
        r->next = after;
        r->moved = 0;
    }
}

// A reader wait goes on no list. Its code stays pending on the node until handOff calls
// sendPending.
void MpStreamHooks::registerReaderWait(MpStream&, MpEndpoint& reader)
{
    std::lock_guard lock(mp_internal::nodeMutex());
    mp_internal::takeNodeOffList(reader.node);
    reader.node.pendingCode = kMpNoticeReaderFrame;
}

void MpStreamHooks::registerWriterWait(MpStream& s, MpEndpoint& writer, MpWaitFor)
{
    if (writer.node.moduleId == 0)
        return; // polls; nobody to tell
    std::lock_guard lock(mp_internal::nodeMutex());
    mp_internal::takeNodeOffList(writer.node);
    writer.node.pendingCode = kMpNoticeWriterRoom;
    // appendNode first takes the node off any earlier list, so a writer waits on at most one list.
    mp_internal::appendNode(s.waitingWriters, writer.node);
}

// Returns -35 when the sink fails and keeps the code pending, so a later call retries it.
int32_t MpStreamHooks::sendPending(MpEndpoint& ep)
{
    std::lock_guard lock(mp_internal::nodeMutex());
    if (ep.node.pendingCode == 0 || ep.node.moduleId == 0)
        return 0;
    if (mp_internal::send(ep.node) != 0)
        return -35;
    ep.node.pendingCode = 0;
    return 0;
}

// Only the first waiting node is sent. A node whose send fails stays on the list with its code.
int32_t MpStreamHooks::wakeWriters(MpStream& s)
{
    std::lock_guard lock(mp_internal::nodeMutex());
    MpNotifyNode* node = s.waitingWriters.front();
    if (!node)
        return 0;
    if (mp_internal::send(*node) != 0)
        return -35;
    node->pendingCode = 0;
    mp_internal::takeNodeOffList(*node);
    return 0;
}

// ---- internals shared with the media pools ----

namespace mp_internal {

bool started()
{
    return layer().refCount.load() > 0;
}

MpStream* stream(int32_t streamId)
{
    Layer& l = layer();
    if (!started() || streamId < 1 || streamId > kMpStreamCount)
        return nullptr;
    MpStream& s = l.streams[streamId - 1];
    // Only streams in use (kind 16) are returned.
    return s.kind == 16 ? &s : nullptr;
}

MpEndpoint* endpoint(int32_t endpointId)
{
    Layer& l = layer();
    if (!started() || endpointId < 1 || endpointId > kMpEndpointCount)
        return nullptr;
    MpEndpoint& e = l.endpoints[endpointId - 1];
    // Returns null for a free endpoint or one not attached to a stream.
    return e.state != kMpEndpointFree && e.stream ? &e : nullptr;
}

void setHooks(int32_t streamId, MpStreamHooks* hooks)
{
    if (MpStream* s = stream(streamId)) {
        std::lock_guard lock(s->mutex);
        s->hooks = hooks ? hooks : &layer().plain;
    }
}

MpStreamHooks& plainHooks()
{
    return layer().plain;
}

std::mutex& nodeMutex()
{
    return layer().nodeMutex;
}

// The sink runs with sinkMutex held, and with nodeMutex as well when reached from the hooks. It
// returns -1 when there is no sink or no module, otherwise the sink's own result.
int32_t send(MpNotifyNode& node)
{
    Layer& l = layer();
    std::lock_guard lock(l.sinkMutex);
    if (!l.sink || node.moduleId == 0)
        return -1;
    return l.sink(node.moduleId, node.pendingCode, node.userValue);
}

void takeNodeOffList(MpNotifyNode& node)
{
    // Callers hold nodeMutex. The list is stored untyped and cast back to MpNodeList here.
    if (node.list) {
        static_cast<MpNodeList*>(node.list)->erase(node);
        node.list = nullptr;
    }
}

void appendNode(MpNodeList& list, MpNotifyNode& node)
{
    takeNodeOffList(node);
    list.pushBack(node);
    node.list = &list;
}

void clearSlot(MpFrameSlot& slot)
{
    slot.publishSec = slot.publishMs = 0;
    slot.state = 0;
    slot.readerCount = 0;
    slot.frameCount = slot.bufferCount = 0;
    slot.size = 0;
}

// The slot's state picks the list it leaves. A slot in any other state is only reset and appended
// to the free list.
void freeQueuedSlot(MpStream& s, MpFrameSlot& slot)
{
    if (slot.state == 2)
        s.queue.erase(slot);
    else if (slot.state == 3)
        s.dropped.erase(slot);
    s.hooks->freeFrame(s, nullptr, slot);
    clearSlot(slot);
    s.freeSlots.pushBack(slot);
}

} // namespace mp_internal

void MP_SetNotifySink(MpNotifySink sink)
{
    Layer& l = layer();
    std::lock_guard lock(l.sinkMutex);
    l.sink = std::move(sink);
}

// Start is counted: the first call allocates the tables and later calls only raise the count. It
// returns -3 while a deinit is releasing, and -11 when allocation fails, in which case nothing is
// kept.
int32_t MP_Init()
{
    Layer& l = layer();
    std::lock_guard lock(l.refMutex);
    const int state = l.refCount.load();
    if (state < 0)
        return -3;
    if (state > 0) {
        l.refCount.store(state + 1);
        return 0;
    }
    try {
        l.streams = std::make_unique<MpStream[]>(kMpStreamCount);
        l.endpoints = std::make_unique<MpEndpoint[]>(kMpEndpointCount);
        l.slotTables = std::make_unique<std::unique_ptr<MpFrameSlot[]>[]>(kMpStreamCount);
        l.slotBuffers = std::make_unique<std::unique_ptr<uint8_t[]>[]>(kMpStreamCount);
    } catch (const std::bad_alloc&) {
        releaseTables(l);
        return -11;
    }
    // Every stream and endpoint starts free with ids 1 to count; streams receive slots only in
    // MP_CreateStream.
    for (int i = 0; i < kMpStreamCount; ++i) {
        l.streams[i].id = i + 1;
        l.streams[i].hooks = &l.plain;
        l.freeStreams.pushBack(l.streams[i]);
    }
    for (int i = 0; i < kMpEndpointCount; ++i) {
        l.endpoints[i].id = i + 1;
        l.freeEndpoints.pushBack(l.endpoints[i]);
    }
    l.refCount.store(1);
    return 0;
}

int32_t MP_Deinit()
{
    Layer& l = layer();
    std::lock_guard lock(l.refMutex);
    const int state = l.refCount.load();
    if (state < 0)
        return -3;
    if (state == 0)
        return -2;
    if (state > 1) {
        l.refCount.store(state - 1);
        return 0;
    }
    // Setting -1 during the release makes started() false, so calls entering now fail with -2.
    l.refCount.store(-1);
    releaseTables(l);
    l.refCount.store(0);
    return 0;
}

// Returns the new stream id, -21 when every stream is in use, or -11 when allocation fails.
int32_t MP_CreateStream(uint32_t slotSize, uint16_t slotCount)
{
    Layer& l = layer();
    if (!mp_internal::started())
        return -2;
    MpStream* s = nullptr;
    {
        std::lock_guard lock(l.streamListMutex);
        s = l.freeStreams.popFront();
        if (!s)
            return -21;
        s->kind = 16;
        l.usedStreams.pushFront(*s);
    }
    // Undoes the claim on any failure, so the stream returns unmarked to the free list.
    auto giveBack = [&](int32_t result) {
        std::lock_guard lock(l.streamListMutex);
        s->kind = 0;
        l.usedStreams.erase(*s);
        l.freeStreams.pushBack(*s);
        return result;
    };
    std::lock_guard lock(s->mutex);
    const int index = s->id - 1;
    if (l.slotTables[index])
        return giveBack(-1);
    s->freeSlots.clear();
    s->writerSlots.clear();
    s->queue.clear();
    s->dropped.clear();
    s->readers.clear();
    s->writers.clear();
    {
        std::lock_guard nodeLock(l.nodeMutex);
        while (MpNotifyNode* n = s->waitingWriters.front())
            mp_internal::takeNodeOffList(*n);
    }
    try {
        l.slotTables[index] = std::make_unique<MpFrameSlot[]>(slotCount);
        if (slotSize > 0)
            l.slotBuffers[index] = std::make_unique<uint8_t[]>(std::size_t(slotSize) * slotCount);
    } catch (const std::bad_alloc&) {
        l.slotTables[index].reset();
        return giveBack(-11);
    }
    s->slots = l.slotTables[index].get();
    for (uint16_t i = 0; i < slotCount; ++i) {
        MpFrameSlot& slot = s->slots[i];
        slot.data = slotSize > 0 ? l.slotBuffers[index].get() + std::size_t(slotSize) * i : nullptr;
        s->freeSlots.pushBack(slot);
    }
    s->slotCount = slotCount;
    s->slotSize = slotSize;
    s->totalSize = slotSize * slotCount;
    s->hooks = &l.plain;
    s->reclaimedFrames = 0;
    return s->id;
}

// Returns -4 for a stream not in use and -23 while any endpoint is open. Otherwise it frees the
// slots and buffer and returns the id to the free list.
int32_t MP_DestroyStream(int32_t streamId)
{
    Layer& l = layer();
    if (!mp_internal::started())
        return -2;
    if (streamId < 1 || streamId > kMpStreamCount)
        return -1;
    MpStream& s = l.streams[streamId - 1];
    std::lock_guard lock(s.mutex);
    if (s.kind == 0)
        return -4;
    if (!s.readers.empty() || !s.writers.empty())
        return -23;
    s.freeSlots.clear();
    s.writerSlots.clear();
    s.queue.clear();
    s.dropped.clear();
    s.slots = nullptr;
    l.slotTables[streamId - 1].reset();
    l.slotBuffers[streamId - 1].reset();
    s.slotCount = 0;
    s.slotSize = s.totalSize = 0;
    s.hooks = &l.plain;
    // The list lock is taken inside the stream mutex, the same order as in CreateStream's
    // giveBack.
    std::lock_guard listLock(l.streamListMutex);
    s.kind = 0;
    l.usedStreams.erase(s);
    l.freeStreams.pushBack(s);
    return 0;
}

int32_t MP_OpenStream(int32_t streamId, uint8_t oriented, uint8_t kind)
{
    // Oriented-1 readers start at the oldest queued frame (startFlag 2) and others at the newest.
    // moduleId 0 means the endpoint polls and gets no notices.
    return MP_OpenStreamNotify(streamId, oriented, oriented == 1 ? 2 : 1, kind, 0, 0);
}

int32_t MP_OpenStreamNotify(int32_t streamId, uint8_t oriented, uint8_t startFlag, uint8_t kind,
    uint16_t moduleId, uint32_t userValue)
{
    Layer& l = layer();
    if (!mp_internal::started())
        return -2;
    if (streamId < 1 || streamId > kMpStreamCount)
        return -1;
    if (!isOneOrTwo(oriented) || !isOneOrTwo(kind) || !isOneOrTwo(startFlag))
        return -1;
    MpStream* s = mp_internal::stream(streamId);
    if (!s)
        return -1;
    std::lock_guard lock(s->mutex);
    if (s->kind != 16)
        return -1;
    MpEndpoint* e = nullptr;
    {
        std::lock_guard epLock(l.endpointMutex);
        e = l.freeEndpoints.popFront();
        if (!e)
            return -31;
        e->oriented = oriented;
        e->startFlag = startFlag;
        e->heldFrames = e->heldBuffers = 0;
        e->moved = e->keyWait = 0;
        e->node.moduleId = moduleId;
        e->node.userValue = userValue;
        e->node.pendingCode = 0;
        e->current = e->next = nullptr;
        if (kind == 1) {
            if (s->readers.size() >= kMpMaxReaders) {
                l.freeEndpoints.pushBack(*e);
                return -33;
            }
            e->state = kMpEndpointReader;
            if (oriented == 1)
                s->readers.pushFront(*e);
            else
                s->readers.pushBack(*e);
        } else {
            if (!s->writers.empty()) {
                l.freeEndpoints.pushBack(*e);
                return -32;
            }
            e->state = kMpEndpointWriter;
            s->writers.pushBack(*e);
        }
        e->stream = s;
    }
    if (kind == 1)
        s->hooks->positionReader(*s, *e, startFlag);
    return e->id;
}

int32_t MP_CloseStream(int32_t endpointId)
{
    Layer& l = layer();
    if (!mp_internal::started())
        return -2;
    if (endpointId < 1 || endpointId > kMpEndpointCount)
        return -1;
    MpEndpoint* e = mp_internal::endpoint(endpointId);
    // The endpoint's notice is cancelled even when the close is refused. A refusal returns -34 for
    // a writer still holding frames or buffers, or -1 for a reader holding a frame.
    if (!e)
        return -5;
    MpStream& s = *e->stream;
    std::lock_guard lock(s.mutex);
    {
        std::lock_guard nodeLock(l.nodeMutex);
        mp_internal::takeNodeOffList(e->node);
        e->node.pendingCode = 0;
    }
    int32_t result = 0;
    if (e->state == kMpEndpointWriter && (e->heldFrames > 0 || e->heldBuffers > 0)) {
        result = -34;
    } else if (e->state == kMpEndpointReading) {
        result = -1;
    } else {
        std::lock_guard epLock(l.endpointMutex);
        if (e->state == kMpEndpointWriter)
            s.writers.erase(*e);
        else
            s.readers.erase(*e);
        e->stream = nullptr;
        e->state = kMpEndpointFree;
        e->current = e->next = nullptr;
        l.freeEndpoints.pushBack(*e);
    }
    // This runs whatever the result: once no reader is left, the queued frames are freed.
    if (s.readers.empty())
        flush(s);
    return result;
}

// For a writer, size is an input and data an output. For a reader, both are outputs.
int32_t MP_GetFrame(int32_t endpointId, uint32_t& size, void*& data)
{
    if (!mp_internal::started())
        return -2;
    if (endpointId < 1 || endpointId > kMpEndpointCount)
        return -1;
    MpEndpoint* e = mp_internal::endpoint(endpointId);
    // An unknown or closed endpoint gives kMpNothingNow, not an error.
    if (!e)
        return kMpNothingNow;
    MpStream& s = *e->stream;
    std::lock_guard lock(s.mutex);
    if (e->state == kMpEndpointWriter) {
        if (size > s.slotSize)
            return kMpTooBig;
        if (MpFrameSlot* slot = s.freeSlots.popFront()) {
            giveToWriter(s, *e, *slot, data, size);
            return 0;
        }
        if (!s.queue.empty())
            return reclaim(s, *e, data, size);
        s.hooks->registerWriterWait(s, *e, MpWaitFor::Slot);
        return kMpNothingNow;
    }
    if (e->state == kMpEndpointReading)
        return kMpAlreadyHolding;
    MpFrameSlot* slot = e->next;
    if (!slot) {
        s.hooks->registerReaderWait(s, *e);
        return kMpNothingNow;
    }
    e->current = slot;
    ++slot->readerCount;
    e->state = kMpEndpointReading;
    size = slot->size;
    data = slot->data;
    e->heldFrames = slot->frameCount;
    e->heldBuffers = slot->bufferCount;
    // A dropped slot has no place in the queue, so the reader gets no next until handOff supplies
    // one.
    e->next = slot->state == 2 ? s.queue.nextOf(*slot) : nullptr;
    return 0;
}

int32_t MP_PutFrame(int32_t endpointId, void* data)
{
    if (!mp_internal::started())
        return -2;
    if (endpointId < 1 || endpointId > kMpEndpointCount)
        return -1;
    MpEndpoint* e = mp_internal::endpoint(endpointId);
    if (!e)
        return kMpNothingNow;
    MpStream& s = *e->stream;
    std::lock_guard lock(s.mutex);
    // A reader's call gives its held frame back, while a writer's call publishes the slot matching
    // data.
    if (e->state != kMpEndpointWriter)
        return readerGiveBack(s, *e, data);
    MpFrameSlot* slot = writerSlotOf(s, data);
    if (!slot)
        return kMpNotHeld;
    s.writerSlots.erase(*slot);
    s.hooks->accountPublish(s, *e, *slot);
    slot->state = 2;
    nowOfDay(slot->publishSec, slot->publishMs);
    s.queue.pushBack(*slot);
    // This runs after the push, so readers handed the slot find it queued and can walk on from it.
    s.hooks->handOff(s, *slot);
    e->current = nullptr;
    return 0;
}

// Lets a writer return an unpublished slot to the free list. Waiting writers are not woken, and
// readers get -1.
int32_t MP_ReleaseFrame(int32_t endpointId, void* data)
{
    if (!mp_internal::started())
        return -2;
    if (endpointId < 1 || endpointId > kMpEndpointCount)
        return -1;
    MpEndpoint* e = mp_internal::endpoint(endpointId);
    if (!e)
        return kMpNothingNow;
    if (e->state != kMpEndpointWriter)
        return -1;
    MpStream& s = *e->stream;
    std::lock_guard lock(s.mutex);
    MpFrameSlot* slot = writerSlotOf(s, data);
    if (!slot)
        return kMpNotHeld;
    s.writerSlots.erase(*slot);
    s.hooks->freeFrame(s, e, *slot);
    mp_internal::clearSlot(*slot);
    s.freeSlots.pushBack(*slot);
    e->current = nullptr;
    return 0;
}

int32_t MP_ClearStream(int32_t streamId)
{
    if (!mp_internal::started())
        return -2;
    MpStream* s = mp_internal::stream(streamId);
    if (!s)
        return -1;
    std::lock_guard lock(s->mutex);
    return flush(*s);
}

} // namespace kernel::media
