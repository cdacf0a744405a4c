#pragma once
// The simulated recorder's inner state, shared by the files that make it up: the sessions
// and streams it serves, what outlives it in the transfer channel, and Recorder::Impl.
// Private to simulator_recorder.
#include "kernel/mct/MessageFramework.h"
#include "kernel/rctl/RctlCommands.h"
#include "kernel/vtc/VtcMessages.h"
#include "tools/simulator/recorder/LoopbackFront.h"
#include "tools/simulator/recorder/Recorder.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace simulator::recorder {

namespace detail {

using Clock = std::chrono::steady_clock;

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
    kernel::rctl::RCTL_Response response;
};

// A post's media cache kept until the channel that writes into it is gone.
struct RetiredCache {
    uint32_t handle = 0;
    uint16_t session = 0;
    int32_t cache = -1;
    int32_t reader = -1;
    bool busy = false; // its writer is gone but still held the cache: the sender loop retries
};

} // namespace detail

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
    std::shared_ptr<detail::SharedState> shared = std::make_shared<detail::SharedState>();
    std::vector<media::Clip> clips; // one per camera
    LoopbackFront front;
    std::map<uint16_t, detail::Session> sessions;
    std::map<uint32_t, detail::Stream> streams;
    uint32_t nextHandle = 1;
    uint32_t nextCookie = 1;
    Stats stats;
    std::vector<PostedAudio> posted; // one per camera
    std::vector<LiveSessionEvent> liveLog;
    std::vector<detail::RetiredCache> retired;
    std::vector<detail::HeldAnswer> held;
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
    void onRequest(const kernel::vtc::VTCServerRequestNotice& n, uint16_t replyCode);
    void respond(
        uint16_t session, uint32_t replyKey, uint16_t replyCode, const kernel::rctl::RCTL_Response& r);
    kernel::rctl::StreamInfo streamInfo(int camera, const kernel::rctl::RctlCommand& cmd) const;
    kernel::rctl::RCTL_Response streamAnswer(
        uint16_t cmdType, const detail::Stream& s, const kernel::rctl::RctlCommand& cmd) const;
    void refuse(uint16_t session, uint32_t replyKey, uint16_t replyCode, uint16_t cmdType);
    detail::Stream& beginStream(uint32_t handle, uint16_t session, uint32_t replyKey, uint16_t replyCode,
        const kernel::rctl::RctlCommand& cmd);
    void prepareChannel(detail::Stream& s, uint16_t cacheId, uint32_t side);
    void dropRefused(detail::Stream& s, bool writerGone);
    void startStream(
        uint16_t session, uint32_t replyKey, uint16_t replyCode, const kernel::rctl::RctlCommand& cmd);
    void endStream(uint32_t handle);
    void startPost(
        uint16_t session, uint32_t replyKey, uint16_t replyCode, const kernel::rctl::RctlCommand& cmd);
    void drainPost(detail::Stream& s);
    void retirePost(detail::Stream& s, bool writerGone);
    void releaseRetired(bool (*match)(const detail::RetiredCache&, uint32_t), uint32_t key);
    bool releaseCache(int32_t cache, int32_t reader);
    void announceIFrame(uint16_t session, int camera);
    void liveStarted(detail::Stream& s);
    void liveStopped(detail::Stream& s);
    void logLive(detail::Stream& s, bool start);
    void markGone(detail::Stream& s);
    void pumpStream(detail::Stream& s, detail::Clock::time_point now);
    template <class T> bool toVtc(uint16_t code, const T& payload)
    {
        return kernel::mct::MCT_SendMessage(moduleId, code, 0, vtcModule, 0, 0, &payload, sizeof payload)
            == 0;
    }
    uint16_t replyCodeFor = kernel::mct::VTC_Msg_ServerResponse;
};

} // namespace simulator::recorder
