#pragma once
// The control's worker threads: "DRVN_GEP" (event pictures as single I-frames over the
// remote-control protocol, through the control's own event-picture stream module),
// "DRVN_GEP_CGI" (event pictures over HTTP through the CGI engine's transmit service) and
// "DRVN_AVI" (recorded-video back-ups of the control's HTTP modules), with their message
// modules and the CGI engine they share. Made and stopped by the control; event-picture
// results reach the control's queue as GEP_MSG_RESULT.
#include "kernel/control/workers/AviWorker.h"
#include "kernel/control/workers/EventPictureJobs.h"
#include "kernel/control/workers/GepCgiWorker.h"
#include "kernel/control/workers/GepWorker.h"
#include "kernel/stream/CRemoteProcessModule.h"

#include <cstdint>
#include <memory>

namespace kernel::control {

// The event-picture stream module as the "DRVN_GEP" worker drives it.
class GepModulePort final : public workers::GepStreamPort {
public:
    GepModulePort(kernel::stream::CRemoteProcessModule& module, uint16_t notifyModule)
        : module_(module)
        , notifyModule_(notifyModule)
    {
    }
    bool inUse() const override { return module_.inUse(); }
    int32_t channelCode() const override { return module_.channelCode(); }
    bool matchesTarget(const workers::GEPRequest& job) const override;
    int connect(const workers::GEPRequest& job) override;
    void disconnect() override { module_.Disconnect(); }
    int requestSingleIFrame(uint16_t camera, uint32_t timeA, uint32_t timeB) override;
    int requestSingleIFrameBuffer(
        uint32_t refuse, uint8_t* buffer, uint32_t transferHandle, uint32_t linkRef) override;
    uint32_t userData() const override { return module_.handle(); }

private:
    kernel::stream::CRemoteProcessModule& module_;
    uint16_t notifyModule_;
};

// The HTTP event-picture module as "DRVN_GEP_CGI" drives it: the module's picture buffer
// and request (CreateForCGIImage ... GrowPictureBuffer). getdbimage.cgi needs no stream
// link, so a job only stores its recorder as the module's target.
class CgiImageModulePort final : public workers::GepCgiPort {
public:
    explicit CgiImageModulePort(kernel::stream::CRemoteProcessModule& module)
        : module_(module)
    {
    }
    bool inUse() const override { return inUse_; }
    int32_t channelCode() const override { return 0; }
    bool matchesTarget(const workers::GEPRequest& job) const override;
    int connect(const workers::GEPRequest& job) override;
    void disconnect() override { inUse_ = false; }
    int requestEventPicture(uint16_t sourceModule, uint16_t camera, int32_t timeStamp) override
    {
        return module_.RequestEventPicture(sourceModule, camera, timeStamp);
    }
    int savePicture(std::filesystem::path& file, int& isBmp) override
    {
        return module_.SaveHTTPPicture(file, isBmp);
    }
    int growPictureBuffer() override { return module_.GrowPictureBuffer(); }
    uint64_t requester() const override { return module_.cgiRequester(); }
    int createForCGIImage() override { return module_.CreateForCGIImage(); }
    void freePictureBuffer() override { module_.FreePictureBuffer(); }

private:
    kernel::stream::CRemoteProcessModule& module_;
    bool inUse_ = false; // touched by the worker only
};

class EventPictureService {
public:
    // Starts what it can; a worker that does not start leaves its server type refused.
    EventPictureService(uint16_t controlModule, workers::BackupModules& backups);
    ~EventPictureService(); // stops the workers, then frees the modules
    EventPictureService(const EventPictureService&) = delete;
    EventPictureService& operator=(const EventPictureService&) = delete;

    // GetEventPictureToFile's queuing: 0 queued, -1 refused, -2 the worker is busy.
    int32_t submit(const workers::GEPRequest& job, int32_t serverType);
    // Whether the worker of a server type is serving a job (diagnostics and tests).
    bool busy(int32_t serverType) const;
    // The "DRVN_AVI" module (the back-ups' source module), 0 when the worker did not start.
    uint16_t aviModule() const { return avi_ ? aviModule_ : 0; }

private:
    uint16_t notifyModule_ = 0;
    uint16_t requestModule_ = 0;
    uint16_t cgiModule_ = 0;
    uint16_t aviModule_ = 0;
    bool cgiStarted_ = false;
    std::unique_ptr<kernel::stream::CRemoteProcessModule> gepModule_;
    std::unique_ptr<GepModulePort> gepPort_;
    std::unique_ptr<workers::GepWorker> gep_;
    std::unique_ptr<kernel::stream::CRemoteProcessModule> cgiImageModule_;
    std::unique_ptr<CgiImageModulePort> httpPort_;
    std::unique_ptr<workers::GepCgiWorker> gepCgi_;
    std::unique_ptr<workers::AviWorker> avi_;
};

} // namespace kernel::control
