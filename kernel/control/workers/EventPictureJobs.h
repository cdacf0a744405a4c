#pragma once
// The queuing half of GetEventPictureToFile: picks the worker by server type, refuses a
// busy worker and a job that does not fit its record, and queues GEP_MSG_REQUEST.
#include "kernel/control/workers/GepCgiWorker.h"
#include "kernel/control/workers/GepWorker.h"

#include <cstdint>

namespace kernel::control::workers {

struct EventPictureWorkers {
    const GepWorker* gep = nullptr; // server type 0
    uint16_t gepRequestModule = 0; // m_wGEPRequestModuleID
    const GepCgiWorker* cgi = nullptr; // server type 1
    GepCgiPort* cgiPort = nullptr; // its module (CreateForCGIImage)
    uint16_t cgiModule = 0; // the "DRVN_GEP_CGI" module
};

inline constexpr int32_t kEventPictureQueued = 0;
inline constexpr int32_t kEventPictureRefused = -1; // bad job or server type, no buffer, send failed
inline constexpr int32_t kEventPictureBusy = -2;

int32_t submitEventPicture(const GEPRequest& job, int32_t serverType, const EventPictureWorkers& workers);

} // namespace kernel::control::workers
