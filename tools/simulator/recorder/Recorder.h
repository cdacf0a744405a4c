#pragma once
// One simulated recorder's video side, in-process: it takes logins on the transfer
// channel (server role), answers the remote-control commands of live clients and
// streams each channel's frames into the data channels they open.
//
// The transfer channel is one module per process, so one Recorder runs at a time in a
// process (start() fails while another runs). Start it before any in-process client:
// the first start of the module decides its client sessions (Options::clientSessions).
// Every member may be called from any thread.
#include "tools/simulator/archive/Archive.h"
#include "tools/simulator/media/MediaSource.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace simulator::recorder {

struct ChannelOptions {
    media::VideoCodec codec = media::VideoCodec::H264;
    int width = 352;
    int height = 288;
    int fps = 25;
    bool audio = false; // audio next to the video
    media::AudioCodec audioCodec = media::AudioCodec::G711;
    bool bFrames = false; // H.264 / MPEG-4 with B-frames (media::ClipParams::bFrames)
    int colourIndex = -1; // >= 0: the picture is media::uniqueColour(colourIndex)
};

// One end of a live stream of a camera: a live start is logged once its channel is open and
// answered, its stop when the client stops it, switches away or its session or channel goes.
struct LiveSessionEvent {
    int camera = 0; // counted from 1
    bool start = false; // false: stop
    int64_t monotonicMs = 0; // steady clock, comparable between processes of one machine
    uint32_t stream = 0; // pairs a stop with its start
};

// Faults a test or the program switches on and off while the recorder runs.
struct Faults {
    bool refuseLogins = false; // every login is refused as bad credentials
    bool stall = false; // no answers, no frames; sockets stay open
    bool garbageFrames = false; // frames keep their headers but carry random bytes
    bool refuseAudioPost = false; // audio-post starts and switches are refused
    uint32_t switchAnswerDelayMs = 0; // camera switches are made at once but answered this late
    uint64_t pausedCameras = 0; // bit c - 1: camera c sends no live frames (video loss)
};

struct Options {
    std::string address = "127.0.0.1"; // loopback only: anything else is refused
    uint16_t port = 0; // 0: the system chooses (port() tells it)
    std::string user = "admin";
    std::string password = "admin";
    std::vector<ChannelOptions> channels { ChannelOptions {} };
    std::filesystem::path mediaCache; // empty: media::defaultCacheDir()
    Faults faults;
    uint16_t sessions = 8; // client sessions the recorder serves
    // Sessions for in-process clients of the same transfer-channel module (tests).
    uint16_t clientSessions = 32; // receiving media
    uint16_t clientUpSessions = 4; // sending audio
    // Answer to the capability query: 1 single, 2 multi-stream, 0 none (a recorder that
    // answers the query without a capability).
    int32_t capability = 2;
    // Shorter protocol timers for tests (0 keeps the defaults).
    uint16_t keepAliveSeconds = 0;
    uint32_t connectTimeoutMs = 0;
    // The recording archive shared with the recorder's HTTP side: a playback start whose
    // reference names one of its play groups streams only while that group plays, frames
    // stamped with the group's position. Without it playback streams like live video.
    std::shared_ptr<archive::Archive> archive;
    // Told each live session event as it happens, on the recorder's thread (keep it short).
    std::function<void(const LiveSessionEvent&)> onLiveSession;
};

struct Stats {
    uint64_t loginsAccepted = 0;
    uint64_t loginsRefused = 0;
    uint64_t commands = 0; // remote-control commands answered
    uint64_t videoFrames = 0; // frames handed to data channels
    uint64_t audioFrames = 0;
    uint64_t sessionsOpened = 0; // sessions that came up since the start
    uint64_t capabilityQueries = 0;
    uint64_t startsRefused = 0; // stream starts and switches answered with a refusal
    uint16_t lastStopCamera = 0; // camera named by the last stop command
    uint32_t sessions = 0; // sessions up now
    uint32_t upSessions = 0; // of them, sessions whose client sends media (audio post)
    uint32_t streaming = 0; // data channels sending now
    uint16_t lastCommand = 0; // type of the last command
    uint64_t eventLinks = 0; // event registrations accepted
    uint64_t eventsPushed = 0; // events sent on event links
};

// Sound that clients posted to one camera (the recorder's loudspeaker there).
struct PostedAudio {
    int camera = 0; // counted from 1
    uint32_t posts = 0; // audio-post starts accepted
    bool active = false; // a post runs now
    uint32_t audioFormat = 0; // the format the last start or switch named
    uint32_t streamType = 0; // stream type of the last frame received
    uint64_t frames = 0; // audio frames received
    uint64_t bytes = 0; // their bytes
    uint32_t minFrameBytes = 0; // smallest and largest frame
    uint32_t maxFrameBytes = 0;
};

class Recorder {
public:
    explicit Recorder(Options options = {});
    ~Recorder(); // stops
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Makes the media, listens and serves. False with `error` filled when the address is
    // not loopback, a port cannot be bound, the media cannot be made, or another
    // Recorder runs in this process.
    bool start(std::string* error = nullptr);
    void stop();
    bool running() const;

    const std::string& address() const;
    uint16_t port() const; // where clients connect; 0 before start

    // Faults, any time.
    void setFaults(const Faults& faults);
    Faults faults() const;
    // Closes every client connection now (they may log in again).
    void dropConnections();

    Stats stats() const;
    // Sends an event (the recorder's code, e.g. 8193 motion, 1-3 digital input) of a channel
    // (counted from 1) on every event link; the number of links it went to.
    int pushEvent(int channel, uint32_t event, uint32_t time);
    // One entry per camera; the counts stay after a post ends.
    std::vector<PostedAudio> postedAudio() const;
    // Every live start and stop so far, in the order they happened.
    std::vector<LiveSessionEvent> liveSessions() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// True for an IPv4 loopback address in dotted form (127.x.y.z).
bool isLoopbackAddress(const std::string& address);

} // namespace simulator::recorder
