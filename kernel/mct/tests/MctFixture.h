#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "kernel/mct/MessageFramework.h"
#include "kernel/mct/ParamPool.h"

namespace mct_test {

inline bool allBlocksFree()
{
    for (int c = 0; c < kernel::mct::ParamPool::kClasses; ++c)
        if (kernel::mct::MCT_FreeParamBlocks(c) != kernel::mct::ParamPool::kBlockCount[c])
            return false;
    return true;
}

// Payload blocks sent to the dispatch thread come back a moment later: wait, bounded.
inline bool waitAllBlocksFree()
{
    for (int i = 0; i < 500 && !allBlocksFree(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return allBlocksFree();
}

// Every test starts and ends with the framework stopped and the pool whole.
class MctTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(kernel::mct::MCT_IsRunning());
        ASSERT_EQ(kernel::mct::MCT_Init(), 0);
    }
    void TearDown() override
    {
        while (kernel::mct::MCT_IsRunning())
            kernel::mct::MCT_Deinit();
        EXPECT_TRUE(waitAllBlocksFree());
    }
};

} // namespace mct_test
