// Streams: started by a command, answered once their data channel is prepared, and
// paced into it by the sender thread.
#include "tools/simulator/recorder/RecorderImpl.h"

#include "kernel/memchan/FrameFormat.h"
#include "kernel/vtc/VtcModule.h"
#include "tools/simulator/recorder/FrameMessages.h"
#include <cstdlib>
#include <optional>

namespace simulator::recorder {

using namespace kernel::mct;
using namespace kernel::vtc;
using namespace kernel::rctl;
using namespace detail;

namespace mem = kernel::memchan;

// A new stream for the session's start command; the answer waits for its channel.
Stream& Recorder::Impl::beginStream(
    uint32_t handle, uint16_t session, uint32_t replyKey, uint16_t replyCode, const RctlCommand& cmd)
{
    Stream& s = streams[handle];
    s.handle = handle;
    s.session = session;
    s.camera = cmd.body.CamID;
    s.cmdType = cmd.body.CMDType;
    s.replyKey = replyKey;
    sessions[session].stream = handle;
    replyCodeFor = replyCode;
    return s;
}

// Asks the transfer channel to prepare the stream's channel; its result answers the start.
void Recorder::Impl::prepareChannel(Stream& s, uint16_t cacheId, uint32_t side)
{
    VTCServerOpenChannelRecord r {};
    r.cacheOrStreamId = cacheId;
    r.kind = kChannelKindCache;
    r.side = side;
    r.requesterChannelHandle = s.handle;
    r.cookie = s.handle;
    if (!toVtc(VTC_Msg_ServerOpenChannel, r))
        dropRefused(s, true);
}

// The start is refused and the stream dropped; `writerGone` when no channel can still write
// into a post's cache.
void Recorder::Impl::dropRefused(Stream& s, bool writerGone)
{
    refuse(s.session, s.replyKey, replyCodeFor, s.cmdType);
    if (s.post)
        retirePost(s, writerGone);
    const uint32_t handle = s.handle; // `s` goes with the erase
    if (auto sit = sessions.find(s.session); sit != sessions.end() && sit->second.stream == handle)
        sit->second.stream = 0;
    streams.erase(handle);
}

void Recorder::Impl::startStream(
    uint16_t session, uint32_t replyKey, uint16_t replyCode, const RctlCommand& cmd)
{
    if (const uint32_t old = sessions[session].stream)
        endStream(old);
    Stream& s = beginStream(nextHandle++, session, replyKey, replyCode, cmd);
    s.pacer = std::make_unique<media::FramePacer>(clips[std::size_t(s.camera - 1)]);
    if (cmd.body.CMDType == RCTL_CMD_PlaybackStart && options.archive
        && options.archive->group(int(cmd.body.UID)))
        s.group = cmd.body.UID;
    prepareChannel(s, 0, kSideLive);
}

void Recorder::Impl::endStream(uint32_t handle)
{
    auto it = streams.find(handle);
    if (it == streams.end())
        return;
    Stream& s = it->second;
    liveStopped(s);
    if (s.channelId && !s.gone) {
        VTCServerCloseChannelRecord r { s.channelId, handle };
        toVtc(VTC_Msg_ServerCloseChannel, r);
    }
    if (s.post)
        retirePost(s, s.gone);
    if (auto sit = sessions.find(s.session); sit != sessions.end() && sit->second.stream == handle)
        sit->second.stream = 0;
    streams.erase(it);
}

void Recorder::Impl::pumpStream(Stream& s, Clock::time_point now)
{
    const ChannelOptions& c = options.channels[std::size_t(s.camera - 1)];
    std::optional<int64_t> stamp;
    if (s.group) {
        const auto g = options.archive->group(int(s.group));
        if (!g)
            return; // the group was dropped: nothing more to show
        if (!g->playing && s.queue.empty())
            return; // paused or stopped: the picture stays
        // A seek (a jump beyond what playing moves in a moment) starts again at a key frame.
        if (std::llabs(g->position - s.shown) > int64_t(2 * g->speed + 2) && s.flowing && s.queue.empty())
            s.pacer->seekKey();
        s.shown = g->position;
        stamp = g->position;
    }
    for (;;) {
        if (s.queue.empty()) {
            if (!s.flowing) {
                // The first frame waits until the client started the channel.
                s.pacer->seekKey();
                s.queue.push_back(videoMessage(
                    s.channelId, s.seq++, s.pacer->nextVideo(), c, faults.garbageFrames, rng, stamp));
            } else if (now >= s.nextDue) {
                const auto at = s.pacer->dueAt() + s.pacer->frameTime();
                for (const media::Frame* a : s.pacer->audioUpTo(at))
                    s.queue.push_back(audioMessage(s.channelId, s.seq++, *a));
                s.queue.push_back(videoMessage(
                    s.channelId, s.seq++, s.pacer->nextVideo(), c, faults.garbageFrames, rng, stamp));
                s.nextDue = s.t0 + s.pacer->dueAt();
                if (now - s.nextDue > std::chrono::seconds(1)) {
                    // Far behind (a slow reader): pace from now on instead of bursting.
                    s.t0 = now - s.pacer->dueAt();
                    s.nextDue = now;
                }
            } else {
                return;
            }
        }
        const auto st = VTC_ServerSendMedia(s.channelId, s.queue.front());
        if (st == kernel::base::kSuccess) {
            const bool audio = s.queue.front().size() > 8 && s.queue.front()[7] == mem::kMsgAudioFrame;
            s.queue.pop_front();
            (audio ? stats.audioFrames : stats.videoFrames)++;
            if (!s.flowing) {
                s.flowing = true;
                s.t0 = now;
                s.nextDue = now + s.pacer->frameTime();
            }
            continue;
        }
        if (st == kernel::base::kStatusBusy)
            return;
        if (st == kernel::base::kStatusInvalidOp) {
            // Not started, or stopped by the client: start again at a key frame later.
            if (s.flowing) {
                s.flowing = false;
                s.queue.clear();
            }
            return;
        }
        markGone(s); // the channel no longer exists
        return;
    }
}

void Recorder::Impl::markGone(Stream& s)
{
    liveStopped(s);
    s.gone = true;
}

void Recorder::Impl::senderLoop()
{
    auto lastAdvance = Clock::now();
    while (!quit) {
        {
            std::lock_guard lk(lock);
            const auto now = Clock::now();
            if (options.archive) {
                // The play groups move on with the wall time, whoever watches them.
                options.archive->advance(std::chrono::duration<double>(now - lastAdvance).count());
                lastAdvance = now;
            }
            uint32_t flowing = 0;
            for (auto it = streams.begin(); it != streams.end();) {
                Stream& s = it->second;
                if (s.gone && s.replied) {
                    if (auto sit = sessions.find(s.session);
                        sit != sessions.end() && sit->second.stream == s.handle)
                        sit->second.stream = 0;
                    retirePost(s, true); // its channel is gone, and with it the writer
                    it = streams.erase(it);
                    continue;
                }
                if (s.post) {
                    drainPost(s);
                    ++it;
                    continue;
                }
                const bool paused = !s.group && s.camera >= 1 && s.camera <= 64
                    && ((faults.pausedCameras >> (s.camera - 1)) & 1U);
                if (s.channelId && !s.gone && !faults.stall && !paused) {
                    pumpStream(s, now);
                    if (s.queue.size() > kMaxQueuedMessages)
                        s.queue.resize(kMaxQueuedMessages);
                }
                flowing += s.flowing ? 1 : 0;
                ++it;
            }
            stats.streaming = flowing;
            releaseRetired([](const RetiredCache& c, uint32_t) { return c.busy; }, 0);
            for (auto it = held.begin(); it != held.end();) {
                if (now < it->due || faults.stall) {
                    ++it;
                    continue;
                }
                if (sessions.count(it->session))
                    respond(it->session, it->replyKey, it->replyCode, it->response);
                it = held.erase(it);
            }
        }
        std::this_thread::sleep_for(kSendTick);
    }
}

} // namespace simulator::recorder
