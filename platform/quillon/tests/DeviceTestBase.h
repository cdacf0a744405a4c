#pragma once
// A control and a simulated recorder on loopback, with the account the tests log in with.
#include "platform/quillon/Quillon.h"

#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <gtest/gtest.h>

namespace platform::quillon::test {

inline const QString kHost = QStringLiteral("127.0.0.1");
inline const QString kUser = QStringLiteral("admin");
// Blanks and form delimiters, so that an encoding slip shows.
inline const QString kPassword = QStringLiteral("s3cret& more=1");

class DeviceTestBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        simulator::devicehttp::coreApp();
        device.state().setAccount(kUser, kPassword);
        ASSERT_TRUE(device.start());
        port = device.httpPort();
    }

    simulator::devicehttp::SimulatedDevice device;
    Quillon control;
    int port = 0;
};

} // namespace platform::quillon::test
