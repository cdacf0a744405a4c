#pragma once
// "DRVN_AVI": keeps the recorded-video back-ups going. Each pass it lets every HTTP
// module in use write its next frames (BackupAVI, under the control's HTTP-module lock)
// and hands one CGI engine reply to the back-up of the module it names. It sleeps 10 ms
// only when no back-up made progress.
#include "kernel/base/Thread.h"

#include <atomic>
#include <cstdint>

namespace kernel::control::workers {

// The control's side: its HTTP modules in use, walked and looked up under m_mtxCGIRPM.
class BackupModules {
public:
    virtual ~BackupModules() = default;
    // BackupAVI on every module in use; true when any of them wrote a frame (returned 0).
    virtual bool backupAll() = 0;
    // BackupStep (result, sourceModule, code) of the module in use whose requester value
    // is `requester`; a reply for a module that is no longer in use is dropped.
    virtual void step(uint64_t requester, int32_t result, uint16_t sourceModule, uint16_t code) = 0;
};

// AVIWorkerContext.
struct AVIWorkerContext {
    std::atomic<bool> quit { false };
    std::atomic<bool> ended { false };
    uint16_t moduleID = 0;
};

class AviWorker {
public:
    // `ownModule`: the worker's MCT module (class 90); the back-ups' requests name it as
    // their source, so the engine's replies come back here.
    AviWorker(BackupModules& modules, uint16_t ownModule);
    ~AviWorker();
    AviWorker(const AviWorker&) = delete;
    AviWorker& operator=(const AviWorker&) = delete;

    bool start();
    void stop();
    uint16_t moduleId() const { return ctx_.moduleID; }

private:
    void run();

    BackupModules& modules_;
    AVIWorkerContext ctx_;
    base::Thread thread_;
};

} // namespace kernel::control::workers
