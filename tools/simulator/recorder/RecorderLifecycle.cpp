// Starting and stopping the simulated recorder: media, message framework, transfer channel,
// the loopback front and the two threads.
#include "tools/simulator/recorder/RecorderImpl.h"

#include "kernel/media/MediaPoolManager.h"
#include "kernel/vtc/VtcModule.h"
#include <string>

namespace simulator::recorder {

using namespace kernel::mct;
using namespace kernel::vtc;
using namespace kernel::rctl;
using namespace detail;
namespace mpm = kernel::media;

namespace {

// Only one recorder can own the process's transfer-channel server role.
std::atomic<bool> g_serverRoleTaken { false };

} // namespace

// Each failing check returns through `fail`, so whatever was already acquired is torn down again
// by `stop`, which undoes only the steps whose flags are set. The order is validation, the
// process-wide role, one clip per channel, the login state, the message framework, the transfer
// channel, the front, and finally the two threads.
bool Recorder::Impl::start(std::string* error)
{
    // Stores the reason only when the caller passed an error string, then calls `stop`; stop is
    // safe at any stage because it tests `ownsRole`, `mctStarted`, `moduleId` and `vtcStarted`
    // before each teardown.
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        stop();
        return false;
    };
    if (!isLoopbackAddress(options.address))
        return fail("the recorder listens on loopback addresses only, not " + options.address);
    // The 64 limit matches the sender loop's paused-camera test, which reads bit `camera - 1` of
    // `faults.pausedCameras` for cameras 1 to 64.
    if (options.channels.empty() || options.channels.size() > 64)
        return fail("a recorder has 1 to 64 channels");
    if (options.capability < 0 || options.capability > 2)
        return fail("capability must be 0, 1 or 2");
    bool expected = false;
    // Only the first caller turns the flag from false to true; a second recorder in the same
    // process fails here, as the LoginsAreChecked test expects.
    if (!g_serverRoleTaken.compare_exchange_strong(expected, true))
        return fail("another simulated recorder runs in this process");
    // Set only by the winner, so a losing recorder's `stop` never clears the flag that another
    // recorder still holds.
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
        // Channel numbers are 1-based: index 0 loads channel 1. Later code indexes `clips` and
        // `posted` with `camera - 1`.
        wanted.channel = int(i + 1);
        wanted.audio = c.audio;
        wanted.audioCodec = c.audioCodec;
        wanted.bFrames = c.bFrames;
        wanted.colourIndex = c.colourIndex;
        std::string why;
        auto clip = media::loadClip(wanted, cache, &why);
        // Reports the 1-based channel together with the loader's reason, for example "channel 2: "
        // followed by that reason.
        if (!clip)
            return fail("channel " + std::to_string(i + 1) + ": " + why);
        clips.push_back(std::move(*clip));
    }

    {
        // The login state is filled in before the transfer channel exists, so `checkLogin` can
        // never see it half set.
        std::lock_guard lk(shared->lock);
        shared->user = options.user;
        shared->password = options.password;
        shared->refuse = faults.refuseLogins;
        shared->open = true;
    }
    MCT_InitLibrary();
    MCT_Init();
    // Set right after init, before registration can fail, so `stop` still shuts the library down.
    mctStarted = true;
    const int id = MCT_RegisterModule(MCT_CLASS_CONTROL, 0);
    if (id <= 0)
        return fail("cannot register with the message framework");
    moduleId = uint16_t(id);

    VTCSettings settings;
    // The transfer channel picks its own port, which is read back at `VTC_ServerPort` and handed
    // to the front as its backend.
    settings.anyServerPort = true;
    settings.serverListenAddress = "127.0.0.1"; // the relay in front is the only way in
    if (options.keepAliveSeconds)
        settings.serverKeepAliveSeconds = options.keepAliveSeconds;
    if (options.connectTimeoutMs)
        settings.connectTimeout = std::chrono::milliseconds(options.connectTimeoutMs);
    // Captures a copy of `shared` rather than `this`, and every login goes through `check`.
    settings.checkLogin = [s = shared](std::string_view u, std::string_view p) { return s->check(u, p); };
    VTC_Configure(settings);
    VTCClientConfig client { options.clientUpSessions, options.clientSessions };
    VTCServerConfig server { options.sessions, 0, 0, moduleId, options.sessions };
    if (VTC_Initial(&client, &server, &vtcModule) != 0)
        return fail("cannot start the transfer channel");
    vtcStarted = true;
    VTC_GetModuleID(&vtcModule);
    const uint16_t backend = VTC_ServerPort();
    // A zero port is treated as the transfer channel having no server role, which the message
    // describes as it having run before the recorder.
    if (backend == 0)
        return fail("the transfer channel already ran without a server role; start the recorder first");
    if (!front.start(options.address, options.port, backend, error)) {
        // Copies the front's message, or a fallback when the caller gave no error string, before
        // `fail` writes it back.
        const std::string why = error ? *error : std::string("cannot listen");
        return fail(why);
    }
    front.setStalled(faults.stall);
    // One entry per channel, with camera numbers 1 to N matching the indexing by `camera - 1`.
    posted.assign(options.channels.size(), PostedAudio {});
    for (std::size_t i = 0; i < posted.size(); ++i)
        posted[i].camera = int(i + 1);
    // `quit` is cleared before the threads start, because both loops exit as soon as they read it
    // as true.
    quit = false;
    running = true;
    messages = std::thread([this] { messageLoop(); });
    sender = std::thread([this] { senderLoop(); });
    return true;
}

// Joins the threads first, so neither loop touches the front, the transfer channel or the pools
// while they are being shut down. The streams and sessions are cleared last.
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
        // Marks the login state closed under its own lock.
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
        // The predicate accepts every retired cache, so all of them are released before the pools
        // go.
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
        // Frees the role so that another recorder in this process can start.
        g_serverRoleTaken = false;
        ownsRole = false;
    }
    std::lock_guard lk(lock);
    // Every stream still present gets `liveStopped` before the map is emptied.
    for (auto& [handle, st] : streams)
        liveStopped(st);
    sessions.clear();
    streams.clear();
    running = false;
}

} // namespace simulator::recorder
