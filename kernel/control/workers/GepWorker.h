#pragma once
// "DRVN_GEP": fetches an event picture over the remote-control protocol. It connects its
// stream module to the recorder (stream type 2), asks for the single I-frame of a camera
// at a time, decodes it and writes it as a BMP file, then reports GEP_MSG_RESULT to the
// control's event queue. One job at a time; `busy()` is what GetEventPictureToFile tests.
//
// Every waiting state is bounded: a connection that does not come up, an answer or a
// frame that does not arrive, and a disconnect that is never confirmed each end the job
// with result 3 after `timeouts`.
#include "kernel/control/workers/WorkerMessages.h"

#include "kernel/base/Thread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kernel::control::workers {

// What the worker needs of its stream module. The control adapts CRemoteProcessModule.
class GepStreamPort {
public:
    virtual ~GepStreamPort() = default;
    virtual bool inUse() const = 0;
    virtual int32_t channelCode() const = 0;
    // MatchesTarget (stream type 2, the job's address, video port, user, password, camera, user value 0).
    virtual bool matchesTarget(const GEPRequest& job) const = 0;
    // Connect (channel 0, the job's address, HTTP port 80, video port, user, password,
    // camera, stream type 2, user value 0, store the target): 0 or the module's failure.
    virtual int connect(const GEPRequest& job) = 0;
    virtual void disconnect() = 0;
    // MCTL_GetSingleIFrame_Request_Msg on the module's link; negative when not sent.
    virtual int requestSingleIFrame(uint16_t camera, uint32_t timeA, uint32_t timeB) = 0;
    // MCTL_GetSingleIFrame_Buffer_Request_Msg; refuse 0 accepts into `buffer`.
    virtual int requestSingleIFrameBuffer(
        uint32_t refuse, uint8_t* buffer, uint32_t transferHandle, uint32_t linkRef)
        = 0;
    // The user data the module's link notifications and answers carry.
    virtual uint32_t userData() const = 0;
};

// One codec of the decoder pool; the default is CVideoDecoder.
class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;
    virtual bool open(int16_t codecType) = 0;
    virtual void close() = 0;
    // Decodes a frame (with room for padding after `length`) into BGR24, top row first.
    virtual bool decode(std::span<uint8_t> frame, std::size_t length, std::vector<uint8_t>& picture,
        int32_t& width, int32_t& height)
        = 0;
};
std::unique_ptr<PictureDecoder> makePoolDecoder();

struct GepTimeouts {
    std::chrono::milliseconds connect { 30000 }; // a job's connection
    std::chrono::milliseconds answer { 30000 }; // an I-frame answer or its data
    std::chrono::milliseconds disconnect { 10000 };
};

// GEPContext: the state "DRVN_GEP" keeps between passes.
struct GEPContext {
    std::atomic<bool> quit { false };
    GepStreamPort* m_pGEPRPM = nullptr;
    int32_t frameCodec = 0xFF00; // codec of the frame being fetched
    int32_t decoderCodec = 0xFF00; // codec of the open decoder; 0xFF00 none
    uint16_t m_wGEPNotifyModuleID = 0;
    uint16_t m_wGEPRequestModuleID = 0;
    uint16_t controlModuleID = 0;
    std::atomic<bool> busy { false };
    bool reconnect = false;
    bool timedOut = false;
    int32_t state = 0; // 0 idle, 1 connecting, 3 waiting for the answer, 4 for the data, 5 disconnecting
    int32_t lastResult = 0;
    uint32_t frameSize = 0;
    uint16_t camera = 0;
    uint32_t requestValue = 0;
    int32_t timeStamp = 0;
    std::atomic<bool> running { false }; // cleared by the thread itself when it ends
    std::vector<uint8_t> frameBuffer; // grows only; freed with the worker object
    std::optional<GEPRequest> pending; // waits for the reconnection
};

inline constexpr int32_t kGepIdle = 0;
inline constexpr int32_t kGepConnecting = 1;
inline constexpr int32_t kGepWaitAnswer = 3;
inline constexpr int32_t kGepWaitData = 4;
inline constexpr int32_t kGepDisconnecting = 5;
// A recorder cannot make the worker hold a frame larger than this.
inline constexpr uint32_t kMaxFrameBytes = 16u << 20;
// Enough for the largest decoded picture.
inline constexpr std::size_t kPictureBufferBytes = 37'324'800;

class GepWorker {
public:
    GepWorker(GepStreamPort& port, uint16_t notifyModule, uint16_t requestModule, uint16_t controlModule,
        std::unique_ptr<PictureDecoder> decoder = makePoolDecoder(), GepTimeouts timeouts = {});
    ~GepWorker(); // stop()
    GepWorker(const GepWorker&) = delete;
    GepWorker& operator=(const GepWorker&) = delete;

    bool start();
    // Sets the quit flag and waits (10 ms steps) until the thread has ended.
    void stop();
    bool busy() const { return ctx_.busy.load(); }
    const GEPContext& context() const { return ctx_; }

    // What the thread does, for a driver that runs the worker on its own thread instead
    // (the fuzz target): the buffers, then one pass (a job taken, limits checked, one
    // notification handled). False when the buffers cannot be had.
    bool allocate();
    void pass();

private:
    void run();
    void takeJob();
    void handleNotification(uint16_t code, std::span<const uint8_t> payload);
    void onFrameData();
    void finish(int32_t result);
    void connectJob(const GEPRequest& job);

    GEPContext ctx_;
    std::unique_ptr<PictureDecoder> decoder_;
    GepTimeouts timeouts_;
    base::Thread thread_;
    std::vector<uint8_t> message_;
    std::vector<uint8_t> picture_;
    int32_t jobId_ = 0;
    std::filesystem::path path_;
    std::chrono::steady_clock::time_point jobStart_ {};
    std::chrono::steady_clock::time_point stateSince_ {};
};

} // namespace kernel::control::workers
