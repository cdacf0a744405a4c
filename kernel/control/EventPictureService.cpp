/*
 * Sets up the workers that fetch event pictures and back up recorded video. GEP asks for a single
 * I-frame over a stream link, GEP-CGI fetches over HTTP, and the AVI worker runs the back-ups.
 * Each worker gets its own message-framework module id and reaches its remote module through a
 * port adapter. submit hands a job to the worker picked by server type: 0 for the stream link, 1
 * for HTTP. Teardown stops the CGI engine first, then each worker before the module and port it
 * uses, and unregisters the ids last.
 */
#include "kernel/control/EventPictureService.h"

#include "kernel/cgi/CgiTransmit.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/rctl/RctlClient.h"
#include "kernel/rctl/RctlSingleIFrame.h"

namespace kernel::control {
namespace {

using kernel::stream::StreamTarget;

// The event-picture link: stream type 2, no media beyond single I-frames.
StreamTarget eventTarget(const workers::GEPRequest& job)
{
    // The HTTP port is fixed at 80, and user value and channel are 0. Jobs with the same address,
    // video port, credentials and camera therefore build equal targets, which matchesTarget
    // compares.
    StreamTarget t;
    t.address = job.address;
    t.httpPort = 80;
    t.videoPort = job.videoPort;
    t.user = job.user;
    t.password = job.password;
    t.cameraId = job.cameraId;
    t.streamType = kernel::stream::kStreamEventLink;
    t.userValue = 0;
    t.channelCode = 0;
    return t;
}

constexpr int kCgiSlots = 8;

} // namespace

bool GepModulePort::matchesTarget(const workers::GEPRequest& job) const
{
    return module_.MatchesTarget(eventTarget(job)) == 0;
}

int GepModulePort::connect(const workers::GEPRequest& job)
{
    return module_.Connect(eventTarget(job), true);
}

int GepModulePort::requestSingleIFrame(uint16_t camera, uint32_t timeA, uint32_t timeB)
{
    return module_.RequestSingleIFrame(camera, timeA, timeB);
}

int GepModulePort::requestSingleIFrameBuffer(
    uint32_t refuse, uint8_t* buffer, uint32_t transferHandle, uint32_t linkRef)
{
    // The buffer goes as a full pointer: the record is sent as the client defines it.
    const uint16_t client = kernel::rctl::RCTL_GetModuleID();
    // Without a client module id nothing is sent and the result is -1.
    if (client == 0)
        return -1;
    kernel::rctl::RCTL_SIFBufferRequest r;
    r.refuse = refuse;
    // The pointer is carried as a 64-bit integer.
    r.bufferAddress = reinterpret_cast<uint64_t>(buffer);
    r.transferHandle = transferHandle;
    r.linkRef = linkRef;
    const int sent = kernel::mct::MCT_SendMessage(
        notifyModule_, kernel::mct::MCTL_GetSingleIFrame_Buffer_Request_Msg, 0, client, 0, 0, &r, sizeof r);
    // Only the low byte of the send result is tested; 0 there means success.
    return (sent & 0xFF) == 0 ? 0 : -1;
}

bool CgiImageModulePort::matchesTarget(const workers::GEPRequest& job) const
{
    const StreamTarget t = module_.target();
    // Never matches unless the last connect succeeded.
    return inUse_ && job.address == t.address && job.videoPort == t.videoPort && job.user == t.user
        && job.password == t.password && job.cameraId == t.cameraId;
}

int CgiImageModulePort::connect(const workers::GEPRequest& job)
{
    // The video-port field carries the HTTP port of this use.
    inUse_ = module_.SetTarget(0, job.address, job.videoPort, job.user, job.password, job.cameraId, 80) == 0;
    return inUse_ ? 0 : -1;
}

EventPictureService::EventPictureService(uint16_t controlModule, workers::BackupModules& backups)
{
    using namespace kernel::mct;
    const int notify = MCT_RegisterModule(MCT_CLASS_CONTROL, 0);
    const int request = MCT_RegisterModule(MCT_CLASS_CONTROL, 0);
    // A registration result of zero or less is stored as 0, meaning no module.
    notifyModule_ = notify > 0 ? static_cast<uint16_t>(notify) : 0;
    requestModule_ = request > 0 ? static_cast<uint16_t>(request) : 0;
    // The GEP worker needs both modules and a created stream module. If start fails, gep_ is left
    // null, and submit then refuses server type 0.
    if (notifyModule_ && requestModule_) {
        auto module = std::make_unique<kernel::stream::CRemoteProcessModule>();
        if (module->Create(
                notifyModule_, kernel::stream::kEventAudioFrames, kernel::stream::kEventVideoBuffers)
            == 0) {
            gepModule_ = std::move(module);
            gepPort_ = std::make_unique<GepModulePort>(*gepModule_, notifyModule_);
            gep_ = std::make_unique<workers::GepWorker>(
                *gepPort_, notifyModule_, requestModule_, controlModule);
            if (!gep_->start())
                gep_.reset();
        } else {
            // A module that failed to create is released and never kept.
            module->Release();
        }
    }

    // The HTTP worker and the AVI worker both require the CGI engine, which gets 8 slots.
    cgiStarted_ = kernel::cgi::CGI_Init(kCgiSlots) == 0;
    const int cgi = MCT_RegisterModule(MCT_CLASS_CONTROL, 0);
    cgiModule_ = cgi > 0 ? static_cast<uint16_t>(cgi) : 0;
    if (cgiStarted_ && cgiModule_) {
        cgiImageModule_ = std::make_unique<kernel::stream::CRemoteProcessModule>();
        httpPort_ = std::make_unique<CgiImageModulePort>(*cgiImageModule_);
        gepCgi_ = std::make_unique<workers::GepCgiWorker>(*httpPort_, cgiModule_, controlModule);
        if (!gepCgi_->start())
            gepCgi_.reset();
    }
    const int avi = MCT_RegisterModule(MCT_CLASS_CONTROL, 0);
    aviModule_ = avi > 0 ? static_cast<uint16_t>(avi) : 0;
    if (cgiStarted_ && aviModule_) {
        avi_ = std::make_unique<workers::AviWorker>(backups, aviModule_);
        if (!avi_->start())
            avi_.reset();
    }
}

EventPictureService::~EventPictureService()
{
    using namespace kernel::mct;
    // The engine first: it ends every transfer, so no reply waits on a worker.
    if (cgiStarted_)
        kernel::cgi::CGI_DeInit();
    // Each worker is stopped before the port or module it uses is freed. The picture buffer is
    // freed only after its worker has stopped.
    if (avi_)
        avi_->stop();
    avi_.reset();
    if (gepCgi_)
        gepCgi_->stop();
    gepCgi_.reset();
    if (httpPort_)
        httpPort_->freePictureBuffer();
    httpPort_.reset();
    cgiImageModule_.reset();
    if (gep_)
        gep_->stop();
    gep_.reset();
    // The link is disconnected and released after its worker has stopped. The port that refers to
    // it is freed before the module.
    if (gepModule_) {
        gepModule_->Disconnect();
        gepModule_->Release();
    }
    gepPort_.reset();
    gepModule_.reset();
    // Message modules are unregistered last, once nothing that uses them is left.
    if (aviModule_)
        MCT_UnregisterModule(aviModule_);
    if (cgiModule_)
        MCT_UnregisterModule(cgiModule_);
    if (requestModule_)
        MCT_UnregisterModule(requestModule_);
    if (notifyModule_)
        MCT_UnregisterModule(notifyModule_);
}

bool EventPictureService::busy(int32_t serverType) const
{
    // Any other server type, or a worker that never started, reads as not busy.
    if (serverType == 0)
        return gep_ && gep_->busy();
    if (serverType == 1)
        return gepCgi_ && gepCgi_->busy();
    return false;
}

int32_t EventPictureService::submit(const workers::GEPRequest& job, int32_t serverType)
{
    workers::EventPictureWorkers w;
    w.gep = gep_.get();
    // Module ids and the HTTP port are passed only for workers that exist.
    w.gepRequestModule = gep_ ? requestModule_ : 0;
    w.cgi = gepCgi_.get();
    w.cgiPort = gepCgi_ ? httpPort_.get() : nullptr;
    w.cgiModule = gepCgi_ ? cgiModule_ : 0;
    // A request for a missing worker is refused here. Any other server type goes to
    // submitEventPicture unchanged.
    if ((serverType == 0 && !w.gep) || (serverType == 1 && !w.cgi))
        return workers::kEventPictureRefused;
    return workers::submitEventPicture(job, serverType, w);
}

} // namespace kernel::control
