#include "kernel/rctl/RctlClient.h"

#include <gtest/gtest.h>

using namespace kernel::rctl;

TEST(RctlClient, StartsAndStopsByReferenceCount)
{
    // Not started: every operation refuses.
    EXPECT_EQ(RCTL_Shutdown(), -1);
    EXPECT_EQ(RCTL_ConnectHost("127.0.0.1", 1, "u", "p", 1, 0, 1), -1);
    EXPECT_EQ(RCTL_GetStatus(1), -1);
    EXPECT_EQ(RCTL_GetFreeConnCount(), 0);
    EXPECT_EQ(RCTL_GetModuleID(), 0);

    ASSERT_EQ(RCTL_Init(4, 16, 490), 0);
    EXPECT_NE(RCTL_GetModuleID(), 0);
    EXPECT_EQ(RCTL_GetFreeConnCount(), 510);
    ASSERT_EQ(RCTL_Init(4, 16, 500), 0); // counts only
    EXPECT_EQ(RCTL_GetFreeConnCount(), 510);
    EXPECT_EQ(RCTL_GetStatus(0), -1);
    EXPECT_EQ(RCTL_GetStatus(511), -1);
    EXPECT_EQ(RCTL_GetStatus(510), 0);

    const int32_t id = RCTL_ConnectHost("127.0.0.1", 1, "u", "p", 1, 0, 1);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(RCTL_Live_Start(id, 0, 0), -1); // camera 0
    EXPECT_EQ(RCTL_Live_Start(id, 1, -1), -1); // negative cache
    EXPECT_EQ(RCTL_Live_Start(id, 1, 0), 0);
    EXPECT_EQ(RCTL_GetFreeConnCount(), 509);

    EXPECT_EQ(RCTL_Shutdown(), 0); // the first stop only counts
    EXPECT_NE(RCTL_GetModuleID(), 0);
    EXPECT_EQ(RCTL_Shutdown(), 0); // the last one stops the client
    EXPECT_EQ(RCTL_GetModuleID(), 0);
    EXPECT_EQ(RCTL_Shutdown(), -1);
    EXPECT_EQ(RCTL_GetStatus(id), -1);

    // A later start builds everything afresh.
    ASSERT_EQ(RCTL_Init(1, 1, 1), 0);
    EXPECT_EQ(RCTL_GetFreeConnCount(), 3);
    EXPECT_EQ(RCTL_Shutdown(), 0);
}
