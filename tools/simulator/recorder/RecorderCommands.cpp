// Remote-control commands: each is answered, refused or starts what it asks for.
#include "tools/simulator/recorder/RecorderImpl.h"

#include "kernel/rctl/RctlBytes.h"
#include <algorithm>
#include <cstring>

namespace simulator::recorder {

using namespace kernel::mct;
using namespace kernel::vtc;
using namespace kernel::rctl;
using namespace detail;

void Recorder::Impl::respond(uint16_t session, uint32_t replyKey, uint16_t replyCode, const RCTL_Response& r)
{
    const auto bytes = rctl_BuildResponse(r);
    VTCServerResponseRecord rec {};
    rec.session = session;
    // The client's sequence number travels in the top 16 bits of replyKey.
    rec.sequence = uint16_t(replyKey >> 16);
    // A response longer than the record's data area is cut to fit.
    rec.length = uint32_t(std::min(bytes.size(), sizeof rec.data));
    std::memcpy(rec.data, bytes.data(), rec.length);
    MCT_SendMessage(moduleId, replyCode, 0, vtcModule, 0, 0, &rec, sizeof rec);
    // Every answer counts as a command, refusals included, and lastCommand takes the answered
    // type.
    ++stats.commands;
    stats.lastCommand = r.CMDType;
}

StreamInfo Recorder::Impl::streamInfo(int camera, const RctlCommand& cmd) const
{
    // Laid out little-endian: capability at byte 0, width at 4, height at 8, the command's
    // waitMsec echoed at 12 and fps at 16. A default channel gives 352, 288 and 25. camera must
    // lie in 1..channels.size(), which callers check first.
    StreamInfo info {};
    const auto& c = options.channels[std::size_t(camera - 1)];
    le::putI32(&info[0], options.capability);
    le::put32(&info[4], uint32_t(c.width));
    le::put32(&info[8], uint32_t(c.height));
    le::putI32(&info[12], cmd.params.waitMsec);
    le::put32(&info[16], uint32_t(c.fps));
    return info;
}

void Recorder::Impl::onRequest(const VTCServerRequestNotice& n, uint16_t replyCode)
{
    auto sit = sessions.find(n.session);
    if (sit == sessions.end() || !sit->second.trusted || faults.stall)
        return; // unknown, foreign or stalled: no answer
    // Clamped so a notice claiming more than its data array holds is parsed only up to the array's
    // end.
    const std::size_t len = std::min<std::size_t>(n.length, sizeof n.data);
    const auto parsed = rctl_ParseCommand(std::span<const uint8_t>(n.data, len));
    RCTL_Response resp;
    if (!parsed) {
        // Not a command we know: answer with its type (when there is one) and a refusal.
        resp.Result = kRefused;
        // Bytes 16 and 17 carry the command type when the request is long enough, so even an
        // unparsed command is refused under its own type.
        resp.CMDType = len >= 18 ? le::get16(n.data + 16) : 0;
        respond(n.session, n.replyKey, replyCode, resp);
        return;
    }
    const RctlCommand& cmd = parsed.value;
    const uint16_t type = cmd.body.CMDType;
    const int camera = cmd.body.CamID;
    const bool cameraOk = camera >= 1 && std::size_t(camera) <= options.channels.size();
    resp.CMDType = type;
    replyCodeFor = replyCode;
    switch (type) {
    case RCTL_CMD_LiveStart:
    case RCTL_CMD_MultiStreamStart:
    case RCTL_CMD_PlaybackStart:
        if (!cameraOk)
            break;
        startStream(n.session, n.replyKey, replyCode, cmd);
        return;
    case RCTL_CMD_SwitchChannel:
    case RCTL_CMD_MultiStreamSwitch: {
        auto st = streams.find(sit->second.stream);
        // A switch needs the session's stream to still exist and not be gone; otherwise it is
        // refused like a bad camera.
        if (!cameraOk || st == streams.end() || st->second.gone)
            break;
        Stream& s = st->second;
        // The stop is logged for the old camera before camera changes, and the start for the new
        // one after, so the live log pairs each camera's start with its stop.
        liveStopped(s);
        s.camera = camera;
        liveStarted(s);
        // A fresh pacer plays the new camera's clip, frames queued for the old camera are dropped,
        // and the next frame is due at once.
        s.pacer = std::make_unique<media::FramePacer>(clips[std::size_t(camera - 1)]);
        s.queue.clear();
        s.nextDue = Clock::now();
        // With this fault the switch has already taken effect; only its answer waits in held until
        // its due time.
        if (faults.switchAnswerDelayMs > 0) {
            held.push_back({ Clock::now() + std::chrono::milliseconds(faults.switchAnswerDelayMs), n.session,
                n.replyKey, replyCode, streamAnswer(type, s, cmd) });
            return;
        }
        respond(n.session, n.replyKey, replyCode, streamAnswer(type, s, cmd));
        return;
    }
    case RCTL_CMD_LiveStop:
    case RCTL_CMD_PlaybackStop:
    case RCTL_CMD_AudioPostStop:
        // Recorded even for a camera out of range. The stop succeeds whether or not the session
        // had a stream.
        stats.lastStopCamera = uint16_t(camera);
        if (sit->second.stream)
            endStream(sit->second.stream);
        resp.Result = 0;
        respond(n.session, n.replyKey, replyCode, resp);
        return;
    case RCTL_CMD_SetEvent:
        sit->second.eventLink = true;
        ++stats.eventLinks;
        resp.Result = 0;
        respond(n.session, n.replyKey, replyCode, resp);
        return;
    case RCTL_CMD_GetCapability:
        ++stats.capabilityQueries;
        resp.Result = options.capability;
        respond(n.session, n.replyKey, replyCode, resp);
        return;
    case RCTL_CMD_SingleIFrame:
        if (!cameraOk)
            break;
        resp.Result = 0;
        respond(n.session, n.replyKey, replyCode, resp);
        // The answer goes out before the key frame is announced.
        announceIFrame(n.session, camera);
        return;
    case RCTL_CMD_AudioPostStart:
    case RCTL_CMD_MultiStreamAudioPostStart:
        // Only a session whose client sends media can carry the sound.
        if (!cameraOk || faults.refuseAudioPost || !sit->second.up)
            break;
        startPost(n.session, n.replyKey, replyCode, cmd);
        return;
    case RCTL_CMD_MultiStreamAudioPostSwitch: {
        auto st = streams.find(sit->second.stream);
        // A post switch needs this session's stream to be a post that is still present and already
        // answered.
        if (!cameraOk || faults.refuseAudioPost || st == streams.end() || !st->second.post || st->second.gone
            || !st->second.replied)
            break;
        Stream& s = st->second;
        drainPost(s); // what came so far belongs to the old camera
        posted[std::size_t(s.camera - 1)].active = false;
        s.camera = camera;
        s.audioFormat = cmd.body.parameter;
        PostedAudio& p = posted[std::size_t(camera - 1)];
        p.active = true;
        p.audioFormat = s.audioFormat;
        respond(n.session, n.replyKey, replyCode, streamAnswer(type, s, cmd));
        return;
    }
    default:
        break; // refused like an unknown camera
    }
    // Every refusal that reaches here counts as a refused start, except a rejected I-frame
    // request.
    if (type != RCTL_CMD_SingleIFrame && type != RCTL_CMD_SetEvent)
        ++stats.startsRefused;
    resp.Result = kRefused;
    respond(n.session, n.replyKey, replyCode, resp);
}

// The accepted answer to a start or a switch: the stream's channel and what it carries.
RCTL_Response Recorder::Impl::streamAnswer(uint16_t cmdType, const Stream& s, const RctlCommand& cmd) const
{
    RCTL_Response resp;
    resp.CMDType = cmdType;
    resp.Result = 0;
    resp.MemID = s.channelId;
    resp.hasStreamInfo = true;
    resp.streamInfo = streamInfo(s.camera, cmd);
    return resp;
}

void Recorder::Impl::refuse(uint16_t session, uint32_t replyKey, uint16_t replyCode, uint16_t cmdType)
{
    RCTL_Response resp;
    resp.CMDType = cmdType;
    resp.Result = kRefused;
    ++stats.startsRefused;
    respond(session, replyKey, replyCode, resp);
}

void Recorder::Impl::announceIFrame(uint16_t session, int camera)
{
    // camera must be in range; the caller checked it.
    const auto& clip = clips[std::size_t(camera - 1)];
    const uint32_t cookie = nextCookie++;
    const uint8_t* block = nullptr;
    uint32_t size = 0;
    {
        std::lock_guard sl(shared->lock);
        // Cookies only grow, so begin() is the oldest entry. At most kMaxAnnounced blocks are
        // kept.
        if (shared->announced.size() >= kMaxAnnounced)
            shared->announced.erase(shared->announced.begin()); // the oldest is long abandoned
        auto& bytes = shared->announced[cookie];
        // The block is copied into the shared state, which outlives this Recorder. The receiver
        // gets only its address below, so the entry has to stay in the map for as long as that
        // transfer reads it.
        bytes = clip.video.front().bytes; // the clip starts with a key frame
        block = bytes.data();
        size = uint32_t(bytes.size());
    }
    VTCServerAnnounceRecord r {};
    r.session = session;
    r.tag = media::decoderTypeOf(clip.wanted.codec); // names the codec the frame is in
    r.size = size;
    r.bufferAddress = reinterpret_cast<uintptr_t>(block);
    r.cookie = cookie;
    toVtc(VTC_Msg_ServerAnnounce, r);
}

} // namespace simulator::recorder
