/*
 * Checks that the device array from MyDeviceArray() starts with one unused entry (server -1), and
 * that the recorder lookup over a given list matches only when address, port and device type all
 * agree.
 */
#include "common/util/DeviceArray.h"

#include <gtest/gtest.h>

namespace {

using namespace Module_PublicFunction;

TEST(DeviceArray, StartsWithOneUnusedEntryAndMatchesWholeEndpoints)
{
    ASSERT_EQ(MyDeviceArray().size(), 1u);
    EXPECT_EQ(MyDeviceArray()[0].iServer, -1);
    EXPECT_FALSE(ExistNVRInNVRArray("", 0, "")); // the unused entry is no endpoint

    const std::vector<DeviceArrayRec> devices = {
        DeviceArrayRec { .iServer = 0, .sDeviceType = "KDT", .sIP = "10.0.0.5", .iHttpPort = 80 },
        DeviceArrayRec { .iServer = 2, .sDeviceType = "KDT856", .sIP = "10.0.0.5", .iHttpPort = 8080 },
    };
    struct Case {
        std::string_view ip;
        int32_t port;
        std::string_view type;
        bool found;
    };
    // Each miss changes one field of a stored device: the type compare is case-sensitive, and an
    // address is not matched by a stored prefix of it.
    for (const Case& c :
        std::vector<Case> { { "10.0.0.5", 80, "KDT", true }, { "10.0.0.5", 8080, "KDT856", true },
            { "10.0.0.5", 80, "KDT856", false }, { "10.0.0.5", 81, "KDT", false },
            { "10.0.0.50", 80, "KDT", false }, { "10.0.0.5", 80, "kdt", false } })
        EXPECT_EQ(ExistNVRInNVRArray(devices, c.ip, c.port, c.type), c.found)
            << c.ip << ":" << c.port << " " << c.type;
}

} // namespace
