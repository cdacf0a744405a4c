// The simulated recorder: the server role's user module (sessions, command requests,
// data channels, buffer transfers) and the thread that paces frames into the channels.
#include "tools/simulator/recorder/Recorder.h"

#include "kernel/mct/MessageCodes.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/media/MediaPoolManager.h"
#include "kernel/memchan/FrameFormat.h"
#include "kernel/rctl/RctlBytes.h"
#include "kernel/rctl/RctlCommands.h"
#include "kernel/rctl/RctlNotify.h"
#include "kernel/vtc/VtcMessages.h"
#include "kernel/vtc/VtcModule.h"
#include "tools/simulator/recorder/LoopbackFront.h"

#include <asio/ip/address_v4.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace simulator::recorder {

using namespace kernel::mct;
using namespace kernel::vtc;
using namespace kernel::rctl;
namespace mem = kernel::memchan;
namespace mpm = kernel::media;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint16_t kReceiveWaitMs = 20;
constexpr auto kSendTick = std::chrono::milliseconds(4);
constexpr std::size_t kMaxQueuedMessages = 8;
constexpr std::size_t kMaxAnnounced = 16;
constexpr uint16_t kChannelKindCache = 1;
constexpr uint32_t kSideLive = 2;
constexpr uint32_t kSideEveryFrame = 1; // audio post: the recorder keeps every frame
// Media pools for posted sound, made at the first post (in a process that also runs a
// client, the client's pools are already there and are shared).
constexpr uint32_t kPoolAudioFrames = 512;
constexpr uint32_t kPoolMediaBuffers = 8;
constexpr uint32_t kPoolVideoFrames = 8;
constexpr int32_t kCacheBusy = -23; // MPM_Destroy_Cache: a session still holds the cache
constexpr uint32_t kPostCacheSlots = 64;
constexpr int32_t kRefused = -1;

// Only one recorder can own the process's transfer-channel server role.
std::atomic<bool> g_serverRoleTaken { false };

// What outlives a Recorder inside the transfer channel's module: the login check it
// installed and the blocks of buffer transfers still being written.
struct SharedState {
    std::mutex lock;
    bool open = false;
    bool refuse = false;
    std::string user, password;
    std::atomic<uint64_t> accepted { 0 }, refused { 0 };
    std::map<uint32_t, std::vector<uint8_t>> announced; // cookie -> block

    bool check(std::string_view u, std::string_view p)
    {
        std::lock_guard lk(lock);
        const bool ok = open && !refuse && u == user && p == password;
        (ok ? accepted : refused)++;
        return ok;
    }
};

struct Session {
    std::string address;
    bool trusted = false; // came through the loopback front
    bool up = false; // its client sends media (audio post)
    uint32_t stream = 0; // handle of its stream, 0 for none
    bool eventLink = false; // its client registered for events
};

struct Stream {
    uint32_t handle = 0;
    uint16_t session = 0;
    uint16_t channelId = 0; // 0 until the server role prepared the channel
    int camera = 1;
    uint16_t cmdType = 0;
    uint32_t replyKey = 0; // the start command still to be answered
    bool replied = false;
    bool flowing = false; // the client started the channel and frames go out
    bool gone = false;
    bool live = false; // its live start is logged and its stop not yet
    uint16_t seq = 0;
    std::unique_ptr<media::FramePacer> pacer;
    uint32_t group = 0; // the archive's play group of a playback stream, 0 for live
    int64_t shown = 0; // the group position of the last frame sent
    Clock::time_point nextDue {};
    Clock::time_point t0 {};
    std::deque<std::vector<uint8_t>> queue;
    // Audio post: the client's sound arrives in this media cache and is read by `reader`.
    bool post = false;
    int32_t cache = -1;
    int32_t reader = -1;
    uint32_t audioFormat = 0;
};

// A post's media cache kept until the channel that writes into it is gone.
// An answer a fault holds back until it is due.
struct HeldAnswer {
    Clock::time_point due;
    uint16_t session = 0;
    uint32_t replyKey = 0;
    uint16_t replyCode = 0;
    RCTL_Response response;
};

struct RetiredCache {
    uint32_t handle = 0;
    uint16_t session = 0;
    int32_t cache = -1;
    int32_t reader = -1;
    bool busy = false; // its writer is gone but still held the cache: the sender loop retries
};

std::vector<uint8_t> videoMessage(uint16_t channelId, uint16_t seq, const media::Frame& f,
    const ChannelOptions& c, bool garbage, std::mt19937& rng, std::optional<int64_t> stamp = std::nullopt)
{
    mem::VTC_FrameHeader h;
    h.channelId = channelId;
    h.sequence = seq;
    h.type = mem::kMsgVideoFrame;
    h.length = uint32_t(mem::kVideoInfoBytes);
    mem::VTC_VideoInfo info;
    info.attributes[0] = uint32_t(c.width);
    info.attributes[1] = uint32_t(c.height);
    info.attributes[2] = uint32_t(c.fps);
    info.frameSize = uint32_t(f.bytes.size());
    info.bufferCount = uint32_t((f.bytes.size() + 1599) / 1600);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    info.sec = uint32_t(std::chrono::duration_cast<std::chrono::seconds>(now).count());
    info.ms = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
    if (stamp) { // recorded video carries the archive time it shows
        info.sec = uint32_t(*stamp);
        info.ms = 0;
    }
    info.streamType = f.streamType;
    info.keyFrame = f.key ? 1 : 0;
    info.lastAttributeZero = 1;
    std::vector<uint8_t> out(mem::kFrameHeaderBytes + mem::kVideoInfoBytes + f.bytes.size());
    std::size_t n = mem::kFrameHeaderBytes;
    mem::VTC_PackFrameHeader(h, std::span(out).first(n), n);
    n = mem::kVideoInfoBytes;
    mem::VTC_PackVideoInfo(info, std::span(out).subspan(mem::kFrameHeaderBytes, n), n);
    auto body = std::span(out).subspan(mem::kFrameHeaderBytes + mem::kVideoInfoBytes);
    if (garbage) {
        for (auto& b : body)
            b = uint8_t(rng());
    } else {
        std::copy(f.bytes.begin(), f.bytes.end(), body.begin());
    }
    return out;
}

std::vector<uint8_t> audioMessage(uint16_t channelId, uint16_t seq, const media::Frame& f)
{
    mem::VTC_FrameHeader h;
    h.channelId = channelId;
    h.sequence = seq;
    h.type = mem::kMsgAudioFrame;
    h.length = uint32_t(mem::kAudioInfoBytes);
    mem::VTC_AudioInfo info;
    info.totalLength = uint32_t(f.bytes.size());
    info.streamType = f.streamType;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    info.sec = uint32_t(std::chrono::duration_cast<std::chrono::seconds>(now).count());
    info.ms = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
    info.single = 1;
    std::vector<uint8_t> out(mem::kFrameHeaderBytes + mem::kAudioInfoBytes + f.bytes.size());
    std::size_t n = mem::kFrameHeaderBytes;
    mem::VTC_PackFrameHeader(h, std::span(out).first(n), n);
    n = mem::kAudioInfoBytes;
    mem::VTC_PackAudioInfo(info, std::span(out).subspan(mem::kFrameHeaderBytes, n), n);
    std::copy(
        f.bytes.begin(), f.bytes.end(), out.begin() + long(mem::kFrameHeaderBytes + mem::kAudioInfoBytes));
    return out;
}

} // namespace

bool isLoopbackAddress(const std::string& address)
{
    asio::error_code ec;
    const auto a = asio::ip::make_address_v4(address, ec);
    return !ec && a.is_loopback();
}

struct Recorder::Impl {
    Options options;
    mutable std::mutex lock; // everything below
    Faults faults;
    bool running = false;
    bool ownsRole = false;
    bool vtcStarted = false;
    bool mctStarted = false;
    uint16_t moduleId = 0;
    uint16_t vtcModule = 0;
    std::shared_ptr<SharedState> shared = std::make_shared<SharedState>();
    std::vector<media::Clip> clips; // one per camera
    LoopbackFront front;
    std::map<uint16_t, Session> sessions;
    std::map<uint32_t, Stream> streams;
    uint32_t nextHandle = 1;
    uint32_t nextCookie = 1;
    Stats stats;
    std::vector<PostedAudio> posted; // one per camera
    std::vector<LiveSessionEvent> liveLog;
    std::vector<RetiredCache> retired;
    std::vector<HeldAnswer> held;
    bool poolsStarted = false;
    std::atomic<bool> quit { false };
    std::thread messages;
    std::thread sender;
    std::mt19937 rng { 12345 };

    bool start(std::string* error);
    void stop();
    void messageLoop();
    void senderLoop();
    void handle(uint16_t code, const uint8_t* buf, uint16_t len);
    void onRequest(const VTCServerRequestNotice& n, uint16_t replyCode);
    void respond(uint16_t session, uint32_t replyKey, uint16_t replyCode, const RCTL_Response& r);
    StreamInfo streamInfo(int camera, const RctlCommand& cmd) const;
    RCTL_Response streamAnswer(uint16_t cmdType, const Stream& s, const RctlCommand& cmd) const;
    void refuse(uint16_t session, uint32_t replyKey, uint16_t replyCode, uint16_t cmdType);
    Stream& beginStream(
        uint32_t handle, uint16_t session, uint32_t replyKey, uint16_t replyCode, const RctlCommand& cmd);
    void prepareChannel(Stream& s, uint16_t cacheId, uint32_t side);
    void dropRefused(Stream& s, bool writerGone);
    void startStream(uint16_t session, uint32_t replyKey, uint16_t replyCode, const RctlCommand& cmd);
    void endStream(uint32_t handle);
    void startPost(uint16_t session, uint32_t replyKey, uint16_t replyCode, const RctlCommand& cmd);
    void drainPost(Stream& s);
    void retirePost(Stream& s, bool writerGone);
    void releaseRetired(bool (*match)(const RetiredCache&, uint32_t), uint32_t key);
    bool releaseCache(int32_t cache, int32_t reader);
    void announceIFrame(uint16_t session, int camera);
    void liveStarted(Stream& s);
    void liveStopped(Stream& s);
    void logLive(Stream& s, bool start);
    void markGone(Stream& s);
    void pumpStream(Stream& s, Clock::time_point now);
    template <class T> bool toVtc(uint16_t code, const T& payload)
    {
        return MCT_SendMessage(moduleId, code, 0, vtcModule, 0, 0, &payload, sizeof payload) == 0;
    }
    uint16_t replyCodeFor = VTC_Msg_ServerResponse;
};

bool Recorder::Impl::start(std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        stop();
        return false;
    };
    if (!isLoopbackAddress(options.address))
        return fail("the recorder listens on loopback addresses only, not " + options.address);
    if (options.channels.empty() || options.channels.size() > 64)
        return fail("a recorder has 1 to 64 channels");
    if (options.capability < 0 || options.capability > 2)
        return fail("capability must be 0, 1 or 2");
    bool expected = false;
    if (!g_serverRoleTaken.compare_exchange_strong(expected, true))
        return fail("another simulated recorder runs in this process");
    ownsRole = true;

    const auto cache = options.mediaCache.empty() ? media::defaultCacheDir() : options.mediaCache;
    clips.clear();
    for (std::size_t i = 0; i < options.channels.size(); ++i) {
        const auto& c = options.channels[i];
        media::ClipParams wanted;
        wanted.codec = c.codec;
        wanted.width = c.width;
        wanted.height = c.height;
        wanted.fps = c.fps;
        wanted.channel = int(i + 1);
        wanted.audio = c.audio;
        wanted.audioCodec = c.audioCodec;
        wanted.bFrames = c.bFrames;
        wanted.colourIndex = c.colourIndex;
        std::string why;
        auto clip = media::loadClip(wanted, cache, &why);
        if (!clip)
            return fail("channel " + std::to_string(i + 1) + ": " + why);
        clips.push_back(std::move(*clip));
    }

    {
        std::lock_guard lk(shared->lock);
        shared->user = options.user;
        shared->password = options.password;
        shared->refuse = faults.refuseLogins;
        shared->open = true;
    }
    MCT_InitLibrary();
    MCT_Init();
    mctStarted = true;
    const int id = MCT_RegisterModule(MCT_CLASS_CONTROL, 0);
    if (id <= 0)
        return fail("cannot register with the message framework");
    moduleId = uint16_t(id);

    VTCSettings settings;
    settings.anyServerPort = true;
    settings.serverListenAddress = "127.0.0.1"; // the relay in front is the only way in
    if (options.keepAliveSeconds)
        settings.serverKeepAliveSeconds = options.keepAliveSeconds;
    if (options.connectTimeoutMs)
        settings.connectTimeout = std::chrono::milliseconds(options.connectTimeoutMs);
    settings.checkLogin = [s = shared](std::string_view u, std::string_view p) { return s->check(u, p); };
    VTC_Configure(settings);
    VTCClientConfig client { options.clientUpSessions, options.clientSessions };
    VTCServerConfig server { options.sessions, 0, 0, moduleId, options.sessions };
    if (VTC_Initial(&client, &server, &vtcModule) != 0)
        return fail("cannot start the transfer channel");
    vtcStarted = true;
    VTC_GetModuleID(&vtcModule);
    const uint16_t backend = VTC_ServerPort();
    if (backend == 0)
        return fail("the transfer channel already ran without a server role; start the recorder first");
    if (!front.start(options.address, options.port, backend, error)) {
        const std::string why = error ? *error : std::string("cannot listen");
        return fail(why);
    }
    front.setStalled(faults.stall);
    posted.assign(options.channels.size(), PostedAudio {});
    for (std::size_t i = 0; i < posted.size(); ++i)
        posted[i].camera = int(i + 1);
    quit = false;
    running = true;
    messages = std::thread([this] { messageLoop(); });
    sender = std::thread([this] { senderLoop(); });
    return true;
}

void Recorder::Impl::stop()
{
    quit = true;
    if (messages.joinable())
        messages.join();
    if (sender.joinable())
        sender.join();
    front.stop();
    {
        std::lock_guard lk(shared->lock);
        shared->open = false;
    }
    if (vtcStarted) {
        VTC_Deinit();
        vtcStarted = false;
    }
    {
        // The transfer channel is gone, and with it every writer of the post caches.
        std::lock_guard lk(lock);
        for (auto& [handle, st] : streams)
            if (st.post)
                retirePost(st, true);
        releaseRetired([](const RetiredCache&, uint32_t) { return true; }, 0);
        if (poolsStarted) {
            mpm::MPM_Deinit();
            poolsStarted = false;
        }
        retired.clear(); // the pools are gone, and with them any cache still held
    }
    if (moduleId) {
        MCT_UnregisterModule(moduleId);
        moduleId = 0;
    }
    if (mctStarted) {
        MCT_Deinit();
        MCT_ShutdownLibrary();
        mctStarted = false;
    }
    if (ownsRole) {
        g_serverRoleTaken = false;
        ownsRole = false;
    }
    std::lock_guard lk(lock);
    for (auto& [handle, st] : streams)
        liveStopped(st);
    sessions.clear();
    streams.clear();
    running = false;
}

void Recorder::Impl::messageLoop()
{
    alignas(8) uint8_t buf[1024];
    while (!quit) {
        uint16_t from = 0;
        uint16_t len = sizeof buf;
        const uint16_t code = MCT_ReceiveMessage(moduleId, &from, buf, &len, kReceiveWaitMs);
        if (code == 0)
            continue;
        if (len > sizeof buf) {
            MCT_PeekMessage(moduleId, nullptr, nullptr, nullptr); // nothing of ours is that long
            continue;
        }
        handle(code, buf, len);
    }
}

void Recorder::Impl::handle(uint16_t code, const uint8_t* buf, uint16_t len)
{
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
        s.address.assign(n.address, strnlen(n.address, sizeof n.address));
        // Clients reach the role only through the loopback front; anything else is not ours.
        s.trusted = isLoopbackAddress(s.address);
        s.up = n.up != 0;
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
        if (len < offsetof(VTCServerRequestNotice, data))
            return;
        std::memcpy(&n, buf, std::min<std::size_t>(len, sizeof n));
        onRequest(n, code == VTC_Msg_ServerRequest ? VTC_Msg_ServerResponse : VTC_Msg_ServerResponse2);
        return;
    }
    case VTC_Msg_ServerOpenChannel_Result: {
        VTCServerOpenChannelResult r {};
        if (!take(r))
            return;
        auto it = streams.find(r.requesterChannelHandle);
        if (it == streams.end())
            return;
        Stream& s = it->second;
        if (r.result != 0 || s.gone) {
            dropRefused(s, r.result != 0); // a prepared channel may still be opened
            return;
        }
        s.channelId = r.channelId;
        RctlCommand cmd;
        cmd.body.CamID = uint16_t(s.camera);
        respond(s.session, s.replyKey, replyCodeFor, streamAnswer(s.cmdType, s, cmd));
        s.replied = true;
        liveStarted(s);
        if (s.post) {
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
            shared->announced.erase(r.handle);
        }
        return;
    }
    default:
        return;
    }
}

void Recorder::Impl::respond(uint16_t session, uint32_t replyKey, uint16_t replyCode, const RCTL_Response& r)
{
    const auto bytes = rctl_BuildResponse(r);
    VTCServerResponseRecord rec {};
    rec.session = session;
    rec.sequence = uint16_t(replyKey >> 16);
    rec.length = uint32_t(std::min(bytes.size(), sizeof rec.data));
    std::memcpy(rec.data, bytes.data(), rec.length);
    MCT_SendMessage(moduleId, replyCode, 0, vtcModule, 0, 0, &rec, sizeof rec);
    ++stats.commands;
    stats.lastCommand = r.CMDType;
}

StreamInfo Recorder::Impl::streamInfo(int camera, const RctlCommand& cmd) const
{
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
    const std::size_t len = std::min<std::size_t>(n.length, sizeof n.data);
    const auto parsed = rctl_ParseCommand(std::span<const uint8_t>(n.data, len));
    RCTL_Response resp;
    if (!parsed) {
        // Not a command we know: answer with its type (when there is one) and a refusal.
        resp.Result = kRefused;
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
        if (!cameraOk || st == streams.end() || st->second.gone)
            break;
        Stream& s = st->second;
        liveStopped(s);
        s.camera = camera;
        liveStarted(s);
        s.pacer = std::make_unique<media::FramePacer>(clips[std::size_t(camera - 1)]);
        s.queue.clear();
        s.nextDue = Clock::now();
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

void Recorder::Impl::announceIFrame(uint16_t session, int camera)
{
    const auto& clip = clips[std::size_t(camera - 1)];
    const uint32_t cookie = nextCookie++;
    const uint8_t* block = nullptr;
    uint32_t size = 0;
    {
        std::lock_guard sl(shared->lock);
        if (shared->announced.size() >= kMaxAnnounced)
            shared->announced.erase(shared->announced.begin()); // the oldest is long abandoned
        auto& bytes = shared->announced[cookie];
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

void Recorder::Impl::liveStarted(Stream& s)
{
    const bool liveKind = s.cmdType == RCTL_CMD_LiveStart || s.cmdType == RCTL_CMD_MultiStreamStart;
    if (s.live || s.post || s.gone || !s.replied || !liveKind)
        return;
    logLive(s, true);
}

void Recorder::Impl::liveStopped(Stream& s)
{
    if (!s.live)
        return;
    logLive(s, false);
}

void Recorder::Impl::logLive(Stream& s, bool start)
{
    s.live = start;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
    liveLog.push_back({ s.camera, start, ms.count(), s.handle });
    if (options.onLiveSession)
        options.onLiveSession(liveLog.back());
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

// ---- Recorder ----

Recorder::Recorder(Options options)
    : impl_(std::make_unique<Impl>())
{
    impl_->options = std::move(options);
    impl_->faults = impl_->options.faults;
}

Recorder::~Recorder()
{
    stop();
}

bool Recorder::start(std::string* error)
{
    if (running()) {
        if (error)
            *error = "already running";
        return false;
    }
    return impl_->start(error);
}

void Recorder::stop()
{
    impl_->stop();
}

bool Recorder::running() const
{
    std::lock_guard lk(impl_->lock);
    return impl_->running;
}

const std::string& Recorder::address() const
{
    return impl_->options.address;
}

uint16_t Recorder::port() const
{
    return running() ? impl_->front.port() : 0;
}

void Recorder::setFaults(const Faults& faults)
{
    {
        std::lock_guard lk(impl_->lock);
        impl_->faults = faults;
    }
    {
        std::lock_guard sl(impl_->shared->lock);
        impl_->shared->refuse = faults.refuseLogins;
    }
    impl_->front.setStalled(faults.stall);
}

Faults Recorder::faults() const
{
    std::lock_guard lk(impl_->lock);
    return impl_->faults;
}

void Recorder::dropConnections()
{
    if (running())
        impl_->front.dropAll();
}

int Recorder::pushEvent(int channel, uint32_t event, uint32_t time)
{
    std::lock_guard lk(impl_->lock);
    if (!impl_->running)
        return 0;
    RCTL_RemoteEvent ev;
    ev.time = time;
    ev.event = event;
    ev.channel = static_cast<uint16_t>(channel);
    const std::vector<uint8_t> note = rctl_BuildNotify(kNotifyRemoteEvent, ev);
    int pushed = 0;
    for (const auto& [id, session] : impl_->sessions) {
        if (!session.eventLink || !session.trusted)
            continue;
        VTCServerDataRecord d {};
        d.session = id;
        d.length = static_cast<uint16_t>(note.size());
        d.cookie = impl_->nextCookie++;
        std::memcpy(d.data, note.data(), note.size());
        if (impl_->toVtc(VTC_Msg_ServerData, d))
            ++pushed;
    }
    impl_->stats.eventsPushed += static_cast<uint64_t>(pushed);
    return pushed;
}

std::vector<PostedAudio> Recorder::postedAudio() const
{
    std::lock_guard lk(impl_->lock);
    for (auto& [handle, s] : impl_->streams)
        if (s.post)
            impl_->drainPost(s);
    return impl_->posted;
}

std::vector<LiveSessionEvent> Recorder::liveSessions() const
{
    std::lock_guard lk(impl_->lock);
    return impl_->liveLog;
}

Stats Recorder::stats() const
{
    std::lock_guard lk(impl_->lock);
    Stats s = impl_->stats;
    s.loginsAccepted = impl_->shared->accepted;
    s.loginsRefused = impl_->shared->refused;
    return s;
}

} // namespace simulator::recorder
