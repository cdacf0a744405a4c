// The control against a simulated recorder that behaves like many real ones do: H.264
// and MPEG-4 with B-frames, a talk-back link next to a live pane, a recorder that refuses
// the login or the camera or answers the capability with 0. A headless host ticks the
// control as the programs' timer does and records every event.
#include "drumvane_nb/ControlFactory.h"
#include "drumvane_nb/DrumvaneEvents.h"
#include "kernel/control/tests/ControlTestHost.h"
#include "kernel/rctl/RctlClient.h"
#include "kernel/stream/tests/RecordingSink.h"
#include "tests/support/PictureFile.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempDir.h"
#include "tools/simulator/media/MediaSource.h"
#include "tools/simulator/recorder/Recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace drumvane_nb;
using namespace std::chrono_literals;
using kernel::stream::testing::RecordingSink;
using simulator::media::VideoCodec;
namespace sim = simulator::recorder;

constexpr int32_t kChannel = 64;
constexpr const char* kUser = "viewer";
constexpr const char* kPassword = "pane-Pass1";

struct Events : _DDrumvaneEvents {
    void clear()
    {
        connection.clear();
        videoLoss.clear();
        audioPost.clear();
        eventPictures.clear();
    }
    std::map<int32_t, std::vector<int32_t>> connection;
    std::vector<int32_t> videoLoss;
    std::vector<std::pair<int32_t, int32_t>> audioPost;
    std::vector<std::tuple<int32_t, std::string, int32_t>> eventPictures;
    void OnConnectionEvent(int32_t ch, int32_t ev) override { connection[ch].push_back(ev); }
    void OnVideoLoss(int32_t ch) override { videoLoss.push_back(ch); }
    void OnAudioPostStatus(int32_t ch, int32_t status) override { audioPost.emplace_back(ch, status); }
    void OnGetEventPictureResult(int32_t id, std::string_view path, int32_t result, int32_t) override
    {
        eventPictures.emplace_back(id, std::string(path), result);
    }
};

sim::ChannelOptions channel(VideoCodec codec)
{
    sim::ChannelOptions c;
    c.codec = codec;
    c.width = 176;
    c.height = 144;
    c.fps = 10;
    return c;
}

sim::Options recorderOptions(std::vector<sim::ChannelOptions> channels)
{
    sim::Options o;
    o.user = kUser;
    o.password = kPassword;
    o.channels = std::move(channels);
    o.mediaCache = std::filesystem::path(dv::test::binaryDir()) / "media-cache" / "simulator";
    o.connectTimeoutMs = 5000;
    o.keepAliveSeconds = 2;
    return o;
}

// The remote-control client's clock running `scale` times faster than the steady clock:
// its back-off steps pass in a fraction of their time.
kernel::rctl::RctlClock fastClock(int64_t scale)
{
    return [scale] { return kernel::rctl::rctl_SteadyMs() * scale; };
}

int count(const std::vector<int32_t>& seq, int32_t value)
{
    return static_cast<int>(std::count(seq.begin(), seq.end(), value));
}

class ControlAgainstRecorder : public ::testing::Test {
protected:
    // The recorder first (it owns the transfer channel's server role), then the control.
    void start(const sim::Options& options, kernel::rctl::RctlClock clock = {})
    {
        kernel::rctl::RCTL_Configure(std::move(clock));
        recorder_ = std::make_unique<sim::Recorder>(options);
        std::string error;
        ASSERT_TRUE(recorder_->start(&error)) << error;
        control_ = kernel::control::testing::createControl(&events_);
        ASSERT_NE(control_, nullptr);
    }

    void stop()
    {
        if (control_) {
            control_->Disconnect(&pane_);
            control_->SetEventSink(nullptr);
            control_.reset();
        }
        recorder_.reset();
        kernel::rctl::RCTL_Configure({});
        events_.clear();
    }

    void TearDown() override { stop(); }

    // To the recorder, or to `port` when given.
    int32_t connect(int32_t camera, int32_t streamType, uint16_t port = 0)
    {
        return control_->Connect(kChannel, &pane_, recorder_->address(), 80, port ? port : recorder_->port(),
            kUser, kPassword, camera, streamType, 0);
    }

    template <class Pred>
    bool tickUntil(Pred done, std::chrono::milliseconds limit = 40s, std::chrono::milliseconds step = 10ms)
    {
        return kernel::control::testing::tickUntil(*control_, done, limit, step);
    }
    void tickFor(std::chrono::milliseconds span, std::chrono::milliseconds step = 10ms)
    {
        tickUntil([] { return false; }, span, step);
    }

    std::unique_ptr<sim::Recorder> recorder_;
    std::unique_ptr<IDrumvaneControl> control_;
    Events events_;
    RecordingSink pane_ { 176, 144 };
};

TEST_F(ControlAgainstRecorder, EventPictureOfAStreamWithBFramesIsWrittenInTheCamerasColour)
{
    auto h264 = channel(VideoCodec::H264);
    h264.bFrames = true;
    auto mpeg4 = channel(VideoCodec::Mpeg4);
    mpeg4.bFrames = true;
    start(recorderOptions({ h264, mpeg4 }));
    dv::test::TempDir dir;
    const auto now = static_cast<int32_t>(std::time(nullptr));
    // One camera after the other: the second job reuses the link and changes the codec.
    for (int32_t camera : { 1, 2 }) {
        const int32_t id = 40 + camera;
        ASSERT_EQ(control_->GetEventPictureToFile(id, recorder_->address(), recorder_->port(), kUser,
                      kPassword, camera, now, dir.path().string(), "event" + std::to_string(camera), 0),
            0);
        ASSERT_TRUE(tickUntil([&] { return events_.eventPictures.size() == std::size_t(camera); }));
        const auto& [gotId, path, result] = events_.eventPictures.back();
        EXPECT_EQ(gotId, id);
        ASSERT_EQ(result, 1) << "camera " << camera;
        const auto picture = dv::test::openPicture(path);
        ASSERT_TRUE(picture.ok()) << picture.error;
        EXPECT_EQ(picture.format, "BMP");
        EXPECT_EQ(picture.mode, "RGB");
        EXPECT_EQ(picture.width, 176);
        EXPECT_EQ(picture.height, 144);
        const auto want = simulator::media::channelColour(camera);
        const auto mean = picture.meanColour();
        EXPECT_TRUE(dv::test::near(mean, { want.r, want.g, want.b }, 48))
            << "camera " << camera << " mean R" << mean[0] << " G" << mean[1] << " B" << mean[2];
    }
}

TEST_F(ControlAgainstRecorder, TalkBackOnAndOffLeavesTheLivePaneAlone)
{
    auto c = channel(VideoCodec::H264);
    c.audio = true;
    start(recorderOptions({ c }));
    ASSERT_EQ(connect(1, 5), kConnectShown);
    ASSERT_TRUE(tickUntil([&] {
        return count(events_.connection[kChannel], kConnFirstPicture) > 0
            && control_->get_MediaChStatus(kChannel) == kMediaStatusPicturesArriving;
    }));
    const std::size_t eventsBefore = events_.connection[kChannel].size();
    const int32_t freeBefore = control_->GetFreeConnectionNumber();

    ASSERT_EQ(control_->SetAudioPostEnable(&pane_, true), 0);
    ASSERT_TRUE(tickUntil([&] { return !events_.audioPost.empty(); }));
    EXPECT_EQ(events_.audioPost.front(), std::make_pair(kChannel, 0));
    ASSERT_TRUE(tickUntil([&] { return recorder_->postedAudio().at(0).frames > 0; }));
    EXPECT_EQ(control_->get_MediaChStatus(kChannel), kMediaStatusPicturesArriving);

    ASSERT_EQ(control_->SetAudioPostEnable(&pane_, false), 0);
    // The talk-back link is gone once its record is free again; its end has been reported
    // to the control by then, and the next ticks pump it.
    ASSERT_TRUE(tickUntil([&] {
        return recorder_->stats().upSessions == 0 && control_->GetFreeConnectionNumber() == freeBefore;
    }));
    tickFor(300ms);
    const int picturesAfter = pane_.picturesSeen();
    EXPECT_TRUE(tickUntil([&] { return pane_.picturesSeen() > picturesAfter + 5; }));

    const auto& seq = events_.connection[kChannel];
    EXPECT_EQ(seq.size(), eventsBefore) << "connection events of the channel after the talk-back started";
    EXPECT_EQ(count(seq, kConnEnded), 0);
    EXPECT_EQ(count(seq, kConnLost), 0);
    EXPECT_EQ(control_->get_MediaChStatus(kChannel), kMediaStatusPicturesArriving);
}

// Recorders that never let a stream run: no video-loss event, and no more than one try per
// back-off step (1,024 ms, then doubling) over 30 s of the client's time.
struct Refusal {
    const char* name;
    sim::Faults faults;
    int32_t capability;
    int32_t camera;
    int32_t streamType;
    uint16_t port = 0; // the recorder's when 0
};

TEST_F(ControlAgainstRecorder, RefusingRecordersAreAskedOncePerBackoffStepWithoutVideoLoss)
{
    constexpr int64_t kScale = 6; // 30 s of the client's time in 5 s
    const Refusal cases[] = {
        { "refused login", { .refuseLogins = true }, 2, 1, 5 }, { "refused camera", {}, 2, 9, 5 },
        { "capability 0", {}, 0, 1, 0 },
        { "closed port", {}, 2, 1, 5, 1 }, // nothing listens on loopback port 1
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = recorderOptions({ channel(VideoCodec::H264) });
        o.faults = c.faults;
        o.capability = c.capability;
        start(o, fastClock(kScale));
        ASSERT_EQ(connect(c.camera, c.streamType, c.port), kConnectShown);
        // Ticked quickly, so that the video-loss check (every 500 ticks) runs often after
        // its first 3 s window.
        tickFor(std::chrono::milliseconds(30'000 / kScale), 2ms);
        const auto stats = recorder_->stats();
        EXPECT_TRUE(events_.videoLoss.empty()) << events_.videoLoss.size() << " video-loss events";
        EXPECT_EQ(control_->get_MediaChStatus(kChannel), kMediaStatusConnectedNoStream);
        const auto& seq = events_.connection[kChannel];
        EXPECT_EQ(count(seq, kConnStreamStarted), 0);
        if (c.port != 0) {
            EXPECT_EQ(stats.sessionsOpened, 0u);
        } else if (c.faults.refuseLogins) {
            // Logins are tried once a second (the first step), each refusal reported once.
            EXPECT_GE(stats.loginsRefused, 5u);
            EXPECT_LE(stats.loginsRefused, 31u);
            EXPECT_EQ(stats.sessionsOpened, 0u);
            EXPECT_LE(count(seq, kConnLost), int(stats.loginsRefused));
        } else {
            // Sessions at 0, 1, 3, 7 and 15 s: the sixth step would end at 31 s.
            const uint64_t asked = c.capability == 0 ? stats.capabilityQueries : stats.startsRefused;
            EXPECT_GE(asked, 3u);
            EXPECT_LE(asked, 6u);
            EXPECT_LE(stats.sessionsOpened, 6u);
            if (c.capability == 0) {
                EXPECT_EQ(stats.sessionsOpened, 1u); // the session stays while it waits
            }
            EXPECT_LE(count(seq, kConnLost), int(stats.sessionsOpened));
        }
        stop();
    }
}

} // namespace
