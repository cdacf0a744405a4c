/*
 * Test fixture that brings up the message framework, registers four modules of the control class
 * (control, notify, request, own) and unregisters them before shutting the framework down. Tests
 * send encoded requests with sendJob and read encoded results back with waitResult.
 */
#pragma once
// Shared pieces of the worker tests: a running message framework with the control's
// modules, and bounded waits for results.
#include "kernel/control/workers/WorkerMessages.h"
#include "kernel/mct/MessageFramework.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace kernel::control::workers::test {

class Modules {
public:
    // The library and framework are initialised before any module is registered, and the
    // destructor undoes these steps in reverse order.
    Modules()
    {
        mct::MCT_InitLibrary();
        mct::MCT_Init();
        control = reg();
        notify = reg();
        request = reg();
        own = reg();
    }
    ~Modules()
    {
        for (uint16_t id : { control, notify, request, own })
            mct::MCT_UnregisterModule(id);
        mct::MCT_Deinit();
        mct::MCT_ShutdownLibrary();
    }
    static uint16_t reg()
    {
        return static_cast<uint16_t>(mct::MCT_RegisterModule(mct::MCT_CLASS_CONTROL, 0));
    }

    // The next GEP_MSG_RESULT on the control's module within about `seconds`.
    std::optional<GEPResult> waitResult(int seconds = 30) const
    {
        std::array<uint8_t, 1024> buffer {};
        // Polls seconds × 10 times with a 100 ms receive timeout, so the default of 30 makes 300
        // attempts, about 30 s. Messages that are not results, or that fail to decode, are
        // dropped.
        for (int i = 0; i < seconds * 10; ++i) {
            // Reset on each attempt because the receive call writes the received length back into
            // it.
            uint16_t length = buffer.size();
            const uint16_t code = mct::MCT_ReceiveMessage(control, nullptr, buffer.data(), &length, 100);
            GEPResult r;
            if (code == mct::GEP_MSG_RESULT && GEPResult::decode(std::span(buffer.data(), length), r))
                return r;
        }
        return std::nullopt;
    }
    static void sendJob(uint16_t to, const GEPRequest& job)
    {
        const auto bytes = job.encode();
        // A failed send records a fatal gtest failure and returns from this helper only; the
        // calling test goes on running.
        ASSERT_EQ(mct::MCT_SendMessage(0, mct::GEP_MSG_REQUEST, 0, to, 0, 0, bytes.data(), bytes.size()), 0);
    }

    uint16_t control = 0;
    uint16_t notify = 0;
    uint16_t request = 0;
    uint16_t own = 0;
};

} // namespace kernel::control::workers::test
