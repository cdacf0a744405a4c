/*
 * Serves HTTP event-picture jobs one at a time on its own thread. run peeks its module every 10
 * ms, passes GEP_MSG_REQUEST to onJob and CGI transmit replies to onReply. onJob reconnects the
 * port when needed and sends the request. onReply checks the requester, then saves the picture,
 * re-queues the job with a larger buffer, or fails it. Most endings go through post, which clears
 * busy and sends the result to the control module. outstanding_ marks that the engine still holds
 * a request.
 */
#include "kernel/control/workers/GepCgiWorker.h"
#include "kernel/control/workers/WorkerLife.h"

#include "kernel/cgi/CgiTransmit.h"
#include "kernel/mct/MessageFramework.h"

#include <thread>

namespace kernel::control::workers {

using kernel::cgi::CgiReply;

GepCgiWorker::GepCgiWorker(GepCgiPort& port, uint16_t ownModule, uint16_t controlModule)
{
    ctx_.m_pCGIImageRPM = &port;
    ctx_.moduleID = ownModule;
    ctx_.controlModuleID = controlModule;
}

GepCgiWorker::~GepCgiWorker()
{
    stop();
}

bool GepCgiWorker::start()
{
    return startWorker(thread_, ctx_, "DRVN_GEP_CGI", [this] { run(); });
}

void GepCgiWorker::stop()
{
    stopWorker(thread_, ctx_);
}

// Ends the job: free before the result leaves, so a host that asks again as soon as it
// hears of it is not refused as busy (only this thread takes jobs and touches the job).
void GepCgiWorker::post(int32_t result)
{
    ctx_.busy.store(false);
    // post needs ctx_.job; onJob sets it before any post, and onReply returns early when it is
    // empty.
    const GEPRequest& job = *ctx_.job;
    PostGEPResult(result, job.id, job.timeStamp, path_, ctx_.controlModuleID);
}

void GepCgiWorker::run()
{
    std::vector<uint8_t> message(1024);
    while (!ctx_.quit.load()) {
        uint16_t length = static_cast<uint16_t>(message.size());
        const uint16_t code = mct::MCT_PeekMessage(ctx_.moduleID, nullptr, message.data(), &length);
        // An oversized message is taken off the queue unread, as in the other workers.
        if (code != 0 && length > message.size()) {
            mct::MCT_PeekMessage(ctx_.moduleID, nullptr, nullptr, nullptr);
        } else if (code == mct::GEP_MSG_REQUEST) {
            GEPRequest job;
            if (GEPRequest::decode(std::span(message.data(), length), job))
                onJob(job);
        } else if (code == mct::CGI_MSG_TRANSMIT_ACCEPT || code == mct::CGI_MSG_TRANSMIT_DONE) {
            onReply(code, std::span(message.data(), length));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ctx_.ended.store(true);
}

void GepCgiWorker::onJob(const GEPRequest& job)
{
    // A job that arrives while a request is outstanding is answered with a failure straight away.
    // ctx_.job, path_ and busy are left untouched, so the current job carries on.
    if (outstanding_) {
        // The engine still owns the request and its buffer: this job cannot be served.
        PostGEPResult(kGepFailed, job.id, job.timeStamp, job.file(".bmp"), ctx_.controlModuleID);
        return;
    }
    ctx_.job = job;
    path_ = job.file(".bmp");
    ctx_.busy.store(true);
    GepCgiPort& port = *ctx_.m_pCGIImageRPM;
    if (!job.valid()) {
        post(kGepFailed);
        return;
    }
    // The existing link is reused only when the port is in use, its channel code is 0 and it
    // already points at this job's target; otherwise the port is disconnected first and then
    // connected afresh.
    if (!(port.inUse() && port.channelCode() == 0 && port.matchesTarget(job))) {
        if (port.inUse())
            port.disconnect();
        // A target that was not taken must not leave the previous recorder's in place.
        if (port.connect(job) != 0) {
            post(kGepFailed);
            return;
        }
    }
    // The camera id is cut to 16 bits. The engine's replies come back to moduleID carrying
    // port.requester(), which onReply checks.
    if (port.requestEventPicture(ctx_.moduleID, static_cast<uint16_t>(job.cameraId), job.timeStamp) != 0) {
        post(kGepFailed);
        return;
    }
    // outstanding_ is set only after the request has been sent successfully; until then onReply
    // ignores every reply.
    outstanding_ = true;
}

void GepCgiWorker::onReply(uint16_t code, std::span<const uint8_t> payload)
{
    CgiReply reply;
    GepCgiPort& port = *ctx_.m_pCGIImageRPM;
    // A reply is dropped unless it decodes, carries this port's requester, and arrives while a job
    // is present and a request is outstanding.
    if (!CgiReply::decode(payload, reply) || reply.requester != port.requester() || !ctx_.job
        || !outstanding_)
        return;
    // An ACCEPT with result 0 only means the engine took the request, so the worker keeps waiting
    // for DONE; a non-zero ACCEPT ends the job.
    if (code == mct::CGI_MSG_TRANSMIT_ACCEPT) {
        if (reply.result != 0) {
            outstanding_ = false;
            post(kGepFailed);
        }
        return;
    }
    outstanding_ = false;
    switch (reply.result) {
    case kernel::cgi::kCgiOk: {
        // savePicture receives the path by reference. path_ takes whatever file it left there, so
        // the posted result names the file that was actually written.
        int isBmp = 1;
        std::filesystem::path file = path_;
        if (port.savePicture(file, isBmp) == 0) {
            path_ = file;
            post(kGepWritten);
        } else {
            post(kGepFailed);
        }
        break;
    }
    case kernel::cgi::kCgiBufferFull:
        // When the buffer is full, the port grows it and the same job is sent back to this
        // worker's own module. With outstanding_ now false, onJob serves it again. The job fails
        // only if growing the buffer or sending the message fails.
        if (port.growPictureBuffer() != 0) {
            post(kGepFailed);
        } else {
            const auto bytes = ctx_.job->encode();
            if (mct::MCT_SendMessage(
                    0, mct::GEP_MSG_REQUEST, 0, ctx_.moduleID, 0, 0, bytes.data(), bytes.size())
                != 0)
                post(kGepFailed);
        }
        break;
    // A transfer error is reported as no connection rather than as a plain failure.
    case kernel::cgi::kCgiTransferError:
        post(kGepNoConnection);
        break;
    default:
        post(kGepFailed);
        break;
    }
    ctx_.busy.store(false);
}

} // namespace kernel::control::workers
