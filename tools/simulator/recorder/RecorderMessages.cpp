// The transfer channel's notices to the server role: sessions up and down, command
// requests, channels prepared, closed and buffer transfers done.
#include "tools/simulator/recorder/RecorderImpl.h"

#include <algorithm>
#include <cstring>

namespace simulator::recorder {

using namespace kernel::mct;
using namespace kernel::vtc;
using namespace kernel::rctl;
using namespace detail;

// Runs on the `messages` thread until `quit`. Each receive waits at most `kReceiveWaitMs`, so
// `stop` can join within about that time. A zero code is skipped without handling.
void Recorder::Impl::messageLoop()
{
    // The 8-byte alignment suits the `memcpy` copies of records in `handle`.
    alignas(8) uint8_t buf[1024];
    while (!quit) {
        uint16_t from = 0;
        // In-out argument: the buffer's capacity goes in, and the received message length comes
        // back.
        uint16_t len = sizeof buf;
        const uint16_t code = MCT_ReceiveMessage(moduleId, &from, buf, &len, kReceiveWaitMs);
        if (code == 0)
            continue;
        // A reported length beyond the buffer is not handled; `MCT_PeekMessage` is called with
        // null outputs before the next receive.
        if (len > sizeof buf) {
            MCT_PeekMessage(moduleId, nullptr, nullptr, nullptr); // nothing of ours is that long
            continue;
        }
        handle(code, buf, len);
    }
}

// Every notice is handled under `lock`, the same lock the sender thread holds while pumping. The
// announce case then also takes `shared->lock`, so the order there is `lock` first, then
// `shared->lock`.
void Recorder::Impl::handle(uint16_t code, const uint8_t* buf, uint16_t len)
{
    // Copies a fixed-size record only when the message is at least that long; shorter messages are
    // ignored by each case that uses it.
    auto take = [&](auto& rec) {
        if (len < sizeof rec)
            return false;
        std::memcpy(&rec, buf, sizeof rec);
        return true;
    };
    std::lock_guard lk(lock);
    switch (code) {
    case VTC_Msg_ServerSessionUp: {
        VTCServerSessionUpNotice n {};
        if (!take(n))
            return;
        Session s;
        // The address field need not be NUL-terminated, so the copy stops at the field's size.
        s.address.assign(n.address, strnlen(n.address, sizeof n.address));
        // Clients reach the role only through the loopback front; anything else is not ours.
        s.trusted = isLoopbackAddress(s.address);
        s.up = n.up != 0;
        // A notice for a session id that already exists replaces the old entry.
        sessions[n.session] = s;
        ++stats.sessions;
        ++stats.sessionsOpened;
        stats.upSessions += s.up ? 1 : 0;
        return;
    }
    case VTC_Msg_ServerSessionDown: {
        VTCServerSessionDownNotice n {};
        if (!take(n))
            return;
        if (auto it = sessions.find(n.session); it != sessions.end()) {
            if (it->second.stream)
                if (auto st = streams.find(it->second.stream); st != streams.end())
                    markGone(st->second);
            // Both counters are decremented only when nonzero, so an unmatched down notice cannot
            // wrap them below zero.
            if (it->second.up && stats.upSessions)
                --stats.upSessions;
            sessions.erase(it);
            if (stats.sessions)
                --stats.sessions;
        }
        // Its channels and their writers are gone with it.
        releaseRetired(
            [](const RetiredCache& r, uint32_t session) { return r.session == session; }, n.session);
        return;
    }
    case VTC_Msg_ServerRequest:
    case VTC_Msg_ServerRequest2: {
        VTCServerRequestNotice n {};
        // A request may be shorter than the record, down to the start of `data`. `n` was zeroed
        // first, so the unsent tail stays zero.
        if (len < offsetof(VTCServerRequestNotice, data))
            return;
        std::memcpy(&n, buf, std::min<std::size_t>(len, sizeof n));
        // Each of the two request codes is answered with its own response code.
        onRequest(n, code == VTC_Msg_ServerRequest ? VTC_Msg_ServerResponse : VTC_Msg_ServerResponse2);
        return;
    }
    case VTC_Msg_ServerOpenChannel_Result: {
        VTCServerOpenChannelResult r {};
        if (!take(r))
            return;
        // `requesterChannelHandle` is the stream handle that `prepareChannel` put into the open
        // record.
        auto it = streams.find(r.requesterChannelHandle);
        if (it == streams.end())
            return;
        Stream& s = it->second;
        if (r.result != 0 || s.gone) {
            // `writerGone` is true only when the open itself failed. A stream that went away while
            // its channel succeeded passes false.
            dropRefused(s, r.result != 0); // a prepared channel may still be opened
            return;
        }
        s.channelId = r.channelId;
        RctlCommand cmd;
        cmd.body.CamID = uint16_t(s.camera);
        respond(s.session, s.replyKey, replyCodeFor, streamAnswer(s.cmdType, s, cmd));
        // `replied` lets the sender loop remove the stream once it is also gone.
        s.replied = true;
        liveStarted(s);
        if (s.post) {
            // `camera` is 1-based, so camera 1 uses `posted[0]`.
            PostedAudio& p = posted[std::size_t(s.camera - 1)];
            ++p.posts;
            p.active = true;
            p.audioFormat = s.audioFormat;
        }
        return;
    }
    case VTC_Msg_ServerChannelClosed: {
        VTCCodeHandle r {};
        if (take(r)) {
            // The stream is only marked here; the sender loop erases it once it has been answered.
            if (auto it = streams.find(r.handle); it != streams.end())
                markGone(it->second);
            releaseRetired([](const RetiredCache& c, uint32_t h) { return c.handle == h; }, r.handle);
        }
        return;
    }
    case VTC_Msg_ServerCloseChannel_Result: {
        VTCServerCloseChannelResult r {};
        if (take(r)) {
            if (auto it = streams.find(r.requesterChannelHandle); it != streams.end())
                markGone(it->second);
            releaseRetired(
                [](const RetiredCache& c, uint32_t h) { return c.handle == h; }, r.requesterChannelHandle);
        }
        return;
    }
    case VTC_Msg_ServerAnnounce_Result: {
        VTCCodeHandle r {};
        if (take(r)) {
            std::lock_guard sl(shared->lock);
            // The shared lock is taken inside `lock`, which `handle` already holds.
            shared->announced.erase(r.handle);
        }
        return;
    }
    default:
        return;
    }
}

} // namespace simulator::recorder
