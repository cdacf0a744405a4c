/*
 * Runs the recorded-video back-ups on their own thread. Each pass calls backupAll, then peeks one
 * message on the worker's module and passes a decoded CGI transmit reply to step by its requester.
 * start and stop go through startWorker and stopWorker, which share ctx_'s quit and ended flags;
 * run sets ended on exit so that stop can return.
 */
#include "kernel/control/workers/AviWorker.h"
#include "kernel/control/workers/WorkerLife.h"

#include "kernel/cgi/CgiTransmit.h"
#include "kernel/mct/MessageFramework.h"

#include <chrono>
#include <thread>
#include <vector>

namespace kernel::control::workers {

AviWorker::AviWorker(BackupModules& modules, uint16_t ownModule)
    : modules_(modules)
{
    ctx_.moduleID = ownModule;
}

AviWorker::~AviWorker()
{
    stop();
}

bool AviWorker::start()
{
    return startWorker(thread_, ctx_, "DRVN_AVI", [this] { run(); });
}

void AviWorker::stop()
{
    stopWorker(thread_, ctx_);
}

void AviWorker::run()
{
    std::vector<uint8_t> message(1024);
    while (!ctx_.quit.load()) {
        const bool progress = modules_.backupAll();
        uint16_t length = static_cast<uint16_t>(message.size());
        const uint16_t code = mct::MCT_PeekMessage(ctx_.moduleID, nullptr, message.data(), &length);
        // A message longer than the 1024-byte buffer is not decoded; the second peek, given no
        // buffer, takes it off the queue unread.
        if (code != 0 && length > message.size()) {
            mct::MCT_PeekMessage(ctx_.moduleID, nullptr, nullptr, nullptr);
        } else if (code == mct::CGI_MSG_TRANSMIT_ACCEPT || code == mct::CGI_MSG_TRANSMIT_DONE) {
            kernel::cgi::CgiReply reply;
            if (kernel::cgi::CgiReply::decode(std::span(message.data(), length), reply))
                modules_.step(reply.requester, reply.result, ctx_.moduleID, code);
        }
        // The 10 ms pause happens only on a pass where no back-up wrote a frame.
        if (!progress)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ctx_.ended.store(true);
}

} // namespace kernel::control::workers
