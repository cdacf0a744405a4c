/*
 * Picks the destination module by server type: type 0 goes to the GEP request module, and type 1
 * goes to the CGI worker's module once its port has created the picture buffer. The job is then
 * encoded and sent as GEP_MSG_REQUEST. The result is queued, busy or refused.
 */
#include "kernel/control/workers/EventPictureJobs.h"

#include "kernel/decode/DebugOutput.h"
#include "kernel/mct/MessageFramework.h"

namespace kernel::control::workers {

int32_t submitEventPicture(const GEPRequest& job, int32_t serverType, const EventPictureWorkers& workers)
{
    uint16_t destination = 0;
    // The busy check runs before the job is validated, so a busy worker returns kEventPictureBusy
    // even for a job that would be refused.
    if (serverType == 0 && workers.gep) {
        if (workers.gep->busy())
            return kEventPictureBusy;
        destination = workers.gepRequestModule;
    } else if (serverType == 1 && workers.cgi && workers.cgiPort) {
        if (workers.cgi->busy())
            return kEventPictureBusy;
        if (workers.cgiPort->createForCGIImage() != 0)
            return kEventPictureRefused;
        destination = workers.cgiModule;
    } else {
        return kEventPictureRefused;
    }
    // Texts that do not fit the record are refused rather than cut.
    if (!job.valid())
        return kEventPictureRefused;
    const auto bytes = job.encode();
    if (mct::MCT_SendMessage(0, mct::GEP_MSG_REQUEST, 0, destination, 0, 0, bytes.data(), bytes.size())
        != 0) {
        decode::debugOutput("[Send Event Picture Request Failed.]\r\n");
        return kEventPictureRefused;
    }
    return kEventPictureQueued;
}

} // namespace kernel::control::workers
