/*
 * Runs the media pools: fixed tables of audio frame records, media buffers and video frame records
 * handed out through FIFO free rings, plus fixed tables of caches and sessions kept on free and
 * used lists. A cache pairs an audio stream and a video stream of the MP stream layer and installs
 * its own hooks on them, which publish, free and drop records and wake waiting writers. A session
 * opens endpoints on a cache's streams as writer or reader. MPM_Init must come first and is
 * reference-counted; then caches are created, sessions registered, and writers take records with
 * the Get calls, fill them and publish them with the Put calls, while readers use the same calls
 * to receive and return frames.
 */
#include "kernel/media/MediaPoolManager.h"

#include "kernel/media/MpStream.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <vector>

namespace kernel::media {
namespace {

using mp_internal::appendNode;
using mp_internal::freeQueuedSlot;
using mp_internal::nodeMutex;
using mp_internal::takeNodeOffList;

// Marks a cache taken from the free list; kind 0 marks a free cache.
constexpr uint16_t kCacheInUse = 16;
// Session kinds; 0 marks a free session, and every session operation branches on these two values.
constexpr uint16_t kWriterSession = 32;
constexpr uint16_t kReaderSession = 33;

// A FIFO of free records: taken from the front, returned at the back. Sized once.
template <class T> class FreeRing {
public:
    // Allocates the ring once; take and give never reallocate afterwards. Records are put in with
    // give.
    void reset(std::size_t capacity)
    {
        ring_.assign(capacity, nullptr);
        head_ = count_ = 0;
    }
    // Frees the ring's storage; used when the pools shut down.
    void release()
    {
        ring_ = {};
        head_ = count_ = 0;
    }
    // Returns the record at head and moves head round: with capacity 4, head 3 and count 2 the
    // take returns slot 3 and head becomes 0.
    T* take()
    {
        if (count_ == 0)
            return nullptr;
        T* item = ring_[head_];
        head_ = (head_ + 1) % ring_.size();
        --count_;
        return item;
    }
    void give(T* item)
    {
        // Writes just past the last queued record: with capacity 4, head 3 and count 2 the record
        // lands in slot (3 + 2) % 4 = 1. The state checks in giveAudio, giveBuffer and giveVideo
        // refuse records in state 0, which keeps one record from being given back twice.
        ring_[(head_ + count_) % ring_.size()] = item;
        ++count_;
    }
    std::size_t count() const { return count_; }

private:
    std::vector<T*> ring_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

struct MediaCache;

// Hooks of a cache's audio stream: each published slot carries a chain of audio records, and
// writers wait either for a slot or for a free audio record.
class AudioSideHooks : public MpStreamHooks {
public:
    MediaCache* cache = nullptr;
    void fillSlot(MpStream& s, MpFrameSlot& slot, void*& data, uint32_t size) override;
    void accountPublish(MpStream& s, MpEndpoint& writer, MpFrameSlot& slot) override;
    void freeFrame(MpStream& s, MpEndpoint* writer, MpFrameSlot& slot) override;
    void registerReaderWait(MpStream& s, MpEndpoint& reader) override;
    void registerWriterWait(MpStream& s, MpEndpoint& writer, MpWaitFor what) override;
    int32_t wakeWriters(MpStream& s) override;
};

// Hooks of a cache's video stream: each slot carries one video frame record with its buffer chain,
// and readers are kept aligned to key frames.
class VideoSideHooks : public MpStreamHooks {
public:
    MediaCache* cache = nullptr;
    void positionReader(MpStream& s, MpEndpoint& reader, uint8_t startFlag) override;
    void fillSlot(MpStream& s, MpFrameSlot& slot, void*& data, uint32_t size) override;
    void accountPublish(MpStream& s, MpEndpoint& writer, MpFrameSlot& slot) override;
    void freeFrame(MpStream& s, MpEndpoint* writer, MpFrameSlot& slot) override;
    void handOff(MpStream& s, MpFrameSlot& slot) override;
    void dropOnReclaim(MpStream& s, MpFrameSlot& oldest, MpFrameSlot& candidate) override;
    void registerReaderWait(MpStream& s, MpEndpoint& reader) override;
    void registerWriterWait(MpStream& s, MpEndpoint& writer, MpWaitFor what) override;
    int32_t wakeWriters(MpStream& s) override;
};

// One entry of the cache table; its id is its index plus one, and both hook objects point back to
// it.
struct MediaCache : kernel::base::ListNode<MediaCache> {
    int32_t id = 0;
    uint16_t kind = 0;
    // Ids of the two streams made by MPM_Create_Media_Cache.
    int32_t audioSide = 0; // stream ids, 0 when absent
    int32_t videoSide = 0;
    // Atomic, so publishers add to them under only their session mutex while other threads read or
    // reset them.
    std::atomic<uint32_t> audioFrames { 0 };
    std::atomic<uint32_t> videoFrames { 0 };
    std::atomic<uint32_t> audioBytes { 0 };
    std::atomic<uint32_t> videoBytes { 0 };
    uint32_t startSec = 0;
    uint32_t startMs = 0;
    uint64_t startCounter = 0;
    AudioSideHooks audioHooks;
    VideoSideHooks videoHooks;
};

// One entry of the session table; its mutex serialises every operation on the session.
struct MediaSession : kernel::base::ListNode<MediaSession> {
    int32_t id = 0;
    std::mutex mutex;
    uint16_t kind = 0;
    // Endpoint ids from MP_OpenStreamNotify; 0 while that side is not open.
    int32_t audioEndpoint = 0;
    int32_t videoEndpoint = 0;
    MediaCache* cache = nullptr;
};

using CacheList = kernel::base::IntrusiveList<MediaCache>;
using SessionList = kernel::base::IntrusiveList<MediaSession>;

struct Manager {
    // The waiter lists hold nodes inside the stream layer's endpoints and unlink them when
    // destroyed; building the stream layer first makes it outlive the manager.
    Manager() { (void)nodeMutex(); }

    // refMutex serialises MPM_Init and MPM_Deinit; refCount is 0 when stopped, the number of
    // outstanding MPM_Init calls while running, and -1 while MPM_Deinit tears down.
    std::mutex refMutex;
    std::atomic<int> refCount { 0 };
    // apiMutex serialises cache creation and destruction and session registration; baseMutex
    // guards the free and used lists of caches and sessions; mediaMutex guards the three free
    // rings and the record states checked when records return.
    std::mutex apiMutex;
    std::mutex baseMutex;
    std::mutex mediaMutex;
    std::unique_ptr<MediaCache[]> caches;
    std::unique_ptr<MediaSession[]> sessions;
    CacheList freeCaches, usedCaches;
    SessionList freeSessions, usedSessions;
    std::unique_ptr<MediaAudioFrame[]> audioTable;
    std::unique_ptr<MediaBuffer[]> bufferTable;
    std::unique_ptr<MediaVideoFrame[]> videoTable;
    FreeRing<MediaAudioFrame> freeAudio;
    FreeRing<MediaBuffer> freeBuffers;
    FreeRing<MediaVideoFrame> freeVideo;
    // Record counts passed to MPM_Init; inTable bounds each table by them.
    MediaPoolCounts total;
    // Sum of the video slot counts of live caches; MPM_Create_Media_Cache keeps it at or below
    // total.videoFrames.
    uint32_t videoBudget = 0;
    MpNodeList audioWaiters; // writers waiting for audio records (node mutex)
    MpNodeList bufferWaiters; // writers waiting for media buffers (node mutex)
};

Manager& manager()
{
    static Manager m;
    return m;
}

bool running()
{
    // Only a positive count means running, so every API refuses work while MPM_Deinit holds -1.
    return manager().refCount.load() > 0;
}

void stampNow(MediaCache& c)
{
    // Wall time is kept as whole seconds plus the millisecond remainder (1234567 ms gives 1234 and
    // 567), and the steady clock in nanoseconds serves for measuring intervals.
    const auto wall = std::chrono::system_clock::now().time_since_epoch();
    c.startSec = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(wall).count());
    c.startMs
        = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(wall).count() % 1000);
    c.startCounter = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                                               .count());
}

void resetStatistics(MediaCache& c)
{
    stampNow(c);
    c.audioFrames = c.videoFrames = c.audioBytes = c.videoBytes = 0;
}

// ---- frame pools (take and give under the media mutex) ----

void clearAudio(MediaAudioFrame& f)
{
    // Resets the header only; m_AF_pPayload and m_AF_ulCapacity keep what MPM_Init set. Clearing
    // m_AF_pNext here is why chain walkers save the next link before giving a record back.
    f.m_AF_pData = nullptr;
    f.m_AF_ulLength = 0;
    f.m_AF_ulStreamType = f.m_AF_ulSec = f.m_AF_ulMs = 0;
    f.m_AF_ucMark = 0;
    f.m_AF_pNext = f.m_AF_pPrev = nullptr;
    f.m_AF_ulState = 0;
}

void clearBuffer(MediaBuffer& b)
{
    // As in clearAudio, the fixed payload pointer and capacity are kept.
    b.m_MB_pData = nullptr;
    b.m_MB_ulBytesUsed = 0;
    b.m_MB_bLast = 0;
    b.m_MB_ulStreamType = 0;
    b.m_MB_pNext = b.m_MB_pPrev = nullptr;
    b.m_MB_ulState = 0;
}

void clearVideo(MediaVideoFrame& f)
{
    // Video records hold no payload, so the whole record goes back to its defaults.
    f = MediaVideoFrame {};
}

template <class T> bool inTable(const T* item, const std::unique_ptr<T[]>& table, uint32_t count)
{
    // A pointer counts only if it lies inside the first `count` records of the table, so null and
    // foreign pointers are refused.
    if (!item || !table)
        return false;
    const auto* first = table.get();
    return item >= first && item < first + count;
}

// Returns records to their pools; false (nothing touched) when a record is not in a
// state that may be returned.
bool giveAudio(MediaAudioFrame* f)
{
    Manager& m = manager();
    std::lock_guard lock(m.mediaMutex);
    // Only records in state 1, taken by a writer, may go back.
    if (!inTable(f, m.audioTable, m.total.audioFrames) || f->m_AF_ulState != 1)
        return false;
    clearAudio(*f);
    m.freeAudio.give(f);
    return true;
}

bool giveBuffer(MediaBuffer* b)
{
    Manager& m = manager();
    std::lock_guard lock(m.mediaMutex);
    // Buffers held by a writer (3) or inside a published frame (4) may return; free ones (0) are
    // refused.
    if (!inTable(b, m.bufferTable, m.total.mediaBuffers) || (b->m_MB_ulState != 3 && b->m_MB_ulState != 4))
        return false;
    clearBuffer(*b);
    m.freeBuffers.give(b);
    return true;
}

bool giveVideo(MediaVideoFrame* f)
{
    Manager& m = manager();
    std::lock_guard lock(m.mediaMutex);
    // Likewise frames held by a writer (5) or published (6).
    if (!inTable(f, m.videoTable, m.total.videoFrames) || (f->m_VF_ulState != 5 && f->m_VF_ulState != 6))
        return false;
    clearVideo(*f);
    m.freeVideo.give(f);
    return true;
}

// Sends the code of as many waiting writers of a global list as there are free records,
// then the first writer waiting on the side's own list. Caller holds no pool mutex.
int32_t wakeSide(MpStream& s, MpNodeList& global, std::size_t freeRecords)
{
    std::lock_guard lock(nodeMutex());
    MpNotifyNode* node = global.front();
    // Each waiter notified successfully uses up one free record: with two free records and three
    // waiters whose sends succeed, the first two are woken and unlinked and the third stays. A
    // waiter whose send fails stays listed and uses none.
    while (node && freeRecords > 0) {
        MpNotifyNode* following = global.nextOf(*node);
        if (mp_internal::send(*node) == 0) {
            node->pendingCode = 0;
            takeNodeOffList(*node);
            --freeRecords;
        }
        node = following;
    }
    // The stream's own list wakes at most one writer per call; -35 reports a failed send and
    // leaves that writer waiting.
    MpNotifyNode* own = s.waitingWriters.front();
    if (!own)
        return 0;
    if (mp_internal::send(*own) != 0)
        return -35;
    own->pendingCode = 0;
    takeNodeOffList(*own);
    return 0;
}

// Reads a pool count under the media mutex, which is released before wakeSide takes the node
// mutex.
std::size_t freeCount(std::size_t (*read)(Manager&))
{
    Manager& m = manager();
    std::lock_guard lock(m.mediaMutex);
    return read(m);
}

void registerOn(MpNodeList& list, MpEndpoint& ep, uint16_t code)
{
    // Endpoints with module id 0 are never listed.
    if (ep.node.moduleId == 0)
        return;
    std::lock_guard lock(nodeMutex());
    // Unlinking first keeps a node on at most one list; the code stored here is what send delivers
    // later.
    takeNodeOffList(ep.node);
    ep.node.pendingCode = code;
    appendNode(list, ep.node);
}

// Unlike registerOn, only stores the code and takes the node off any list; the reader is not
// appended anywhere.
void setReaderCode(MpEndpoint& ep, uint16_t code)
{
    if (ep.node.moduleId == 0)
        return;
    std::lock_guard lock(nodeMutex());
    takeNodeOffList(ep.node);
    ep.node.pendingCode = code;
}

MediaVideoFrame* frameOf(const MpFrameSlot* slot)
{
    return slot ? static_cast<MediaVideoFrame*>(slot->data) : nullptr;
}

bool isKey(const MpFrameSlot* slot)
{
    const MediaVideoFrame* f = frameOf(slot);
    return f && f->m_VF_bKeyFrame == 1;
}

// A slot is still needed while any reader has it as current or next.
bool referenced(MpStream& s, const MpFrameSlot* slot)
{
    for (MpEndpoint* r = s.readers.front(); r; r = s.readers.nextOf(*r))
        if (r->current == slot || r->next == slot)
            return true;
    return false;
}

// Drops every queued frame older than `upTo` (all when null): unheld ones are freed,
// held ones wait on the dropped list for their reader.
void dropOlderThan(MpStream& s, MpFrameSlot* upTo)
{
    MpFrameSlot* slot = s.queue.front();
    while (slot && slot != upTo) {
        MpFrameSlot* following = s.queue.nextOf(*slot);
        // Slots a reader still counts go to the dropped list in state 3 instead of being freed;
        // the others are freed at once and counted as reclaimed.
        if (slot->readerCount > 0) {
            s.queue.erase(*slot);
            slot->state = 3;
            s.dropped.pushBack(*slot);
        } else {
            freeQueuedSlot(s, *slot);
            ++s.reclaimedFrames;
        }
        slot = following;
    }
}

// ---- audio side ----

void AudioSideHooks::fillSlot(MpStream&, MpFrameSlot& slot, void*& data, uint32_t size)
{
    // Audio slots carry the head of the record chain passed by the writer.
    slot.data = data;
    slot.size = size;
}

void AudioSideHooks::accountPublish(MpStream&, MpEndpoint& writer, MpFrameSlot& slot)
{
    // A chain of n records was counted n times when taken; publishing gives all n back.
    uint32_t records = 0;
    for (auto* f = static_cast<MediaAudioFrame*>(slot.data); f; f = f->m_AF_pNext)
        ++records;
    // A chain of three records gives bufferCount 3 and lowers heldBuffers by 3, clamped at 0.
    slot.frameCount = 1;
    slot.bufferCount = records;
    --writer.heldFrames;
    writer.heldBuffers -= std::min(writer.heldBuffers, records);
}

void AudioSideHooks::freeFrame(MpStream&, MpEndpoint* writer, MpFrameSlot& slot)
{
    auto* f = static_cast<MediaAudioFrame*>(slot.data);
    while (f) {
        // giveAudio clears m_AF_pNext, so the next link is saved first; heldBuffers drops only for
        // records actually returned.
        MediaAudioFrame* following = f->m_AF_pNext;
        if (giveAudio(f) && writer && writer->heldBuffers > 0)
            --writer->heldBuffers;
        f = following;
    }
    // With a null writer only the records go back and no counts change.
    if (writer)
        --writer->heldFrames;
    slot.data = nullptr;
}

void AudioSideHooks::registerReaderWait(MpStream&, MpEndpoint& reader)
{
    setReaderCode(reader, kNoticeAudioFrameReady);
}

void AudioSideHooks::registerWriterWait(MpStream& s, MpEndpoint& writer, MpWaitFor what)
{
    // Slot waits go on the stream's own list; record waits go on the global audio list shared by
    // all caches.
    if (what == MpWaitFor::Slot)
        registerOn(s.waitingWriters, writer, kNoticeAudioSlotFree);
    else
        registerOn(manager().audioWaiters, writer, kNoticeAudioRecordFree);
}

int32_t AudioSideHooks::wakeWriters(MpStream& s)
{
    // As many global waiters are woken as there are free audio records.
    return wakeSide(s, manager().audioWaiters, freeCount([](Manager& m) { return m.freeAudio.count(); }));
}

// ---- video side ----

void VideoSideHooks::positionReader(MpStream& s, MpEndpoint& reader, uint8_t startFlag)
{
    // Scans the whole queue: startFlag 1 stops at the oldest key frame, any other value ends on
    // the newest one.
    MpFrameSlot* key = nullptr;
    for (MpFrameSlot* slot = s.queue.front(); slot; slot = s.queue.nextOf(*slot)) {
        if (!isKey(slot))
            continue;
        key = slot;
        if (startFlag == 1)
            break; // oldest key frame
    }
    // A lone reader owns the queue, so every frame before its key frame (the whole queue when
    // there is none) is dropped, and writers are woken for the freed records.
    const bool onlyReader = s.readers.size() == 1;
    if (onlyReader) {
        dropOlderThan(s, key);
        wakeWriters(s);
    }
    if (key) {
        reader.next = key;
        reader.keyWait = 0;
        return;
    }
    // With no key frame queued the reader waits with keyWait set; handOff gives it the first key
    // frame published later.
    reader.next = nullptr;
    reader.keyWait = 1;
    registerReaderWait(s, reader);
}

void VideoSideHooks::fillSlot(MpStream&, MpFrameSlot& slot, void*& data, uint32_t size)
{
    slot.data = data;
    slot.size = size;
}

void VideoSideHooks::accountPublish(MpStream&, MpEndpoint& writer, MpFrameSlot& slot)
{
    MediaVideoFrame* f = frameOf(&slot);
    uint32_t buffers = 0;
    // Publishing moves every buffer to state 4 and the frame to 6, so MPM_FreeMediaBuffer and
    // MPM_FreeVideoFrame refuse them from then on.
    for (MediaBuffer* b = f->m_VF_pFirstBuffer; b; b = b->m_MB_pNext) {
        b->m_MB_ulState = 4;
        ++buffers;
    }
    f->m_VF_ulState = 6;
    slot.frameCount = 1;
    slot.bufferCount = buffers;
    // The slot size comes from the frame record, which MPM_PutVideoFrame has checked against the
    // buffer chain.
    slot.size = f->m_VF_ulVideoFrameSize;
    --writer.heldFrames;
    writer.heldBuffers -= std::min(writer.heldBuffers, buffers);
}

void VideoSideHooks::freeFrame(MpStream&, MpEndpoint* writer, MpFrameSlot& slot)
{
    MediaVideoFrame* f = frameOf(&slot);
    if (f) {
        MediaBuffer* b = f->m_VF_pFirstBuffer;
        while (b) {
            // giveBuffer clears m_MB_pNext, so the next link is saved before each buffer goes
            // back; the frame record follows after all its buffers.
            MediaBuffer* following = b->m_MB_pNext;
            if (giveBuffer(b) && writer && writer->heldBuffers > 0)
                --writer->heldBuffers;
            b = following;
        }
        giveVideo(f);
    }
    if (writer)
        --writer->heldFrames;
    slot.data = nullptr;
}

void VideoSideHooks::handOff(MpStream& s, MpFrameSlot& slot)
{
    // Gives the new slot to every reader with no next frame, then calls sendPending for it;
    // readers already positioned keep theirs.
    const bool key = isKey(&slot);
    const bool onlyReader = s.readers.size() == 1;
    for (MpEndpoint* r = s.readers.front(); r; r = s.readers.nextOf(*r)) {
        if (r->next)
            continue;
        // A reader waiting for a key frame skips non-key frames; if it is the only reader,
        // everything queued before this key frame is dropped first.
        if (r->keyWait) {
            if (!key)
                continue;
            if (onlyReader) {
                dropOlderThan(s, &slot);
                wakeWriters(s);
            }
        }
        r->next = &slot;
        r->keyWait = 0;
        sendPending(*r);
    }
}

void VideoSideHooks::dropOnReclaim(MpStream& s, MpFrameSlot& oldest, MpFrameSlot& candidate)
{
    // Moves the slots from oldest up to, not including, candidate onto the dropped list in state
    // 3, whether or not a reader holds them.
    MpFrameSlot* slot = &oldest;
    while (slot && slot != &candidate) {
        MpFrameSlot* following = s.queue.nextOf(*slot);
        s.queue.erase(*slot);
        slot->state = 3;
        s.dropped.pushBack(*slot);
        slot = following;
    }
    // Readers flagged moved lose their next pointer here and are placed again at the end.
    for (MpEndpoint* r = s.readers.front(); r; r = s.readers.nextOf(*r))
        if (r->moved)
            r->next = nullptr;
    // Frees the non-key frames after candidate up to the next key frame; once one of them is
    // referenced by a reader, it and every later one of that run are kept, since mayFree never
    // turns back on.
    bool mayFree = true;
    MpFrameSlot* walk = s.queue.nextOf(candidate);
    while (walk && !isKey(walk)) {
        MpFrameSlot* following = s.queue.nextOf(*walk);
        if (mayFree && referenced(s, walk))
            mayFree = false;
        if (mayFree) {
            freeQueuedSlot(s, *walk);
            ++s.reclaimedFrames;
        }
        walk = following;
    }
    // Moved readers resume at the key frame where the walk stopped, or wait with keyWait set when
    // no key frame follows candidate.
    for (MpEndpoint* r = s.readers.front(); r; r = s.readers.nextOf(*r)) {
        if (!r->moved)
            continue;
        r->moved = 0;
        r->next = walk;
        r->keyWait = walk ? 0 : 1;
    }
}

void VideoSideHooks::registerReaderWait(MpStream&, MpEndpoint& reader)
{
    setReaderCode(reader, kNoticeVideoFrameReady);
}

void VideoSideHooks::registerWriterWait(MpStream& s, MpEndpoint& writer, MpWaitFor what)
{
    // Slot waits are woken with kNoticeVideoRoomFree on the stream's list, record waits with
    // kNoticeMediaBufferFree on the global buffer list.
    if (what == MpWaitFor::Slot)
        registerOn(s.waitingWriters, writer, kNoticeVideoRoomFree);
    else
        registerOn(manager().bufferWaiters, writer, kNoticeMediaBufferFree);
}

int32_t VideoSideHooks::wakeWriters(MpStream& s)
{
    // Free media buffers, not free video records, bound how many global waiters are woken.
    return wakeSide(s, manager().bufferWaiters, freeCount([](Manager& m) { return m.freeBuffers.count(); }));
}

// ---- lookups ----

MediaCache* cacheInUse(int32_t cacheId)
{
    Manager& m = manager();
    // Ids start at 1; id n lives at index n - 1, and the cache counts only while its kind is
    // kCacheInUse.
    if (cacheId < 1 || cacheId > kMediaCacheCount || !m.caches)
        return nullptr;
    MediaCache& c = m.caches[cacheId - 1];
    return c.kind == kCacheInUse ? &c : nullptr;
}

MediaSession* sessionById(int32_t sessionId)
{
    Manager& m = manager();
    if (sessionId < 1 || sessionId > kMediaSessionCount || !m.sessions)
        return nullptr;
    // Returns the entry for any id in range, free or not; callers look at kind after taking the
    // session mutex.
    return &m.sessions[sessionId - 1];
}

// Common prologue of the session operations: -2 not started, -1 bad id or free session.
int32_t checkSession(int32_t sessionId, MediaSession*& out)
{
    if (!running())
        return -2;
    MediaSession* s = sessionById(sessionId);
    if (!s)
        return -1;
    out = s;
    return 0;
}

MpEndpoint* endpointOf(int32_t endpointId)
{
    return mp_internal::endpoint(endpointId);
}

void releaseAll(Manager& m)
{
    // The intrusive lists are emptied before the tables holding their nodes are freed, so no list
    // points into released memory.
    m.freeCaches.clear();
    m.usedCaches.clear();
    m.freeSessions.clear();
    m.usedSessions.clear();
    m.freeAudio.release();
    m.freeBuffers.release();
    m.freeVideo.release();
    m.audioTable.reset();
    m.bufferTable.reset();
    m.videoTable.reset();
    m.caches.reset();
    m.sessions.reset();
    m.total = {};
    m.videoBudget = 0;
}

int32_t registerSides(int32_t cacheId, uint8_t oriented, uint8_t startFlag, uint8_t kind, uint32_t userValue,
    uint16_t moduleId, bool withVideo)
{
    if (!running())
        return -2;
    if (cacheId < 1 || cacheId > kMediaCacheCount)
        return -1;
    // oriented, startFlag and kind must each be 1 or 2.
    auto oneOrTwo = [](uint8_t v) { return v == 1 || v == 2; };
    if (!oneOrTwo(oriented) || !oneOrTwo(startFlag) || !oneOrTwo(kind))
        return -1;
    Manager& m = manager();
    std::lock_guard api(m.apiMutex);
    MediaCache* c = cacheInUse(cacheId);
    // An audio-only session needs just the audio stream; a full session needs both.
    if (!c || c->audioSide == 0 || (withVideo && c->videoSide == 0))
        return -1;
    MediaSession* s = nullptr;
    {
        // The session moves to the used list under baseMutex before its endpoints open; giveBack
        // undoes this on every failure.
        std::lock_guard base(m.baseMutex);
        s = m.freeSessions.popFront();
        if (!s)
            return -1;
        m.usedSessions.pushBack(*s);
    }
    auto giveBack = [&](int32_t result) {
        std::lock_guard base(m.baseMutex);
        s->kind = 0;
        s->audioEndpoint = s->videoEndpoint = 0;
        s->cache = nullptr;
        m.usedSessions.erase(*s);
        m.freeSessions.pushBack(*s);
        return result;
    };
    std::lock_guard lock(s->mutex);
    // kind equal to kSessionReader makes a reader session, the other accepted value a writer
    // session.
    s->kind = kind == kSessionReader ? kReaderSession : kWriterSession;
    const int32_t audio = MP_OpenStreamNotify(c->audioSide, oriented, startFlag, kind, moduleId, userValue);
    // A failed audio open gives -17 for a full session and -1 for an audio-only one.
    if (audio <= 0)
        return giveBack(withVideo ? -17 : -1);
    s->audioEndpoint = audio;
    if (withVideo) {
        const int32_t video
            = MP_OpenStreamNotify(c->videoSide, oriented, startFlag, kind, moduleId, userValue);
        if (video <= 0) {
            // The audio endpoint is closed again so a failed video open leaves nothing open; the
            // result is -18.
            MP_CloseStream(audio);
            return giveBack(-18);
        }
        s->videoEndpoint = video;
    }
    // Opening a writer session restarts the cache statistics.
    if (s->kind == kWriterSession)
        resetStatistics(*c);
    s->cache = c;
    return s->id;
}

int32_t unregisterSides(int32_t sessionId, bool audioOnly)
{
    MediaSession* s = nullptr;
    if (int32_t r = checkSession(sessionId, s); r != 0)
        return r;
    Manager& m = manager();
    std::lock_guard api(m.apiMutex);
    std::lock_guard lock(s->mutex);
    // Refused when the session is free or has nothing open.
    if (s->kind == 0 || (s->audioEndpoint == 0 && s->videoEndpoint == 0))
        return -1;
    bool closeAudio = s->audioEndpoint != 0;
    bool closeVideo = !audioOnly && s->videoEndpoint != 0;
    if (audioOnly && !closeAudio)
        return -1;
    // result ends up holding the result of the last close attempted.
    int32_t result = 0;
    if (closeAudio) {
        result = MP_CloseStream(s->audioEndpoint);
        if (result == 0)
            s->audioEndpoint = 0;
    }
    if (closeVideo) {
        result = MP_CloseStream(s->videoEndpoint);
        if (result == 0)
            s->videoEndpoint = 0;
    }
    // The session is released only once both endpoints are closed, so an audio-only unregister of
    // a full session keeps it with its video endpoint. Releasing zeroes the cache's frame and byte
    // counters but keeps the start stamps.
    if (s->audioEndpoint == 0 && s->videoEndpoint == 0) {
        if (MediaCache* c = s->cache)
            c->audioFrames = c->videoFrames = c->audioBytes = c->videoBytes = 0;
        std::lock_guard base(m.baseMutex);
        s->kind = 0;
        s->cache = nullptr;
        m.usedSessions.erase(*s);
        m.freeSessions.pushBack(*s);
    }
    return result;
}

} // namespace

int32_t MPM_Init(uint32_t audioFrames, uint32_t mediaBuffers, uint32_t videoFrames)
{
    Manager& m = manager();
    std::lock_guard lock(m.refMutex);
    // Counts calls: while running, a second MPM_Init only raises the count to 2 and ignores its
    // sizes; during teardown (-1) it fails.
    const int state = m.refCount.load();
    if (state < 0)
        return -1;
    if (state > 0) {
        m.refCount.store(state + 1);
        return 0;
    }
    // The stream layer starts first and is stopped again if any table allocation fails.
    if (MP_Init() < 0)
        return -1;
    try {
        m.caches = std::make_unique<MediaCache[]>(kMediaCacheCount);
        m.sessions = std::make_unique<MediaSession[]>(kMediaSessionCount);
        // Payloads are left uninitialised: only the record headers are touched here.
        m.audioTable = std::make_unique_for_overwrite<MediaAudioFrame[]>(audioFrames);
        m.bufferTable = std::make_unique_for_overwrite<MediaBuffer[]>(mediaBuffers);
        m.videoTable = std::make_unique<MediaVideoFrame[]>(videoFrames);
        m.freeAudio.reset(audioFrames);
        m.freeBuffers.reset(mediaBuffers);
        m.freeVideo.reset(videoFrames);
    } catch (const std::bad_alloc&) {
        releaseAll(m);
        MP_Deinit();
        return -1;
    }
    // Each cache's hooks point back at it, so a hook can reach its cache.
    for (int i = 0; i < kMediaCacheCount; ++i) {
        MediaCache& c = m.caches[i];
        c.id = i + 1;
        c.audioHooks.cache = &c;
        c.videoHooks.cache = &c;
        m.freeCaches.pushBack(c);
    }
    for (int i = 0; i < kMediaSessionCount; ++i) {
        m.sessions[i].id = i + 1;
        m.freeSessions.pushBack(m.sessions[i]);
    }
    // Every record starts free in state 0, with its payload pointer aimed at its own inline array.
    for (uint32_t i = 0; i < audioFrames; ++i) {
        MediaAudioFrame& f = m.audioTable[i];
        clearAudio(f);
        f.m_AF_pPayload = f.m_AF_Payload;
        f.m_AF_ulCapacity = kAudioFramePayload;
        m.freeAudio.give(&f);
    }
    for (uint32_t i = 0; i < mediaBuffers; ++i) {
        MediaBuffer& b = m.bufferTable[i];
        clearBuffer(b);
        b.m_MB_pPayload = b.m_MB_Payload;
        b.m_MB_ulCapacity = kMediaBufferPayload;
        m.freeBuffers.give(&b);
    }
    for (uint32_t i = 0; i < videoFrames; ++i)
        m.freeVideo.give(&m.videoTable[i]);
    m.total = { audioFrames, mediaBuffers, videoFrames };
    m.videoBudget = 0;
    // Set last, so running() turns true only once every table and list is ready.
    m.refCount.store(1);
    return 0;
}

int32_t MPM_Deinit()
{
    Manager& m = manager();
    std::lock_guard lock(m.refMutex);
    const int state = m.refCount.load();
    if (state <= 0)
        return -1;
    // Only the call matching the first MPM_Init tears down; earlier calls just lower the count.
    if (state > 1) {
        m.refCount.store(state - 1);
        return 0;
    }
    // -1 makes running() false and makes a concurrent MPM_Init fail during teardown.
    m.refCount.store(-1);
    // Streams still created by caches go with the stream layer's tables.
    for (int i = 0; i < kMediaCacheCount; ++i) {
        MediaCache& c = m.caches[i];
        // Hooks are detached so the stream layer no longer calls into caches about to be freed.
        for (int32_t side : { c.audioSide, c.videoSide })
            if (side)
                mp_internal::setHooks(side, nullptr);
    }
    {
        // Waiting nodes live in stream-layer endpoints; they are unlinked from the global lists
        // before those lists go.
        std::lock_guard nodeLock(nodeMutex());
        while (MpNotifyNode* n = m.audioWaiters.front())
            takeNodeOffList(*n);
        while (MpNotifyNode* n = m.bufferWaiters.front())
            takeNodeOffList(*n);
    }
    releaseAll(m);
    MP_Deinit();
    m.refCount.store(0);
    return 0;
}

int32_t MPM_Create_Media_Cache(uint32_t ACCnt, uint32_t VCCnt)
{
    // ACCnt and VCCnt are the slot counts of the two streams, each capped at kMediaCacheMaxFrames.
    if (ACCnt > kMediaCacheMaxFrames || VCCnt > kMediaCacheMaxFrames || !running())
        return -1;
    Manager& m = manager();
    std::lock_guard api(m.apiMutex);
    // Video slots of all caches together may not exceed the video records: with 100 records and 80
    // already promised, a cache asking for 30 gets -20. The sum is taken in 64 bits so it cannot
    // wrap.
    if (uint64_t(m.videoBudget) + VCCnt > m.total.videoFrames)
        return -20;
    const int32_t audio = MP_CreateStream(0, static_cast<uint16_t>(ACCnt));
    const int32_t video = MP_CreateStream(0, static_cast<uint16_t>(VCCnt));
    // Destroys whichever of the two streams was created and yields -1.
    auto destroyBoth = [&] {
        if (audio > 0)
            MP_DestroyStream(audio);
        if (video > 0)
            MP_DestroyStream(video);
        return -1;
    };
    if (audio <= 0 || video <= 0)
        return destroyBoth();
    MediaCache* c = nullptr;
    {
        std::lock_guard base(m.baseMutex);
        c = m.freeCaches.popFront();
        if (!c)
            return destroyBoth();
        m.usedCaches.pushBack(*c);
        // From here on cacheInUse accepts this cache.
        c->kind = kCacheInUse;
    }
    c->audioSide = audio;
    c->videoSide = video;
    // Hooks are installed once both streams exist and the cache is taken.
    mp_internal::setHooks(audio, &c->audioHooks);
    mp_internal::setHooks(video, &c->videoHooks);
    m.videoBudget += VCCnt;
    resetStatistics(*c);
    return c->id;
}

int32_t MPM_Destroy_Cache(int32_t CacheID)
{
    if (!running())
        return -1;
    Manager& m = manager();
    std::lock_guard api(m.apiMutex);
    MediaCache* c = cacheInUse(CacheID);
    if (!c)
        return -1;
    // Audio goes first; if destroying it fails, its result is returned and nothing else changes.
    if (c->audioSide) {
        if (int32_t r = MP_DestroyStream(c->audioSide); r != 0)
            return r;
        c->audioSide = 0;
    }
    if (c->videoSide) {
        MpStream* v = mp_internal::stream(c->videoSide);
        const uint32_t slots = v ? v->slotCount : 0;
        // The budget drops by the video stream's slot count and is restored if destroying the
        // stream fails; the cache then stays in use with its audio side already gone.
        m.videoBudget -= std::min(m.videoBudget, slots);
        if (int32_t r = MP_DestroyStream(c->videoSide); r != 0) {
            m.videoBudget += slots;
            return r;
        }
        c->videoSide = 0;
    }
    std::lock_guard base(m.baseMutex);
    c->kind = 0;
    m.usedCaches.erase(*c);
    m.freeCaches.pushBack(*c);
    return 0;
}

int32_t MPM_RegisterSession(
    int32_t CacheID, uint8_t Oriented, uint8_t kind, uint32_t userValue, uint16_t moduleId)
{
    // A full session derives startFlag from Oriented: 1 gives 2, any other value gives 1.
    return registerSides(CacheID, Oriented, Oriented == 1 ? 2 : 1, kind, userValue, moduleId, true);
}

int32_t MPM_RegisterAudioSession(
    int32_t CacheID, uint8_t Oriented, uint8_t startFlag, uint8_t kind, uint32_t userValue, uint16_t moduleId)
{
    return registerSides(CacheID, Oriented, startFlag, kind, userValue, moduleId, false);
}

int32_t MPM_UnregisterSession(int32_t sessionId)
{
    return unregisterSides(sessionId, false);
}

void MPM_UnregisterAudioSession(int32_t sessionId)
{
    unregisterSides(sessionId, true);
}

int32_t MPM_GetAudioFrame(int32_t sessionId, MediaAudioFrame*& frame)
{
    MediaSession* s = nullptr;
    if (int32_t r = checkSession(sessionId, s); r != 0)
        return r;
    std::lock_guard lock(s->mutex);
    MpEndpoint* ep = endpointOf(s->audioEndpoint);
    if (!ep)
        return -1;
    // Readers receive the next published chain from the stream layer; the pool is not touched.
    if (s->kind == kReaderSession) {
        uint32_t size = 0;
        void* data = nullptr;
        const int32_t r = MP_GetFrame(s->audioEndpoint, size, data);
        if (r == 0)
            frame = static_cast<MediaAudioFrame*>(data);
        return r;
    }
    if (s->kind != kWriterSession)
        return -1;
    Manager& m = manager();
    {
        std::lock_guard media(m.mediaMutex);
        MediaAudioFrame* f = m.freeAudio.take();
        // With no free record the writer is queued for a free record and 1 is returned with
        // nothing handed out.
        if (!f) {
            ep->stream->hooks->registerWriterWait(*ep->stream, *ep, MpWaitFor::Record);
            return 1;
        }
        f->m_AF_ulState = 1;
        f->m_AF_pNext = f->m_AF_pPrev = nullptr;
        frame = f;
    }
    std::lock_guard streamLock(ep->stream->mutex);
    // heldBuffers is changed under the stream mutex, here and in the Free calls.
    ++ep->heldBuffers;
    return 0;
}

int32_t MPM_PutAudioFrame(int32_t sessionId, MediaAudioFrame* frame)
{
    MediaSession* s = nullptr;
    if (int32_t r = checkSession(sessionId, s); r != 0)
        return r;
    std::lock_guard lock(s->mutex);
    if (!endpointOf(s->audioEndpoint))
        return -1;
    if (s->kind == kReaderSession) {
        const int32_t r = MP_PutFrame(s->audioEndpoint, frame);
        // Reader results 16, 32 and 64 from MP_PutFrame are reported as success; others pass
        // through.
        return (r == 0 || r == 16 || r == 32 || r == 64) ? 0 : r;
    }
    // Only records taken by a writer (state 1) may be published.
    if (!frame || frame->m_AF_ulState != 1)
        return -1;
    uint32_t size = 0;
    void* data = frame;
    // The chain is passed as data to MP_GetFrame and then published with MP_PutFrame; kMpReclaimed
    // from the first call still lets the put go on.
    int32_t r = MP_GetFrame(s->audioEndpoint, size, data);
    if (r != 0 && r != kMpReclaimed)
        return r;
    // Bytes are summed before the put, since readers may free the chain once it is published.
    uint32_t bytes = 0;
    for (MediaAudioFrame* f = frame; f; f = f->m_AF_pNext)
        bytes += f->m_AF_ulLength;
    r = MP_PutFrame(s->audioEndpoint, frame);
    if (r != 0)
        return r;
    s->cache->audioFrames += 1;
    s->cache->audioBytes += bytes;
    return 0;
}

int32_t MPM_FreeAudioFrame(int32_t sessionId, MediaAudioFrame* frame)
{
    MediaSession* s = nullptr;
    if (int32_t r = checkSession(sessionId, s); r != 0)
        return r;
    std::lock_guard lock(s->mutex);
    MpEndpoint* ep = endpointOf(s->audioEndpoint);
    if (s->kind != kWriterSession || !ep)
        return -1;
    // giveAudio refuses records outside the table or not in state 1.
    if (!giveAudio(frame))
        return -1;
    {
        std::lock_guard streamLock(ep->stream->mutex);
        if (ep->heldBuffers > 0)
            --ep->heldBuffers;
        // A returned record may let a writer queued for records resume.
        ep->stream->hooks->wakeWriters(*ep->stream);
    }
    return 0;
}

int32_t MPM_GetMediaBuffer(int32_t sessionId, MediaBuffer*& buffer)
{
    MediaSession* s = nullptr;
    if (int32_t r = checkSession(sessionId, s); r != 0)
        return r;
    std::lock_guard lock(s->mutex);
    MpEndpoint* ep = endpointOf(s->videoEndpoint);
    if (s->kind != kWriterSession || !ep)
        return -1;
    Manager& m = manager();
    {
        std::lock_guard media(m.mediaMutex);
        MediaBuffer* b = m.freeBuffers.take();
        if (!b) {
            ep->stream->hooks->registerWriterWait(*ep->stream, *ep, MpWaitFor::Record);
            return 1;
        }
        // State 3 marks the buffer held by a writer until a published frame carries it.
        b->m_MB_ulState = 3;
        b->m_MB_pNext = b->m_MB_pPrev = nullptr;
        buffer = b;
    }
    std::lock_guard streamLock(ep->stream->mutex);
    ++ep->heldBuffers;
    return 0;
}

int32_t MPM_FreeMediaBuffer(int32_t sessionId, MediaBuffer* buffer)
{
    MediaSession* s = nullptr;
    if (int32_t r = checkSession(sessionId, s); r != 0)
        return r;
    std::lock_guard lock(s->mutex);
    MpEndpoint* ep = endpointOf(s->videoEndpoint);
    if (s->kind != kWriterSession || !ep)
        return -1;
    // Only buffers still held (state 3) may be freed here; buffers of a published frame (state 4)
    // go back with their frame.
    if (!buffer || buffer->m_MB_ulState != 3 || !giveBuffer(buffer))
        return -1;
    std::lock_guard streamLock(ep->stream->mutex);
    if (ep->heldBuffers > 0)
        --ep->heldBuffers;
    ep->stream->hooks->wakeWriters(*ep->stream);
    return 0;
}

int32_t MPM_GetVideoFrame(int32_t sessionId, MediaVideoFrame*& frame)
{
    MediaSession* s = nullptr;
    if (int32_t r = checkSession(sessionId, s); r != 0)
        return r;
    std::lock_guard lock(s->mutex);
    MpEndpoint* ep = endpointOf(s->videoEndpoint);
    if (!ep)
        return -1;
    uint32_t size = 0;
    if (s->kind == kReaderSession) {
        void* data = nullptr;
        const int32_t r = MP_GetFrame(s->videoEndpoint, size, data);
        if (r == 0)
            frame = static_cast<MediaVideoFrame*>(data);
        // Any reader result other than 0 or 1 becomes -1.
        return (r == 0 || r == 1) ? r : -1;
    }
    if (s->kind != kWriterSession)
        return -1;
    Manager& m = manager();
    MediaVideoFrame* f = nullptr;
    {
        std::lock_guard media(m.mediaMutex);
        f = m.freeVideo.take();
        if (!f) {
            // With no free video record the writer waits on the stream's slot list, to be woken
            // with kNoticeVideoRoomFree.
            ep->stream->hooks->registerWriterWait(*ep->stream, *ep, MpWaitFor::Slot);
            return 1;
        }
        clearVideo(*f);
        // State 5 marks the record held by the writer; MPM_PutVideoFrame and MPM_FreeVideoFrame
        // both require it.
        f->m_VF_ulState = 5;
    }
    void* data = f;
    const int32_t r = MP_GetFrame(s->videoEndpoint, size, data);
    if (r == 0 || r == kMpReclaimed) {
        frame = f;
        return 0;
    }
    // If the stream layer refuses the frame, the record goes straight back to the pool.
    giveVideo(f);
    return r;
}

int32_t MPM_PutVideoFrame(int32_t sessionId, MediaVideoFrame* frame)
{
    MediaSession* s = nullptr;
    if (int32_t r = checkSession(sessionId, s); r != 0)
        return r;
    std::lock_guard lock(s->mutex);
    if (!endpointOf(s->videoEndpoint) || !frame)
        return -1;
    if (s->kind == kReaderSession) {
        const int32_t r = MP_PutFrame(s->videoEndpoint, frame);
        // Reader results 16, 32 and 64 count as success; every other non-zero result becomes -1.
        return (r == 0 || r == 16 || r == 32 || r == 64) ? 0 : -1;
    }
    if (frame->m_VF_ulState != 5)
        return -1;
    // Readers rely on the size being the sum of the chain: a cut or padded frame is refused.
    uint64_t bytes = 0;
    uint32_t buffers = 0;
    for (MediaBuffer* b = frame->m_VF_pFirstBuffer; b; b = b->m_MB_pNext) {
        // Every buffer must be held by the writer and within capacity, and counting during the
        // walk stops it once it passes m_VF_ulBufferCount. A frame of two buffers with 1600 and
        // 400 bytes needs m_VF_ulBufferCount 2 and m_VF_ulVideoFrameSize 2000.
        if (b->m_MB_ulState != 3 || b->m_MB_ulBytesUsed > b->m_MB_ulCapacity
            || ++buffers > frame->m_VF_ulBufferCount)
            return -1;
        bytes += b->m_MB_ulBytesUsed;
    }
    if (buffers != frame->m_VF_ulBufferCount || bytes != frame->m_VF_ulVideoFrameSize)
        return -1;
    // Once put, the frame belongs to its readers, who may clear it at once: count the
    // size checked above.
    if (MP_PutFrame(s->videoEndpoint, frame) != 0)
        return -1;
    s->cache->videoFrames += 1;
    s->cache->videoBytes += bytes;
    return 0;
}

int32_t MPM_FreeVideoFrame(int32_t sessionId, MediaVideoFrame* frame)
{
    MediaSession* s = nullptr;
    if (int32_t r = checkSession(sessionId, s); r != 0)
        return r;
    std::lock_guard lock(s->mutex);
    if (s->kind != kWriterSession || !endpointOf(s->videoEndpoint) || !frame || frame->m_VF_ulState != 5)
        return -1;
    // Only a frame still held by the writer is released through the stream layer; any failure
    // becomes -1.
    return MP_ReleaseFrame(s->videoEndpoint, frame) == 0 ? 0 : -1;
}

void MPM_ClearCache(int32_t CacheID)
{
    if (!running())
        return;
    // Runs without apiMutex; both streams are cleared through the stream layer.
    MediaCache* c = cacheInUse(CacheID);
    if (!c)
        return;
    if (c->audioSide)
        MP_ClearStream(c->audioSide);
    if (c->videoSide)
        MP_ClearStream(c->videoSide);
}

int32_t MPM_ResetCacheStatistics(int32_t CacheID)
{
    MediaCache* c = running() ? cacheInUse(CacheID) : nullptr;
    if (!c)
        return -1;
    resetStatistics(*c);
    return 0;
}

int32_t MPM_GetCacheStatistics(int32_t CacheID, MediaCacheStatistics& stats)
{
    MediaCache* c = running() ? cacheInUse(CacheID) : nullptr;
    if (!c)
        return -1;
    // Only the video counters are copied; the audio counters have no place in
    // MediaCacheStatistics.
    stats.startSec = c->startSec;
    stats.startMs = c->startMs;
    stats.videoFrames = c->videoFrames;
    stats.videoBytes = c->videoBytes;
    stats.startCounter = c->startCounter;
    return 0;
}

int32_t MPM_GetReadState(int32_t sessionId)
{
    MediaSession* s = nullptr;
    if (int32_t r = checkSession(sessionId, s); r != 0)
        return r;
    std::lock_guard lock(s->mutex);
    // Writer sessions get -1; a reader with no video endpoint always gets 0.
    if (s->kind == kWriterSession)
        return -1;
    MpEndpoint* ep = endpointOf(s->videoEndpoint);
    if (s->kind != kReaderSession || !ep)
        return 0;
    MpStream& stream = *ep->stream;
    std::lock_guard streamLock(stream.mutex);
    // Scans from the reader's next slot through consecutive slots in state 2 and reports whether
    // one of them is a key frame.
    for (MpFrameSlot* slot = ep->next; slot && slot->state == 2; slot = stream.queue.nextOf(*slot))
        if (isKey(slot))
            return kReadStateKeyFrameWaiting;
    return 0;
}

int32_t MPM_GetPoolCounts(MediaPoolCounts& total, MediaPoolCounts& available)
{
    if (!running())
        return -1;
    Manager& m = manager();
    // All three counts are read under one lock, so they form one snapshot.
    std::lock_guard media(m.mediaMutex);
    total = m.total;
    available.audioFrames = static_cast<uint32_t>(m.freeAudio.count());
    available.mediaBuffers = static_cast<uint32_t>(m.freeBuffers.count());
    available.videoFrames = static_cast<uint32_t>(m.freeVideo.count());
    return 0;
}

int32_t MPM_GetCacheDrops(int32_t CacheID, MediaCacheDrops& drops)
{
    MediaCache* c = running() ? cacheInUse(CacheID) : nullptr;
    if (!c)
        return -1;
    drops = {};
    // Each side is read under its own stream mutex; a side whose stream lookup gives null keeps 0.
    if (MpStream* a = mp_internal::stream(c->audioSide)) {
        std::lock_guard lock(a->mutex);
        drops.audioFramesReclaimed = a->reclaimedFrames;
    }
    if (MpStream* v = mp_internal::stream(c->videoSide)) {
        std::lock_guard lock(v->mutex);
        drops.videoFramesReclaimed = v->reclaimedFrames;
    }
    return 0;
}

} // namespace kernel::media
