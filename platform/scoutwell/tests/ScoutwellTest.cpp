/*
 * Tests SSDP message building and parsing directly, then drives the Scoutwell search against three
 * simulated devices on loopback: two recorders and one decoder. The fixture starts each device
 * with SSDP answering on, sets an MX of 1 so each wait is short, and points the search at each
 * device's own SSDP port. One test runs a waiting search in mode 8 and expects the two recorders
 * with their names, models and HTTP ports. The other starts a background search in mode 10, checks
 * that a second start is refused while the first runs, and waits for a single ReceiveDevice
 * signal.
 */
#include "platform/scoutwell/Scoutwell.h"
#include "platform/scoutwell/SsdpMessage.h"

#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace platform::scoutwell {
namespace {

using simulator::devicehttp::coreApp;
using simulator::devicehttp::DeviceConfig;
using simulator::devicehttp::DeviceKind;
using simulator::devicehttp::SimulatedDevice;
using simulator::devicehttp::waitUntil;

// Searches go to each responder's own loopback port instead of the multicast group, so
// test traffic never leaves 127.0.0.1.
DeviceConfig responder(const char* name, const char* model, DeviceKind kind)
{
    DeviceConfig c;
    c.ssdp = true;
    c.name = QString::fromLatin1(name);
    c.brand = QStringLiteral("Simulated");
    c.model = QString::fromLatin1(model);
    c.kind = kind;
    return c;
}

class ScoutwellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coreApp();
        // Each device must be running before its ssdpPort() is read below; a failed start ends
        // SetUp.
        for (auto* d : { &first, &second, &decoder })
            ASSERT_TRUE(d->start());
        search.setMxSeconds(1);
        search.setSearchTargets(
            { { QHostAddress::LocalHost, first.ssdpPort() }, { QHostAddress::LocalHost, second.ssdpPort() },
                { QHostAddress::LocalHost, decoder.ssdpPort() } });
    }

    SimulatedDevice first { responder("Lobby", "SIM-NVR16", DeviceKind::Recorder) };
    SimulatedDevice second { responder("Yard", "SIM-NVR32", DeviceKind::Recorder) };
    SimulatedDevice decoder { responder("Wall", "SIM-KDV4", DeviceKind::Decoder) };
    Scoutwell search;
};

TEST(SsdpMessage, SearchRequestAndAnswerRoundTrip)
{
    const auto request = parseSsdp(makeSearchRequest(kRecorderType, 2, "239.255.255.250:1900"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->startLine, "M-SEARCH * HTTP/1.1");
    // The lower-case lookup works because names are stored upper-cased. The value keeps its
    // quotes.
    EXPECT_EQ(request->header("man"), "\"ssdp:discover\"");
    EXPECT_EQ(request->header("ST"), kRecorderType);
    EXPECT_FALSE(parseSsdp("no header end"));
    // The device element is present here, so this refusal comes from the safe loader rejecting a
    // document type with an entity.
    EXPECT_FALSE(parseDescription("<!DOCTYPE r [<!ENTITY x \"y\">]><root><device/></root>"));
}

TEST_F(ScoutwellTest, WaitingSearchFindsBothRecorders)
{
    search.setSearchMode(8);
    search.PrepareSearch();
    ASSERT_EQ(search.SearchNow(0), 2);
    ASSERT_EQ(search.GetDeviceCount(0), 2);
    std::vector<std::pair<QString, int>> found;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(search.GetDeviceAddress(i), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(search.GetDeviceBrand(i), QStringLiteral("Simulated"));
        found.emplace_back(
            search.GetDeviceName(i) + QLatin1Char('/') + search.GetDeviceModel(i), search.GetDevicePort(i));
    }
    // Answers arrive in no fixed order, so results are sorted by "name/model" before they are
    // compared.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found[0], std::make_pair(QStringLiteral("Lobby/SIM-NVR16"), int(first.httpPort())));
    EXPECT_EQ(found[1], std::make_pair(QStringLiteral("Yard/SIM-NVR32"), int(second.httpPort())));
    // Indexes out of range, past the end or negative, give an empty address and port 0 rather than
    // failing.
    EXPECT_EQ(search.GetDeviceAddress(2), QString());
    EXPECT_EQ(search.GetDeviceHttpPort(-1), 0);
}

TEST_F(ScoutwellTest, SearchInTheBackgroundRaisesReceiveDevice)
{
    QSignalSpy received(&search, &Scoutwell::ReceiveDevice);
    search.setSearchMode(10);
    EXPECT_EQ(search.Search(), 0);
    // A second Search() while the first is still running returns -1.
    EXPECT_EQ(search.Search(), -1);
    ASSERT_TRUE(waitUntil([&] { return received.count() == 1; }, 15000));
    // The single ReceiveDevice signal carries 1 as its first argument, and entry 0 is then the
    // decoder.
    EXPECT_EQ(received.at(0).at(0).toInt(), 1);
    EXPECT_EQ(search.GetDeviceName(0), QStringLiteral("Wall"));
    EXPECT_EQ(search.GetDeviceHttpPort(0), decoder.httpPort());
}

} // namespace
} // namespace platform::scoutwell
