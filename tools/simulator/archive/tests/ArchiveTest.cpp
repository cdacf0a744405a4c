/*
 * Tests the simulated archive on its own and through a running simulated device. The direct tests
 * cover default contents, segment strings, event order, play groups and device time text. The
 * device tests send XML and CGI requests over loopback with the Quillon client and expect answers
 * drawn from the same Archive the test holds, plus a timeout for a stalled request kind.
 * ArchiveDeviceTest starts the device with a two-channel default archive in SetUp. Its post and
 * get helpers send one request, read the reply and release the handle.
 */
#include "tools/simulator/devicehttp/ArchiveHandlers.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include "platform/quillon/Quillon.h"

#include <gtest/gtest.h>

namespace simulator::archive {
namespace {

// A fixed instant keeps day and hour boundaries repeatable.
constexpr int64_t kNow = 1'780'000'000; // 2026-05-28 20:26:40 UTC
constexpr int64_t kDay = 86400;
// kNow is positive, so plain division floors to the start of its UTC day.
constexpr int64_t kToday = kNow / kDay * kDay;

TEST(ArchiveTest, DefaultHoldsThreeDaysWithAnEmptyDayAndAGapEveryHour)
{
    const Archive a = Archive::makeDefault(2, kNow);
    // Five one-day units from four days back: the day before any recording, three days ago, the
    // empty day, yesterday and today.
    const std::string days = a.segmentText(1, kToday - 4 * kDay, kToday + kDay, 5);
    EXPECT_EQ(days, "01011");
    // Yesterday's second hour in 10-second units: its 50 recorded minutes make 300 ones, and the
    // :50 to :59 gap makes the last 60 zeros.
    const std::string hour = a.segmentText(2, kToday - kDay + 3600, kToday - kDay + 7200, 360);
    EXPECT_EQ(hour, std::string(300, '1') + std::string(60, '0'));
    // kNow lies 1600 s into its hour, within the recorded first 50 minutes, so this checks kNow -
    // 1.
    EXPECT_TRUE(a.recorded(1, kNow - 1 - (kNow % 3600 >= 3000 ? 3000 : 0)));
    // Recordings are cut off at now, so a later second is not recorded.
    EXPECT_FALSE(a.recorded(1, kNow + 10));
    // Channel 2's first interval begins at midnight three days back.
    EXPECT_EQ(a.firstTime(2), kToday - 3 * kDay);
}

TEST(ArchiveTest, SegmentTextHasExactlyTheUnitCountAndRefusesBadRanges)
{
    Archive a;
    a.setIntervals(1, { { 1000, 1015 } });
    EXPECT_EQ(a.segmentText(1, 1000, 1060, 6), "110000");
    // 70 seconds in 7 units of 10: unit 0 covers 990 to 999, before the recording starts.
    EXPECT_EQ(a.segmentText(1, 990, 1060, 7), "0110000");
    // A channel with no intervals still gives the full count of zeros.
    EXPECT_EQ(a.segmentText(3, 1000, 1060, 3), "000");
    EXPECT_EQ(a.segmentText(1, 1060, 1000, 6), "");
    EXPECT_EQ(a.segmentText(1, 1000, 1060, 0), "");
}

TEST(ArchiveTest, EventsForwardAndBackwardHonourChannelsAndCount)
{
    Archive a;
    // Only channel and time are given, so type and index keep their defaults.
    a.setEvents({ { 1, 100 }, { 2, 200 }, { 1, 300 }, { 2, 400 } });
    // Forward from 100 on channel 1: 100 itself counts because the test is >= time, and 300
    // follows.
    auto fwd = a.events({ 1 }, 100, false, 5);
    ASSERT_EQ(fwd.size(), 2u);
    EXPECT_EQ(fwd[1].time, 300);
    // Backward from 350 over all channels, two at most: 300 then 200, and the count leaves out
    // 100.
    auto back = a.events({}, 350, true, 2);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].time, 300);
    EXPECT_EQ(back[1].time, 200);
}

TEST(ArchiveTest, PlayGroupsHaveALimitAndMoveBySpeedSkippingGaps)
{
    Archive a;
    a.setIntervals(1, { { 1000, 1010 }, { 2000, 2100 } });
    const int id = a.createGroup();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(a.addToGroup(id, { 1 }));
    ASSERT_TRUE(a.controlGroup(id, 2, 1, 4, 500)); // seek lands on the first recorded second
    EXPECT_EQ(a.group(id)->position, 1000);
    a.advance(3.0); // 12 s at speed 4: past the gap
    EXPECT_EQ(a.group(id)->position, 2000);
    // Pausing keeps the position, and advance moves only groups that are playing.
    ASSERT_TRUE(a.controlGroup(id, 1, 1, 1, 0));
    a.advance(5.0);
    EXPECT_EQ(a.group(id)->position, 2000);
    ArchiveFaults f;
    f.groupLimit = 1;
    a.setFaults(f);
    // With the limit at one and one group held, the next create is refused; removing that group
    // makes room again.
    EXPECT_EQ(a.createGroup(), -kGroupResourceError);
    EXPECT_TRUE(a.removeGroup(id));
    EXPECT_GT(a.createGroup(), 0);
}

TEST(ArchiveTest, DeviceTimeTextRoundTrips)
{
    // 3661 s after midnight is 1:01:01, and the expected text has no zero padding.
    EXPECT_EQ(devicehttp::deviceTimeText(kToday + 3661), "2026:5:28:1:1:1");
    EXPECT_EQ(devicehttp::parseDeviceTime("2026:5:28:1:1:1"), kToday + 3661);
    // An out-of-range month and a text with only three fields both fail to parse.
    EXPECT_FALSE(devicehttp::parseDeviceTime("2026:13:1:0:0:0"));
    EXPECT_FALSE(devicehttp::parseDeviceTime("2026:5:28"));
}

class ArchiveDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        devicehttp::coreApp();
        archive = std::make_shared<Archive>(Archive::makeDefault(2, kNow));
        // The handlers share the archive pointer, so faults set on it later in a test reach the
        // running device.
        devicehttp::installArchiveHandlers(device.state(), archive);
        ASSERT_TRUE(device.start());
        quillon.setTimeout(5);
    }
    QString post(const QString& xml)
    {
        const int h = quillon.PostXML(QStringLiteral("127.0.0.1"), device.httpPort(), QStringLiteral("admin"),
            QStringLiteral("admin"), 1, QStringLiteral("type=action&xml=") + xml, 1, -1);
        EXPECT_GT(h, 0);
        const QString reply = quillon.GetXMLReply(h);
        quillon.ReleaseRequest(1, h);
        return reply;
    }
    QString get(const QString& path)
    {
        const int h = quillon.SendCGI(QStringLiteral("127.0.0.1"), device.httpPort(), QStringLiteral("admin"),
            QStringLiteral("admin"), 1, path, {}, {}, 1, 0);
        EXPECT_GT(h, 0);
        const QString reply = quillon.GetCGIReply(h);
        quillon.ReleaseRequest(1, h);
        return reply;
    }
    std::shared_ptr<Archive> archive;
    devicehttp::SimulatedDevice device;
    platform::quillon::Quillon quillon;
};

TEST_F(ArchiveDeviceTest, XmlCommandsAnswerFromTheArchive)
{
    const QString seg
        = post(QStringLiteral("<CMD ID=\"28675\"><UserData>SegmentData</UserData><Param><CHList><CH>1</CH>"
                              "<CH>2</CH></CHList><BeginTime>%1</BeginTime><EndTime>%2</EndTime>"
                              "<SegCount>24</SegCount></Param></CMD>")
                   .arg(kToday - kDay)
                   .arg(kToday));
    // Yesterday in 24 one-hour units; every hour holds its first 50 minutes, so each unit is 1 on
    // both channels.
    EXPECT_EQ(seg.count(QStringLiteral("<SegData>111111111111111111111111</SegData>")), 2)
        << seg.toStdString();
    const QString first
        = post(QStringLiteral("<CMD ID=\"28680\"><Param><CHList><CH>1</CH></CHList></Param></CMD>"));
    // 28680 reports channel 1's first recorded second, midnight three days back.
    EXPECT_TRUE(first.contains(QStringLiteral("<FirstTime>%1</FirstTime>").arg(kToday - 3 * kDay)));
    const QString events
        = post(QStringLiteral("<CMD ID=\"16389\"><Param><Time>%1</Time><Order>1</Order>"
                              "<Direction>0</Direction><CHList><CH>2</CH></CHList><Count>3</Count>"
                              "</Param></CMD>")
                   .arg(kToday));
    // Channel 2's events from midnight today come at 00:06, 00:21 and 00:36; the first is kToday +
    // 360.
    EXPECT_EQ(events.count(QStringLiteral("<Event CH=\"2\"")), 3);
    EXPECT_TRUE(events.contains(QStringLiteral("Time=\"%1\"").arg(kToday + 360)));

    ArchiveFaults f;
    f.groupLimit = 1;
    archive->setFaults(f);
    // With the limit at one, the first 20481 receives a group id and the second is refused with
    // the default refusalCode.
    EXPECT_TRUE(post(QStringLiteral("<CMD ID=\"20481\" ><Param><KeepAlive>0</KeepAlive></Param></CMD>"))
                    .contains(QStringLiteral("<GroupID>")));
    EXPECT_TRUE(post(QStringLiteral("<CMD ID=\"20481\" ><Param><KeepAlive>0</KeepAlive></Param></CMD>"))
                    .contains(QStringLiteral("RET=\"2001\"")));
}

TEST_F(ArchiveDeviceTest, BrandOnePagesAndCommandsAnswerFromTheArchive)
{
    const QString first
        = get(QStringLiteral("/system/searchpb.cgi?camera=2&start=0&endtime=0&numbofseg=1&ret=ok"));
    // The reply is split on colons; the first field names the requested channel.
    const QStringList fields = first.trimmed().split(QLatin1Char(':'));
    ASSERT_GE(fields.size(), 15);
    EXPECT_EQ(fields[0], QStringLiteral("ch2"));
    EXPECT_EQ(fields[13], QStringLiteral("1"));
    EXPECT_TRUE(first.contains(QStringLiteral("OK")));

    const QString events
        = get(QStringLiteral("/system/searcheventpb.cgi?camera=1,2&searchtime=%1&numberofresults=3"
                             "&searchway=0&ret=ok")
                  .arg(QString::fromStdString(devicehttp::deviceTimeText(kToday))));
    // Both channels in time order from midnight: channel 1 at 0:05, channel 2 at 0:06, then
    // channel 1 at 0:20; the count stops it at three.
    EXPECT_EQ(
        events, QStringLiteral("OK\n1:MD:2026:5:28:0:5:0,2:MD:2026:5:28:0:6:0,1:MD:2026:5:28:0:20:0\n"));

    const int h = quillon.CreateCommand(0);
    // Parameters 0 to 3 carry the channels, yesterday's start, today's start and 24 units for
    // command 12.
    quillon.SetCommandParam(h, 0, QStringLiteral("1,2"));
    quillon.SetCommandParam(h, 1, QString::fromStdString(devicehttp::deviceTimeText(kToday - kDay)));
    quillon.SetCommandParam(h, 2, QString::fromStdString(devicehttp::deviceTimeText(kToday)));
    quillon.SetCommandParam(h, 3, QStringLiteral("24"));
    quillon.SetCommandParam(h, 4, QStringLiteral("0"));
    ASSERT_GT(quillon.SendCommand(h, QStringLiteral("127.0.0.1"), device.httpPort(), QStringLiteral("admin"),
                  QStringLiteral("admin"), 1, 0, 12, 1),
        0);
    const QStringList lines = quillon.GetCommandReply(h).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    // The second line's field 13 holds all 24 units of yesterday as recorded.
    EXPECT_EQ(lines[1].split(QLatin1Char(':'))[13], QString(24, QLatin1Char('1')));
}

TEST_F(ArchiveDeviceTest, AStalledKindIsNeverAnswered)
{
    ArchiveFaults f;
    // stallSegments makes 28675 be received but never answered, so with a one-second timeout
    // PostXML returns the timed-out code instead of a handle.
    f.stallSegments = true;
    archive->setFaults(f);
    quillon.setTimeout(1);
    const int h = quillon.PostXML(QStringLiteral("127.0.0.1"), device.httpPort(), QStringLiteral("admin"),
        QStringLiteral("admin"), 1,
        QStringLiteral("type=action&xml=<CMD ID=\"28675\"><Param><CH>1</CH><BeginTime>%1</BeginTime>"
                       "<EndTime>%2</EndTime><SegCount>1</SegCount></Param></CMD>")
            .arg(kToday)
            .arg(kToday + 3600),
        1, -1);
    EXPECT_EQ(h, platform::quillon::code::kTimedOut);
}

} // namespace
} // namespace simulator::archive
