#pragma once
// The simulated recorder and the kernel services a stream module stands on against it:
// the message framework with a control module for the modules' messages, the
// remote-control client, the decoder pool and the decode threads. The constructor starts
// them in order and stops at the first failure (ok()/error() say which); the destructor
// undoes only what was done, newest first. Test-specific services go on top with also(),
// so they are torn down before the kernel services they need.
#include "kernel/decode/CVideoDecodeModule.h"
#include "kernel/decode/DecoderPool.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/rctl/RctlClient.h"
#include "tools/simulator/recorder/Recorder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kernel::stream::testing {

struct SimStreamRigSizes {
    uint16_t controlKey = 3; // key of the control module that receives the messages
    uint16_t decoders = 64;
    uint16_t decodeThreads = 8;
};

class SimStreamRig {
public:
    explicit SimStreamRig(const simulator::recorder::Options& options, SimStreamRigSizes sizes = {})
        : recorder_(options)
    {
        std::string why;
        if (!recorder_.start(&why)) {
            error_ = "recorder: " + why;
            return;
        }
        undo_.emplace_back([this] { recorder_.stop(); });

        if (!also(
                "MCT_InitLibrary", [] { return mct::MCT_InitLibrary(); }, [] { mct::MCT_ShutdownLibrary(); })
            || !also(
                "MCT_Init", [] { return mct::MCT_Init(); }, [] { mct::MCT_Deinit(); }))
            return;
        const int dest = mct::MCT_RegisterModule(mct::MCT_CLASS_CONTROL, sizes.controlKey);
        if (dest <= 0) {
            error_ = "MCT_RegisterModule: " + std::to_string(dest);
            return;
        }
        dest_ = uint16_t(dest);
        undo_.emplace_back([this] { mct::MCT_UnregisterModule(dest_); });

        if (!also(
                "RCTL_Init", [] { return int(rctl::RCTL_Init(4, 16, 490)); }, [] { rctl::RCTL_Shutdown(); })
            || !also(
                "DecoderPool_Init", [&] { return int(decode::DecoderPool_Init(sizes.decoders)); },
                [] { decode::DecoderPool_Deinit(); }))
            return;
        also(
            "InitThreads", [&] { return threads_.InitThreads(sizes.decodeThreads); },
            [this] { threads_.ReleaseThreads(); });
    }
    ~SimStreamRig()
    {
        while (!undo_.empty()) {
            auto undo = std::move(undo_.back());
            undo_.pop_back();
            undo();
        }
    }
    SimStreamRig(const SimStreamRig&) = delete;
    SimStreamRig& operator=(const SimStreamRig&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Runs `start` (0 is success) once everything so far is up; on success `stop` runs at
    // teardown before what was started earlier. False (and error() set) on failure, or
    // when an earlier step failed.
    bool also(const std::string& what, const std::function<int()>& start, std::function<void()> stop)
    {
        if (!ok())
            return false;
        if (const int r = start(); r != 0) {
            error_ = what + " failed: " + std::to_string(r);
            return false;
        }
        undo_.push_back(std::move(stop));
        return true;
    }

    simulator::recorder::Recorder& recorder() { return recorder_; }
    // The control module the stream modules send to.
    uint16_t dest() const { return dest_; }

private:
    simulator::recorder::Recorder recorder_;
    decode::CVideoDecodeModule threads_;
    uint16_t dest_ = 0;
    std::string error_;
    std::vector<std::function<void()>> undo_;
};

} // namespace kernel::stream::testing
