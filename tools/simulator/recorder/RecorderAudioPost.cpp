// Audio post: clients' sound arrives in a media cache per post and is counted per camera.
#include "tools/simulator/recorder/RecorderImpl.h"

#include "kernel/media/MediaPoolManager.h"
#include <algorithm>

namespace simulator::recorder {

using namespace kernel::mct;
using namespace kernel::vtc;
using namespace kernel::rctl;
using namespace detail;
namespace mpm = kernel::media;

void Recorder::Impl::startPost(
    uint16_t session, uint32_t replyKey, uint16_t replyCode, const RctlCommand& cmd)
{
    auto refused = [&] { refuse(session, replyKey, replyCode, cmd.body.CMDType); };
    if (!poolsStarted) {
        if (mpm::MPM_Init(kPoolAudioFrames, kPoolMediaBuffers, kPoolVideoFrames) != 0)
            return refused();
        poolsStarted = true;
    }
    if (const uint32_t old = sessions[session].stream)
        endStream(old);
    const int32_t cache = mpm::MPM_Create_Media_Cache(kPostCacheSlots, 0);
    if (cache <= 0)
        return refused();
    const uint32_t handle = nextHandle++;
    // Read by polling: the reader's notices (if the pools deliver any here) are ignored.
    const int32_t reader
        = mpm::MPM_RegisterSession(cache, mpm::kOrientedEveryFrame, mpm::kSessionReader, handle, moduleId);
    if (reader <= 0) {
        mpm::MPM_Destroy_Cache(cache);
        return refused();
    }
    Stream& s = beginStream(handle, session, replyKey, replyCode, cmd);
    s.post = true;
    s.cache = cache;
    s.reader = reader;
    s.audioFormat = cmd.body.parameter;
    prepareChannel(s, uint16_t(cache), kSideEveryFrame);
}

// Counts what the client's sound channel has put into the post's cache.
void Recorder::Impl::drainPost(Stream& s)
{
    if (s.reader <= 0 || s.camera < 1 || std::size_t(s.camera) > posted.size())
        return;
    PostedAudio& p = posted[std::size_t(s.camera - 1)];
    for (int i = 0; i < int(kPostCacheSlots) * 2; ++i) {
        mpm::MediaAudioFrame* f = nullptr;
        if (mpm::MPM_GetAudioFrame(s.reader, f) != 0 || !f)
            return;
        uint64_t bytes = 0;
        int links = 0;
        for (const mpm::MediaAudioFrame* l = f; l && links < 1024; l = l->m_AF_pNext, ++links)
            bytes += std::min(l->m_AF_ulLength, l->m_AF_ulCapacity);
        const uint32_t b = uint32_t(std::min<uint64_t>(bytes, UINT32_MAX));
        p.minFrameBytes = p.frames == 0 ? b : std::min(p.minFrameBytes, b);
        p.maxFrameBytes = std::max(p.maxFrameBytes, b);
        ++p.frames;
        p.bytes += bytes;
        p.streamType = f->m_AF_ulStreamType;
        mpm::MPM_PutAudioFrame(s.reader, f);
    }
}

// The post ends: its cache is kept until the channel writing into it is gone.
void Recorder::Impl::retirePost(Stream& s, bool writerGone)
{
    if (!s.post || s.cache <= 0)
        return;
    drainPost(s);
    if (s.camera >= 1 && std::size_t(s.camera) <= posted.size())
        posted[std::size_t(s.camera - 1)].active = false;
    if (!writerGone)
        retired.push_back({ s.handle, s.session, s.cache, s.reader });
    else if (!releaseCache(s.cache, s.reader))
        retired.push_back({ s.handle, s.session, s.cache, -1, true });
    s.cache = s.reader = -1;
}

void Recorder::Impl::releaseRetired(bool (*match)(const RetiredCache&, uint32_t), uint32_t key)
{
    for (auto it = retired.begin(); it != retired.end();) {
        if (!match(*it, key)) {
            ++it;
        } else if (releaseCache(it->cache, it->reader)) {
            it = retired.erase(it);
        } else {
            it->reader = -1; // gone already; only the cache waits
            it->busy = true;
            ++it;
        }
    }
}

// False while a receiving channel still holds the cache's writer session (until its read
// in flight lands): the cache is destroyed on a later try, or it would leak.
bool Recorder::Impl::releaseCache(int32_t cache, int32_t reader)
{
    if (reader > 0)
        mpm::MPM_UnregisterSession(reader);
    return cache <= 0 || mpm::MPM_Destroy_Cache(cache) != kCacheBusy;
}

} // namespace simulator::recorder
