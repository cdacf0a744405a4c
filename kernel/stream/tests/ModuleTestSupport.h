/*
 * KernelServices brings up the message framework, the media pools, the decoder pool and eight
 * decode threads in its constructor, and tears them down in reverse order in its destructor, so
 * one instance spans one test. Tests read the destination module's queue through next and waitFor,
 * which hand back each payload as 32-bit words. CacheWriter holds a writer session on one cache
 * and builds each frame as a linked chain of media buffers before putting it. waitUntil polls a
 * condition every 10 ms.
 */
#pragma once
// What the remote process module tests share: the kernel services a module stands on,
// a destination module for its messages, and frames written into a module's media cache
// as the memory channel writes them.
#include "kernel/decode/CVideoDecodeModule.h"
#include "kernel/decode/DecoderPool.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/media/MediaPoolManager.h"
#include "tools/simulator/media/PacketReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace kernel::stream::testing {

// Message framework, media pools, decoder pool and decode threads, and a destination
// module, for one test.
class KernelServices {
public:
    KernelServices()
    {
        mct::MCT_InitLibrary();
        mct::MCT_Init();
        // The id returned here is the queue that next reads and the module that the destructor
        // unregisters.
        dest = uint16_t(mct::MCT_RegisterModule(mct::MCT_CLASS_CONTROL, 7));
        media::MPM_Init(256, 4096, 256);
        decode::DecoderPool_Init(64);
        threads.InitThreads(8);
    }
    ~KernelServices()
    {
        // Teardown runs in the reverse of the constructor's order: decode threads stop before the
        // decoder pool and media pools they use are released.
        threads.ReleaseThreads();
        decode::DecoderPool_Deinit();
        media::MPM_Deinit();
        mct::MCT_UnregisterModule(dest);
        mct::MCT_Deinit();
        mct::MCT_ShutdownLibrary();
    }
    // Copying is deleted because a copy's destructor would tear down the same services a second
    // time.
    KernelServices(const KernelServices&) = delete;
    KernelServices& operator=(const KernelServices&) = delete;

    struct Message {
        uint16_t code = 0;
        std::vector<uint32_t> words;
    };
    // The next message of the destination module (waits up to `timeoutMs`).
    std::optional<Message> next(uint16_t timeoutMs = 2000)
    {
        uint8_t buf[256];
        uint16_t len = sizeof buf;
        // len goes in as the buffer size (256) and comes back as the number of bytes received; a
        // code of 0 means nothing arrived within timeoutMs.
        const uint16_t code = mct::MCT_ReceiveMessage(dest, nullptr, buf, &len, timeoutMs);
        if (code == 0)
            return std::nullopt;
        // Only whole words are kept: a 10-byte payload gives 2 words, and its last 2 bytes are not
        // copied.
        Message m { code, std::vector<uint32_t>(len / 4) };
        std::memcpy(m.words.data(), buf, m.words.size() * 4);
        return m;
    }
    // The first message with `code`, skipping others.
    std::optional<Message> waitFor(uint16_t code, int tries = 10)
    {
        // Each skipped message is consumed and lost. A timeout ends the search at once, so the
        // longest wait is tries × 2000 ms, about 20 s for the default of 10.
        for (int i = 0; i < tries; ++i) {
            auto m = next();
            if (!m)
                return std::nullopt;
            if (m->code == code)
                return m;
        }
        return std::nullopt;
    }

    uint16_t dest = 0;
    decode::CVideoDecodeModule threads;
};

// Writes compressed frames into a media cache through a writer session, retrying while
// the cache is full (bounded).
class CacheWriter {
public:
    explicit CacheWriter(int32_t cache)
        : session_(media::MPM_RegisterSession(cache, media::kOrientedEveryFrame, media::kSessionWriter, 0, 0))
    {
    }
    ~CacheWriter()
    {
        if (session_ > 0)
            media::MPM_UnregisterSession(session_);
    }
    bool ok() const { return session_ > 0; }

    bool write(const simulator::media::Packet& p, uint32_t streamType, uint32_t sec)
    {
        // 200 tries with a 10 ms sleep after each failure give up after about 2 s.
        for (int tries = 0; tries < 200; ++tries) {
            if (tryWrite(p, streamType, sec))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    // The packet is split over as many buffers as it needs. If each buffer holds 4096 bytes, a
    // 5000-byte packet fills two: 4096 bytes, then 904. An empty packet gets a frame with no
    // buffers, no last mark and a size of 0.
    bool tryWrite(const simulator::media::Packet& p, uint32_t streamType, uint32_t sec)
    {
        media::MediaVideoFrame* f = nullptr;
        // No free frame (a full cache) returns false, so write sleeps and tries again.
        if (media::MPM_GetVideoFrame(session_, f) != 0 || !f)
            return false;
        f->m_VF_bKeyFrame = p.key ? 1 : 0;
        f->m_VF_ulSec = sec;
        f->m_VF_pFirstBuffer = nullptr;
        f->m_VF_ulBufferCount = 0;
        media::MediaBuffer* last = nullptr;
        for (std::size_t done = 0; done < p.bytes.size();) {
            media::MediaBuffer* b = nullptr;
            if (media::MPM_GetMediaBuffer(session_, b) != 0 || !b) {
                // Buffers already chained to the frame are freed along with the frame, so a failed
                // try holds nothing back.
                drop(f);
                return false;
            }
            // The data pointer is reset to the start of the payload before the copy, so bytes land
            // at the buffer's start.
            b->m_MB_pData = b->m_MB_pPayload;
            const std::size_t n = std::min<std::size_t>(p.bytes.size() - done, b->m_MB_ulCapacity);
            std::memcpy(b->m_MB_pData, p.bytes.data() + done, n);
            b->m_MB_ulBytesUsed = uint32_t(n);
            b->m_MB_ulStreamType = streamType;
            b->m_MB_pNext = nullptr;
            (last ? last->m_MB_pNext : f->m_VF_pFirstBuffer) = b;
            b->m_MB_pPrev = last;
            last = b;
            ++f->m_VF_ulBufferCount;
            done += n;
        }
        if (last)
            last->m_MB_bLast = 1;
        f->m_VF_ulVideoFrameSize = uint32_t(p.bytes.size());
        if (media::MPM_PutVideoFrame(session_, f) == 0)
            return true;
        // A refused put leaves the frame and its chain with this session, so they are freed here.
        drop(f);
        return false;
    }

    void drop(media::MediaVideoFrame* f)
    {
        for (media::MediaBuffer* x = f->m_VF_pFirstBuffer; x;) {
            // The next pointer is read before the buffer is freed, since it cannot be read
            // afterwards.
            media::MediaBuffer* n = x->m_MB_pNext;
            media::MPM_FreeMediaBuffer(session_, x);
            x = n;
        }
        media::MPM_FreeVideoFrame(session_, f);
    }

    // Stays -1 if registration fails; ok and the destructor treat any value of 0 or below as no
    // session.
    int32_t session_ = -1;
};

// Waits (bounded) until `done` holds.
inline bool waitUntil(const std::function<bool()>& done, int steps = 500)
{
    // The default 500 steps of 10 ms allow about 5 s. The condition is checked once more after the
    // last sleep.
    for (int i = 0; i < steps; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

} // namespace kernel::stream::testing
