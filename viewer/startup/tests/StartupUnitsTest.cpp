/*
 * Checks three startup units through their results: the loading-step order walked from step 1 with
 * NextLoadingStep until it returns 0, the failure detours and status-text codes of single steps,
 * GetDeviceArrayInfo folding configured servers into one entry per endpoint, and the
 * single-instance lock that SingleInstance holds on a folder until its holder is destroyed.
 */
#include "common/startup/SingleInstance.h"
#include "tests/support/TempDir.h"
#include "viewer/startup/DeviceArray.h"
#include "viewer/startup/StartupSteps.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace viewer::startup;

TEST(StartupSteps, LoginComesBeforeTheServiceFormAndThePerUserTables)
{
    std::vector<int16_t> order;
    // Step 0 ends the walk. Steps 10 and 20 never appear on the normal path, and 13 comes before
    // 12, so the order is not plain ascending.
    for (int16_t s = 1; s != 0; s = NextLoadingStep(s))
        order.push_back(s);
    EXPECT_EQ(
        order, (std::vector<int16_t> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 12, 14, 15, 16, 17, 18, 19, 21 }));
    // Step 10 is reached only as the detour after step 9 fails, and it rejoins the normal path at
    // 11.
    EXPECT_EQ(StepAfterFailure(9), 10);
    EXPECT_EQ(NextLoadingStep(10), 11);
    EXPECT_EQ(StepAfterFailure(11), 13); // the login is never skipped
    EXPECT_EQ(StepAfterFailure(12), 13);
    EXPECT_EQ(StatusTextOf(1), 17);
    EXPECT_EQ(StatusTextOf(14), 157);
    EXPECT_EQ(StatusTextOf(7), 0);
}

TEST(DeviceArray, OneEntryPerEndpoint)
{
    std::array<Module_DB_Access::KDTInfo, 16> servers {};
    auto set = [&](size_t s, const char* ip, int32_t port, const char* type) {
        servers[s].sKDT_IP = ip;
        servers[s].iKDT_HttpPort = port;
        servers[s].sKDT_DeviceType = type;
        servers[s].iKDT_Maxchannel = 16;
    };
    // With all 16 slots empty, the result is not empty: it holds one entry whose iServer is -1.
    EXPECT_EQ(GetDeviceArrayInfo(servers).size(), 1u);
    EXPECT_EQ(GetDeviceArrayInfo(servers)[0].iServer, -1);
    set(2, "10.0.0.1", 80, "KDT");
    set(5, "10.0.0.1", 80, "KDT"); // same endpoint: nothing added
    set(7, "10.0.0.1", 8080, "KDT"); // another port: a second entry
    set(9, "10.0.0.1", 80, "KDT856"); // another type: a third
    // Entries keep slot order, and a repeated endpoint keeps the first slot that named it, so slot
    // 5 gives way to slot 2.
    const auto devices = GetDeviceArrayInfo(servers);
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].iServer, 2);
    EXPECT_EQ(devices[1].iServer, 7);
    EXPECT_EQ(devices[2].iServer, 9);
    EXPECT_EQ(devices[0].iMaxChannel, 16);
    EXPECT_TRUE(ExistNVRInNVRArray(devices, "10.0.0.1", 8080, "KDT"));
    // The device-type comparison is case-sensitive.
    EXPECT_FALSE(ExistNVRInNVRArray(devices, "10.0.0.1", 8080, "kdt"));
}

TEST(SingleInstance, SecondLockOnTheSameFolderFailsUntilTheFirstIsGone)
{
    dv::test::TempDir dir;
    dv::test::TempDir other;
    auto first = std::make_unique<common::startup::SingleInstance>(dir.path(), "Tarvex");
    ASSERT_TRUE(first->tryLock());
    common::startup::SingleInstance second(dir.path(), "Tarvex");
    EXPECT_FALSE(second.tryLock());
    common::startup::SingleInstance elsewhere(other.path(), "Tarvex");
    EXPECT_TRUE(elsewhere.tryLock());
    // Destroying the holder releases the lock, so the object that failed before now succeeds. The
    // lock on the other folder never conflicted.
    first.reset();
    EXPECT_TRUE(second.tryLock());
}

} // namespace
