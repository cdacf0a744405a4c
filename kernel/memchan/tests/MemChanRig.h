#pragma once
// A recorder's side of a data connection played from a byte string, the media pools with
// small sizes, and a reader that drains the cache: drives the memory channels the way the
// transfer channel does (completions, pool notices, timers), all on the calling thread.
#include "kernel/media/MediaPoolManager.h"
#include "kernel/media/tests/NoticeLog.h"
#include "kernel/memchan/MemChannel.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace kernel::memchan::test {

using namespace kernel::media;

inline constexpr uint16_t kRigModule = 5;

inline std::vector<uint8_t> headerBytes(uint16_t channel, uint16_t seq, uint16_t type, uint32_t length)
{
    VTC_FrameHeader h;
    h.channelId = channel;
    h.sequence = seq;
    h.type = type;
    h.length = length;
    std::vector<uint8_t> out(kFrameHeaderBytes);
    std::size_t size = out.size();
    VTC_PackFrameHeader(h, out, size);
    return out;
}

// Frame byte i is (tag + i) & 0xFF, so a cut or shifted frame shows.
inline std::vector<uint8_t> videoMessage(uint16_t channel, uint16_t seq, uint32_t size, bool key, uint8_t tag)
{
    auto out = headerBytes(channel, seq, kMsgVideoFrame, kVideoInfoBytes);
    VTC_VideoInfo info;
    info.attributes[0] = tag;
    info.frameSize = size;
    info.streamType = stream_type::kH264;
    info.keyFrame = key ? 1 : 0;
    info.sec = 1000 + tag;
    std::vector<uint8_t> body(kVideoInfoBytes);
    std::size_t n = body.size();
    VTC_PackVideoInfo(info, body, n);
    out.insert(out.end(), body.begin(), body.end());
    for (uint32_t i = 0; i < size; ++i)
        out.push_back(uint8_t(tag + i));
    return out;
}

inline std::vector<uint8_t> audioMessage(uint16_t channel, uint16_t seq, uint32_t size, uint8_t tag)
{
    auto out = headerBytes(channel, seq, kMsgAudioFrame, kAudioInfoBytes);
    VTC_AudioInfo info;
    info.totalLength = size;
    info.streamType = 129;
    info.mark = tag;
    std::vector<uint8_t> body(kAudioInfoBytes);
    std::size_t n = body.size();
    VTC_PackAudioInfo(info, body, n);
    out.insert(out.end(), body.begin(), body.end());
    for (uint32_t i = 0; i < size; ++i)
        out.push_back(uint8_t(tag + i));
    return out;
}

inline void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

struct ReceivedFrame {
    bool video = true;
    uint8_t tag = 0;
    uint32_t size = 0;
    bool key = false;
    bool intact = true; // bytes follow the pattern the test sent, and the frame is whole
    bool whole = true; // the size equals the chain's bytes and the count its length
    uint32_t links = 0; // media buffers or audio records
    std::vector<uint8_t> bytes;
};

class FakeDataIo : public VTCMemIo {
public:
    Status read(std::span<uint8_t> into) override
    {
        if (failReads)
            return kernel::base::kStatusInvalidOp;
        pendingRead = into;
        readOut = true;
        readSizes.push_back(into.size());
        return kernel::base::kStatusPending;
    }
    Status write(const void* request, std::span<const uint8_t> bytes) override
    {
        writes.emplace_back(bytes.begin(), bytes.end());
        pendingWrites.push_back(request);
        return kernel::base::kStatusPending;
    }
    void cancel() override
    {
        readOut = false;
        pendingWrites.clear();
    }
    void armTimer(VTCMemChannel& channel, uint32_t) override { timers.push_back(&channel); }

    std::span<uint8_t> pendingRead;
    bool readOut = false;
    bool failReads = false;
    std::vector<std::size_t> readSizes;
    std::vector<std::vector<uint8_t>> writes;
    std::vector<const void*> pendingWrites;
    std::vector<VTCMemChannel*> timers;
};

// The pools' notices for the rig's module, handed to the channels; false when there were none.
inline bool passNotices(kernel::media::test::NoticeLog& notices)
{
    bool passed = false;
    for (const auto& n : notices.take()) {
        if (n.moduleId == kRigModule) {
            VTCMem_OnPoolNotice(n.code, n.userValue);
            passed = true;
        }
    }
    return passed;
}

enum class Pumped { Nothing, Write, Notices, Timer };

// One step of the work the transfer channel hands the memory channels, in its order: a write
// completion, else the pools' notices (when `notices` is given), else a timer.
inline Pumped pumpOnce(FakeDataIo& io, VTCMemConnection* connection, kernel::media::test::NoticeLog* notices)
{
    if (!io.pendingWrites.empty()) {
        const void* req = io.pendingWrites.front();
        io.pendingWrites.erase(io.pendingWrites.begin());
        VTCMem_OnWriteComplete(connection, req);
        return Pumped::Write;
    }
    if (notices && passNotices(*notices))
        return Pumped::Notices;
    if (!io.timers.empty()) {
        VTCMemChannel* ch = io.timers.front();
        io.timers.erase(io.timers.begin());
        VTCMem_OnTimer(ch);
        return Pumped::Timer;
    }
    return Pumped::Nothing;
}

struct ChannelSetup {
    uint8_t direction = kDirectionReceive;
    uint8_t ack = 0;
    uint8_t side = 2;
    uint16_t channelId = 1;
    uint32_t audioFrames = 64;
    uint32_t mediaBuffers = 64;
    uint32_t videoFrames = 64;
    uint32_t audioSlots = 8;
    uint32_t videoSlots = 16;
};

// What the receiving and the sending rig share: the pools, a media cache, one channel on a
// fake data connection and the session the test plays on the cache (reader or writer),
// torn down in order.
class CacheChannelRig {
public:
    explicit CacheChannelRig(const ChannelSetup& s)
    {
        ok = MPM_Init(s.audioFrames, s.mediaBuffers, s.videoFrames) == 0;
        cache = MPM_Create_Media_Cache(s.audioSlots, s.videoSlots);
        const uint32_t sending = s.direction == kDirectionSend ? 1 : 0;
        ok = ok && cache > 0 && VTCMem_Init(1, sending, 1, kRigModule) == 0;
        ok = ok
            && VTCMem_OpenConnection(
                   s.ack, s.direction, io, [this](const ReceiveFaultReport& r) { faults.push_back(r); },
                   connection)
                == 0;
        ok = ok
            && VTCMem_OpenChannel(
                   connection, kChannelKindCache, cache, s.side, s.channelId,
                   [this](int32_t e) { events.push_back(e); }, channel)
                == 0;
    }
    ~CacheChannelRig()
    {
        if (connection)
            VTCMem_CloseConnection(connection);
        VTCMem_Deinit();
        if (session > 0)
            MPM_UnregisterSession(session);
        MPM_Destroy_Cache(cache);
        MPM_Deinit();
    }
    CacheChannelRig(const CacheChannelRig&) = delete;
    CacheChannelRig& operator=(const CacheChannelRig&) = delete;

    Pumped pump() { return pumpOnce(io, connection, &notices); }

    bool ok = false;
    int32_t cache = -1;
    int32_t session = -1;
    FakeDataIo io;
    VTCMemConnection* connection = nullptr;
    VTCMemChannel* channel = nullptr;
    kernel::media::test::NoticeLog notices;
    std::vector<ReceiveFaultReport> faults;
    std::vector<int32_t> events;
};

struct RigOptions {
    uint32_t audioFrames = 64;
    uint32_t mediaBuffers = 64;
    uint32_t videoFrames = 64;
    uint32_t audioSlots = 8;
    uint32_t videoSlots = 16;
    uint8_t ack = 0;
    uint8_t readerOriented = 2;
    bool withReader = true;
};

// The receiving side, with a reader that drains the cache.
class MemChanRig : public CacheChannelRig {
public:
    explicit MemChanRig(RigOptions o = {})
        : CacheChannelRig({ .direction = kDirectionReceive,
            .ack = o.ack,
            .side = 2,
            .channelId = 1,
            .audioFrames = o.audioFrames,
            .mediaBuffers = o.mediaBuffers,
            .videoFrames = o.videoFrames,
            .audioSlots = o.audioSlots,
            .videoSlots = o.videoSlots })
        , options(o)
    {
        ok = ok && VTCMem_StartChannel(channel) == 0;
        if (o.withReader)
            session = MPM_RegisterSession(cache, o.readerOriented, kSessionReader, 99, kRigModule + 1);
    }

    // Reads every published frame out of the cache and checks its bytes.
    void drain()
    {
        if (session <= 0)
            return;
        for (;;) {
            MediaVideoFrame* f = nullptr;
            if (MPM_GetVideoFrame(session, f) != 0)
                break;
            ReceivedFrame r;
            r.tag = uint8_t(f->m_VF_ulHeader[0]);
            r.size = f->m_VF_ulVideoFrameSize;
            r.key = f->m_VF_bKeyFrame == 1;
            uint32_t seen = 0;
            for (MediaBuffer* b = f->m_VF_pFirstBuffer; b && r.links <= f->m_VF_ulBufferCount;
                 b = b->m_MB_pNext, ++r.links) {
                r.whole = r.whole && b->m_MB_ulBytesUsed <= b->m_MB_ulCapacity;
                r.bytes.insert(r.bytes.end(), b->m_MB_pData, b->m_MB_pData + b->m_MB_ulBytesUsed);
                for (uint32_t i = 0; i < b->m_MB_ulBytesUsed; ++i, ++seen)
                    r.intact = r.intact && b->m_MB_pData[i] == uint8_t(r.tag + seen);
            }
            r.whole = r.whole && seen == r.size && r.links == f->m_VF_ulBufferCount;
            r.intact = r.intact && r.whole;
            frames.push_back(r);
            MPM_PutVideoFrame(session, f);
        }
        for (;;) {
            MediaAudioFrame* f = nullptr;
            if (MPM_GetAudioFrame(session, f) != 0)
                break;
            ReceivedFrame r;
            r.video = false;
            r.tag = f->m_AF_ucMark;
            for (MediaAudioFrame* p = f; p; p = p->m_AF_pNext, ++r.links) {
                r.whole = r.whole && p->m_AF_ulLength <= p->m_AF_ulCapacity;
                r.bytes.insert(r.bytes.end(), p->m_AF_pData, p->m_AF_pData + p->m_AF_ulLength);
                for (uint32_t i = 0; i < p->m_AF_ulLength; ++i, ++r.size)
                    r.intact = r.intact && p->m_AF_pData[i] == uint8_t(r.tag + r.size);
            }
            r.intact = r.intact && r.whole;
            frames.push_back(r);
            MPM_PutAudioFrame(session, f);
        }
    }

    // Plays `wire` into the connection, `chunk(i)` bytes at most per completion, handing
    // on pool notices, write completions and timers; drains the reader after every read
    // when `drainAlways`, else only when nothing else can move. Bounded by the wire's size.
    void play(const std::vector<uint8_t>& wire, const std::function<std::size_t(std::size_t)>& chunk,
        bool drainAlways = true)
    {
        std::size_t pos = 0;
        for (std::size_t step = 0; step < wire.size() * 4 + 64; ++step) {
            if (pump() != Pumped::Nothing)
                continue;
            if (io.readOut && pos < wire.size()) {
                const std::size_t n = std::min(
                    { std::max<std::size_t>(chunk(step), 1), io.pendingRead.size(), wire.size() - pos });
                std::memcpy(io.pendingRead.data(), wire.data() + pos, n);
                pos += n;
                io.readOut = false;
                VTCMem_OnReadComplete(connection, n);
                if (drainAlways)
                    drain();
                continue;
            }
            const std::size_t before = frames.size();
            drain();
            const bool resumed = passNotices(notices);
            if (frames.size() == before && !resumed)
                break;
        }
        drain();
        consumed = pos;
    }

    RigOptions options;
    std::vector<ReceivedFrame> frames;
    std::size_t consumed = 0;
};

} // namespace kernel::memchan::test
