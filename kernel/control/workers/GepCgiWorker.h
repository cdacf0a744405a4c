#pragma once
// "DRVN_GEP_CGI": fetches an event picture over HTTP (the recorder's getdbimage.cgi) into
// a JPEG or BMP file and reports GEP_MSG_RESULT to the control's event queue. Its jobs
// and the CGI engine's replies arrive on its own module. The engine answers every request
// within its time-out, so a stalled recorder ends the job with result 3.
#include "kernel/control/workers/WorkerMessages.h"

#include "kernel/base/Thread.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace kernel::control::workers {

// What the worker needs of its HTTP picture module.
class GepCgiPort {
public:
    virtual ~GepCgiPort() = default;
    virtual bool inUse() const = 0;
    virtual int32_t channelCode() const = 0;
    virtual bool matchesTarget(const GEPRequest& job) const = 0;
    virtual int connect(const GEPRequest& job) = 0;
    virtual void disconnect() = 0;
    // RequestEventPicture: replies go to sourceModule carrying `requester()`.
    virtual int requestEventPicture(uint16_t sourceModule, uint16_t camera, int32_t timeStamp) = 0;
    virtual int savePicture(std::filesystem::path& file, int& isBmp) = 0;
    virtual int growPictureBuffer() = 0;
    virtual uint64_t requester() const = 0;
    // CreateForCGIImage, which GetEventPictureToFile runs before it queues a job: 0, -1.
    virtual int createForCGIImage() = 0;
    virtual void freePictureBuffer() = 0;
};

// GEPCGIContext.
struct GEPCGIContext {
    GepCgiPort* m_pCGIImageRPM = nullptr;
    std::atomic<bool> quit { false };
    std::atomic<bool> ended { false };
    std::atomic<bool> busy { false };
    uint16_t moduleID = 0;
    uint16_t controlModuleID = 0;
    std::optional<GEPRequest> job; // the job being served
};

class GepCgiWorker {
public:
    // `ownModule` is the worker's MCT module (class 90), registered by the control.
    GepCgiWorker(GepCgiPort& port, uint16_t ownModule, uint16_t controlModule);
    ~GepCgiWorker();
    GepCgiWorker(const GepCgiWorker&) = delete;
    GepCgiWorker& operator=(const GepCgiWorker&) = delete;

    bool start();
    // Sets the quit flag and waits (10 ms steps) for the ended flag.
    void stop();
    bool busy() const { return ctx_.busy.load(); }
    const GEPCGIContext& context() const { return ctx_; }

private:
    void run();
    void onJob(const GEPRequest& job);
    void onReply(uint16_t code, std::span<const uint8_t> payload);
    void post(int32_t result);

    GEPCGIContext ctx_;
    base::Thread thread_;
    std::filesystem::path path_;
    bool outstanding_ = false; // the engine holds the request and its buffer
};

} // namespace kernel::control::workers
