/*
 * Checks live video over a Zephyrix session against the simulated device, and the parsing of
 * single VideoFrame documents. RecordingDisplay keeps each picture handed to it and counts
 * detaches, and shows judges a picture by its mean colour. The device's SessionVideo counters show
 * what the device itself saw opened, attached and closed. VideoState reads -1 with no video, 0
 * while a picture is awaited and 1 once one was shown; VideoSize stays empty until a picture
 * arrives. roundTrip acts as a barrier: once a command's answer is in, whatever the device sent
 * before it has been handled.
 */
#include "platform/zephyrix/VideoDisplay.h"
#include "platform/zephyrix/VideoFrame.h"
#include "platform/zephyrix/Zephyrix.h"

#include "common/xml/SafeXml.h"
#include "tests/support/PictureColour.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/PictureHandlers.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>
#include <vector>

namespace platform::zephyrix {
namespace {

using simulator::devicehttp::coreApp;
using simulator::devicehttp::makeSolidJpeg;
using simulator::devicehttp::SessionFaults;
using simulator::devicehttp::SimulatedDevice;
using simulator::devicehttp::waitUntil;

const QString kHost = QStringLiteral("127.0.0.1");
const QString kUser = QStringLiteral("admin");
const QString kPassword = QStringLiteral("secret");

// Keeps what the control draws on it.
class RecordingDisplay : public VideoDisplay {
public:
    // Pictures are kept in arrival order, so back() is the latest one.
    void AttachPicture(QImage picture) override { pictures.push_back(std::move(picture)); }
    void DetachPicture() override { ++detaches; }
    std::vector<QImage> pictures;
    int detaches = 0;
};

bool shows(const QImage& picture, int r, int g, int b)
{
    // The whole picture is reduced to its mean colour before the comparison with r, g and b.
    return dv::test::NearColour(dv::test::MeanColour(picture), r, g, b);
}

class ZephyrixVideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coreApp();
        device.state().setAccount(kUser, kPassword);
        ASSERT_TRUE(device.start());
    }

    // A session whose status reached 9 (or -1 when it did not).
    int readySession(int flag = 0)
    {
        QSignalSpy service(&control, &Zephyrix::OnNotifyServiceStatus);
        // Flag 1 pairs with the HTTP port, and any other flag with the session port.
        const quint16 port = flag == 1 ? device.httpPort() : device.sessionPort();
        const int id = control.Connect(kHost, port, kUser, kPassword, QStringLiteral("Tarvex"), flag);
        // Every status recorded for this id is searched, so a ready followed by other statuses
        // still counts.
        const bool ready = waitUntil([&] {
            for (const auto& args : service) {
                if (args.at(0).toInt() == id && args.at(1).toInt() == status::kReady)
                    return true;
            }
            return false;
        });
        return ready ? id : -1;
    }

    // The device-side video state: channel sizes, faults and counters.
    simulator::devicehttp::SessionVideo& site() { return device.state().sessionVideo(); }

    // A command's answer comes after everything the device sent before it.
    bool roundTrip(int id)
    {
        // The spy exists before the command is sent, so the response cannot be missed.
        QSignalSpy responses(&control, &Zephyrix::OnResponse);
        // Both must hold: the command was accepted with 0, and an answer arrived.
        return control.SendCommand(id, false, QStringLiteral("<CMD ID=\"4101\"></CMD>")) == 0
            && waitUntil([&] { return responses.count() > 0; });
    }

    SimulatedDevice device;
    Zephyrix control;
};

TEST_F(ZephyrixVideoTest, ChannelTwosColourArrivesWithinASecondAndEverythingIsGivenBack)
{
    const int id = readySession();
    ASSERT_GE(id, 0);
    RecordingDisplay display;
    // Before any attach the display has no state (-1) and no size.
    EXPECT_EQ(control.VideoState(display), -1);
    EXPECT_EQ(control.VideoSize(display), QString());

    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(control.AttachVideo(display, id, 2, 0), 0);
    // Attach returns at once with state 0, meaning the video is wanted but no picture has arrived.
    EXPECT_EQ(control.VideoState(display), 0);
    // The wait is capped at 1000 ms, and the clock checks the elapsed time as well.
    ASSERT_TRUE(waitUntil([&] { return !display.pictures.empty(); }, 1000));
    EXPECT_LT(clock.elapsed(), 1000);
    const QImage& first = display.pictures.front();
    // Channel 2 is pure green at the device, and its picture is 704 by 480.
    EXPECT_TRUE(shows(first, 0, 255, 0));
    EXPECT_EQ(control.VideoState(display), 1);
    EXPECT_EQ(control.VideoSize(display), QStringLiteral("704,480"));
    // Live: more pictures follow on their own.
    ASSERT_TRUE(waitUntil([&] { return display.pictures.size() >= 3; }, 10000));
    // attached counts the displays on a channel now, while attaches counts every attach ever made.
    // Here one session is open, and channel 2 has one of each.
    auto counters = site().counters();
    EXPECT_EQ(counters.open(), 1);
    EXPECT_EQ(counters.attached[2], 1);
    EXPECT_EQ(counters.attaches[2], 1);

    // Detach hands the picture back through DetachPicture once and clears the state. A second
    // detach finds nothing and returns -1.
    EXPECT_EQ(control.DetachVideo(display), 0);
    EXPECT_EQ(display.detaches, 1);
    EXPECT_EQ(control.VideoState(display), -1);
    EXPECT_EQ(control.DetachVideo(display), -1);
    // The device must have stopped the channel before the barrier below, or a late picture could
    // still be in flight.
    ASSERT_TRUE(waitUntil([&] { return site().counters().attachedNow() == 0; }));
    // No picture of the stopped video reaches the display any more.
    const std::size_t shown = display.pictures.size();
    // After the round trip, any picture sent before the stop has been processed, so an unchanged
    // count shows none reached the display.
    ASSERT_TRUE(roundTrip(id));
    EXPECT_EQ(display.pictures.size(), shown);

    // opened and closed both at 1 show the one session was opened once and closed once.
    EXPECT_EQ(control.Disconnect(id), 0);
    ASSERT_TRUE(waitUntil([&] { return site().counters().open() == 0; }));
    counters = site().counters();
    EXPECT_EQ(counters.opened, 1);
    EXPECT_EQ(counters.closed, 1);
}

TEST_F(ZephyrixVideoTest, EachChannelHasItsColourAndSizeOverAnUpgradedSessionToo)
{
    // The size is set before the session opens, so channel 3 reports 352 by 240 from its first
    // picture.
    site().setChannelSize(3, QSize(352, 240));
    const int id = readySession(1);
    ASSERT_GE(id, 0);
    RecordingDisplay second, third;
    ASSERT_EQ(control.AttachVideo(second, id, 1, 0), 0);
    ASSERT_EQ(control.AttachVideo(third, id, 3, 0), 0);
    ASSERT_TRUE(waitUntil([&] { return !second.pictures.empty() && !third.pictures.empty(); }));
    // Channel 1 is red and channel 3 is blue at the device.
    EXPECT_TRUE(shows(second.pictures.back(), 255, 0, 0));
    EXPECT_TRUE(shows(third.pictures.back(), 0, 0, 255));
    EXPECT_EQ(control.VideoSize(second), QStringLiteral("704,480"));
    EXPECT_EQ(control.VideoSize(third), QStringLiteral("352,240"));

    // Attaching again moves the display to the new channel and stops the old video.
    ASSERT_EQ(control.AttachVideo(second, id, 3, 0), 0);
    ASSERT_TRUE(waitUntil([&] {
        auto c = site().counters();
        return c.attached[1] == 0 && c.attached[3] == 2;
    }));
    // The size is waited for rather than checked at once.
    ASSERT_TRUE(waitUntil([&] { return control.VideoSize(second) == QStringLiteral("352,240"); }));
    EXPECT_EQ(site().counters().attaches[3], 2);
}

TEST_F(ZephyrixVideoTest, AttachNeedsAReadySessionAndAChannel)
{
    RecordingDisplay display;
    // Attach returns -1 for a session that does not exist and -2 for a refused channel (0 and 65
    // here); a failed attach leaves the display with no state.
    EXPECT_EQ(control.AttachVideo(display, 0, 1, 0), -1); // no session
    const int id = readySession();
    ASSERT_GE(id, 0);
    EXPECT_EQ(control.AttachVideo(display, id, 0, 0), -2);
    EXPECT_EQ(control.AttachVideo(display, id, 65, 0), -2);
    // id + 1 is not an open session, so the result is -1 even though id is ready.
    EXPECT_EQ(control.AttachVideo(display, id + 1, 1, 0), -1);
    EXPECT_EQ(control.VideoState(display), -1);
}

TEST_F(ZephyrixVideoTest, ARefusedChannelAndAChannelWithoutPicturesTellApart)
{
    SessionFaults faults;
    faults.refusedChannels = { 4 };
    site().setFaults(faults);
    const int id = readySession();
    ASSERT_GE(id, 0);
    RecordingDisplay refused;
    ASSERT_EQ(control.AttachVideo(refused, id, 4, 0), 0);
    // A refused channel turns the state to -1 without any picture, and the device never counts an
    // attach for channel 4.
    ASSERT_TRUE(waitUntil([&] { return control.VideoState(refused) == -1; }));
    EXPECT_TRUE(refused.pictures.empty());
    EXPECT_EQ(site().counters().attaches.count(4), 0u);

    // The same faults object still refuses channel 4, and now also has the device send no
    // pictures.
    faults.noFrames = true;
    site().setFaults(faults);
    RecordingDisplay silent;
    ASSERT_EQ(control.AttachVideo(silent, id, 2, 0), 0);
    // The device counts the attach on channel 2, and the round trip then ensures nothing sent
    // earlier is still pending.
    ASSERT_TRUE(waitUntil([&] { return site().counters().attached[2] == 1; }));
    ASSERT_TRUE(roundTrip(id));
    EXPECT_EQ(control.VideoState(silent), 0); // still awaited: no picture, no failure
    EXPECT_EQ(control.VideoSize(silent), QString());
    EXPECT_TRUE(silent.pictures.empty());
}

TEST_F(ZephyrixVideoTest, ARefusedLoginAndAMissingReadyStatusAreStatuses)
{
    // Each case sets one fault: refuseLogin, or noReadyStatus when the login is accepted.
    struct Case {
        const char* name;
        bool refuseLogin;
        int expected;
    };
    for (const Case& c : { Case { "refused login", true, status::kLoginRefused },
             Case { "no status 9", false, status::kConnectFailed } }) {
        SCOPED_TRACE(c.name);
        SessionFaults faults;
        faults.refuseLogin = c.refuseLogin;
        faults.noReadyStatus = !c.refuseLogin;
        site().setFaults(faults);
        // The short timeout bounds the wait for the missing ready status.
        control.setTimeout(2);
        QSignalSpy service(&control, &Zephyrix::OnNotifyServiceStatus);
        const int id
            = control.Connect(kHost, device.sessionPort(), kUser, kPassword, QStringLiteral("Tarvex"), 0);
        // The first negative status is taken as the outcome and compared with the expected one.
        ASSERT_TRUE(waitUntil([&] { return !service.isEmpty() && service.last().at(1).toInt() < 0; }));
        EXPECT_EQ(service.last().at(1).toInt(), c.expected);
        // In neither case does kReady ever appear.
        for (const auto& args : service)
            EXPECT_NE(args.at(1).toInt(), status::kReady);
        RecordingDisplay display;
        // Without ready, no video can attach, yet Disconnect of the failed session still returns
        // 0.
        EXPECT_EQ(control.AttachVideo(display, id, 1, 0), -1);
        EXPECT_EQ(control.Disconnect(id), 0);
    }
    EXPECT_TRUE(waitUntil([&] { return site().counters().open() == 0; }));
    // Each case opened one device session, and by the end none is open.
    EXPECT_EQ(site().counters().opened, 2);
}

TEST_F(ZephyrixVideoTest, ALostSessionTakesThePictureAwayAndAGoneDisplayStopsItsVideo)
{
    const int id = readySession();
    ASSERT_GE(id, 0);
    RecordingDisplay display;
    ASSERT_EQ(control.AttachVideo(display, id, 2, 0), 0);
    ASSERT_TRUE(waitUntil([&] { return control.VideoState(display) == 1; }));
    // Dropping the sessions at the device detaches the picture once and clears state and size. The
    // device then ends with no open session and nothing attached.
    device.dropSessions();
    ASSERT_TRUE(waitUntil([&] { return control.VideoState(display) == -1; }));
    EXPECT_EQ(display.detaches, 1);
    EXPECT_EQ(control.VideoSize(display), QString());
    EXPECT_TRUE(
        waitUntil([&] { return site().counters().open() == 0 && site().counters().attachedNow() == 0; }));
    // The dead session's id is freed before the next session is made.
    control.Disconnect(id);

    const int next = readySession();
    ASSERT_GE(next, 0);
    {
        // The display lives only in this block, so it is destroyed after its first picture while
        // its video is still attached.
        auto gone = std::make_unique<RecordingDisplay>();
        ASSERT_EQ(control.AttachVideo(*gone, next, 5, 0), 0);
        ASSERT_TRUE(waitUntil([&] { return !gone->pictures.empty(); }));
    }
    // The next picture finds no display and stops the video at the device.
    EXPECT_TRUE(waitUntil([&] { return site().counters().attachedNow() == 0; }));
}

QByteArray frameDocument(const QByteArray& pictureText)
{
    // Wraps the picture text in the element readVideoFrame reads; ID and CH are fixed.
    return "<VideoFrame ID=\"1\" CH=\"2\"><Picture>" + pictureText + "</Picture></VideoFrame>";
}

TEST(VideoFrame, OnlyOneBoundedJpegInBase64IsAPicture)
{
    // A 64 by 48 pure blue JPEG is the one valid picture.
    const QByteArray jpeg = makeSolidJpeg(64, 48, 0, 0, 255);
    struct Case {
        const char* name;
        QByteArray document;
        bool picture;
    };
    // Only the first case holds a picture. The others cover a missing Picture element, text that
    // is not base64, a non-JPEG payload, a truncated JPEG, one wider than kMaxVideoSide, and an
    // empty element.
    const Case cases[] = {
        { "a picture", frameDocument(jpeg.toBase64()), true },
        { "no picture element", "<VideoFrame ID=\"1\"/>", false },
        { "no base64", frameDocument("not*base64!"), false },
        { "no JPEG", frameDocument(QByteArray("GIF89a....").toBase64()), false },
        { "cut short", frameDocument(jpeg.left(jpeg.size() / 2).toBase64()), false },
        { "too wide", frameDocument(makeSolidJpeg(kMaxVideoSide + 8, 8, 1, 2, 3).toBase64()), false },
        { "empty", frameDocument(""), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pugi::xml_document doc;
        // Every document is well-formed XML, so each failure comes from readVideoFrame itself.
        ASSERT_TRUE(
            common::xml::loadSafeXml(doc, std::string_view(c.document.constData(), c.document.size())));
        const VideoFrameRead read = readVideoFrame(doc.document_element());
        // A picture and an error never come together, and a refusal always has an error, which is
        // printed when the check fails.
        EXPECT_EQ(!read.picture.isNull(), c.picture) << read.error.toStdString();
        EXPECT_EQ(read.error.isEmpty(), c.picture);
        if (c.picture) {
            // A valid picture keeps its size and colour.
            EXPECT_EQ(read.picture.size(), QSize(64, 48));
            EXPECT_TRUE(shows(read.picture, 0, 0, 255));
        }
    }
}

} // namespace
} // namespace platform::zephyrix
