// The road of a live picture, whole: a headless host creates the control, connects four
// panes to four cameras of a simulated recorder on loopback (H.264, MPEG-4, MJPEG, H.264)
// and ticks it the way the programs' timer does. Each pane must show its camera's colour,
// each channel must report "stream started" then "first picture", and after the panes
// are disconnected the control must go away leaving no thread behind. A second run drops
// the recorder's connections and waits for the pictures to come back.
#include "drumvane_nb/ControlFactory.h"
#include "drumvane_nb/DrumvaneEvents.h"
#include "kernel/control/CDrumvaneCtrl.h"
#include "kernel/control/tests/ControlTestHost.h"
#include "kernel/stream/tests/RecordingSink.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/PictureFile.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempDir.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "tools/simulator/media/MediaSource.h"
#include "tools/simulator/recorder/Recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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

constexpr int kPanes = 4;
constexpr VideoCodec kCodecs[kPanes]
    = { VideoCodec::H264, VideoCodec::Mpeg4, VideoCodec::Mjpeg, VideoCodec::H264 };
constexpr int32_t kChannelBase = 64; // server 1, channels 0-3

// ThreadSanitizer starts a thread of its own with the process's first thread, and keeps it.
#if defined(__SANITIZE_THREAD__)
constexpr int kSanitizerThreads = 1;
#else
constexpr int kSanitizerThreads = 0;
#endif

int threadCount()
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

struct Events : _DDrumvaneEvents {
    std::map<int32_t, std::vector<int32_t>> connection;
    std::vector<std::pair<int32_t, std::string>> snapshots;
    std::vector<std::pair<int32_t, int32_t>> avi;
    void OnConvertToAVIResult(int32_t id, int32_t result) override { avi.emplace_back(id, result); }
    void OnConnectionEvent(int32_t ch, int32_t ev) override { connection[ch].push_back(ev); }
    // Channel and alarm count of each motion alarm summary.
    std::vector<std::pair<int32_t, int32_t>> motionAlarms;
    void OnIMDetect(int32_t ch, int32_t, int32_t, int32_t, int32_t count, int32_t) override
    {
        motionAlarms.emplace_back(ch, count);
    }
    std::vector<std::tuple<int32_t, std::string, int32_t>> eventPictures;
    void OnGetEventPictureResult(int32_t id, std::string_view path, int32_t result, int32_t) override
    {
        eventPictures.emplace_back(id, std::string(path), result);
    }
    void OnGetSnapshot(int32_t id, int32_t, std::string_view path) override
    {
        snapshots.emplace_back(id, std::string(path));
    }
};

struct Surface : DrawSurface {
    int32_t width = 0, height = 0;
    std::array<uint8_t, 3> centre {};
    void DrawPicture(const uint8_t* p, int32_t w, int32_t h, int32_t stride) override
    {
        width = w;
        height = h;
        const uint8_t* px = p + std::size_t(h / 2) * std::size_t(stride) + std::size_t(w / 2) * 3;
        centre = { px[0], px[1], px[2] };
    }
};

simulator::recorder::Options recorderOptions()
{
    simulator::recorder::Options o;
    o.user = "viewer";
    o.password = "pane-Pass1";
    for (VideoCodec c : kCodecs) {
        simulator::recorder::ChannelOptions ch;
        ch.codec = c;
        ch.width = 176;
        ch.height = 144;
        ch.fps = 10;
        o.channels.push_back(ch);
    }
    o.mediaCache = std::filesystem::path(dv::test::binaryDir()) / "media-cache" / "simulator";
    o.connectTimeoutMs = 5000;
    o.keepAliveSeconds = 2;
    return o;
}

bool colourMatches(const std::array<uint8_t, 3>& bgr, simulator::media::Rgb want)
{
    auto near = [](int a, int b) { return std::abs(a - b) <= 48; };
    return near(bgr[2], want.r) && near(bgr[1], want.g) && near(bgr[0], want.b);
}

// A picture file read back by Pillow shows the camera's colour on the whole (the moving bar
// of the test pattern covers only a sliver of it).
bool fileShowsColour(const dv::test::PictureFile& picture, simulator::media::Rgb want)
{
    return picture.ok() && dv::test::near(picture.meanColour(), { want.r, want.g, want.b }, 48);
}

bool contains(const std::vector<int32_t>& seq, std::initializer_list<int32_t> ordered, std::size_t from = 0)
{
    std::size_t at = from;
    for (int32_t want : ordered) {
        while (at < seq.size() && seq[at] != want)
            ++at;
        if (at == seq.size())
            return false;
        ++at;
    }
    return true;
}

class ControlEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        threadsBefore_ = threadCount();
        recorder_ = std::make_unique<simulator::recorder::Recorder>(recorderOptions());
        std::string error;
        ASSERT_TRUE(recorder_->start(&error)) << error;
        control_ = kernel::control::testing::createControl(&events_);
        ASSERT_NE(control_, nullptr);
        for (auto& p : panes_)
            p = std::make_unique<RecordingSink>(176, 144);
    }

    void TearDown() override
    {
        if (control_) {
            for (auto& p : panes_)
                control_->Disconnect(p.get());
            control_->SetEventSink(nullptr);
            control_.reset();
        }
        recorder_.reset();
    }

    int32_t connect(int i)
    {
        return control_->Connect(kChannelBase + i, panes_[static_cast<std::size_t>(i)].get(),
            recorder_->address(), 80, recorder_->port(), "viewer", "pane-Pass1", i + 1, 5, 0);
    }

    // Ticks every 10 ms until `done` holds or the time runs out.
    template <class Pred> bool tickUntil(Pred done, std::chrono::seconds limit = 40s)
    {
        return kernel::control::testing::tickUntil(*control_, done, limit);
    }

    bool allShowTheirColour(const std::array<int, kPanes>& picturesBefore)
    {
        for (int i = 0; i < kPanes; ++i) {
            auto& p = *panes_[static_cast<std::size_t>(i)];
            if (p.picturesSeen() <= picturesBefore[static_cast<std::size_t>(i)])
                return false;
            if (!colourMatches(p.centre(), simulator::media::channelColour(i + 1)))
                return false;
        }
        return true;
    }

    // The recorder's web side, with the same account as its video side.
    static std::unique_ptr<simulator::devicehttp::SimulatedDevice> startWebSide()
    {
        simulator::devicehttp::coreApp();
        simulator::devicehttp::DeviceConfig cfg;
        cfg.user = "viewer";
        cfg.password = "pane-Pass1";
        auto device = std::make_unique<simulator::devicehttp::SimulatedDevice>(cfg);
        return device->start() ? std::move(device) : nullptr;
    }

    int threadsBefore_ = 0;
    std::unique_ptr<simulator::recorder::Recorder> recorder_;
    std::unique_ptr<IDrumvaneControl> control_;
    Events events_;
    std::array<std::unique_ptr<RecordingSink>, kPanes> panes_;
};

TEST_F(ControlEndToEnd, FourCodecsReachTheirPanesAndShutdownLeavesNoThread)
{
    for (int i = 0; i < kPanes; ++i)
        ASSERT_EQ(connect(i), kConnectShown) << i;
    std::array<int, kPanes> none {};
    const bool pictures = tickUntil([&] {
        if (!allShowTheirColour(none))
            return false;
        for (int i = 0; i < kPanes; ++i)
            if (!contains(events_.connection[kChannelBase + i], { kConnStreamStarted, kConnFirstPicture }))
                return false;
        return true;
    });
    for (int i = 0; i < kPanes; ++i) {
        auto& p = *panes_[static_cast<std::size_t>(i)];
        const auto c = p.centre();
        EXPECT_GT(p.picturesSeen(), 0) << "pane " << i;
        EXPECT_TRUE(colourMatches(c, simulator::media::channelColour(i + 1)))
            << "pane " << i << " centre B" << int(c[0]) << " G" << int(c[1]) << " R" << int(c[2]);
        EXPECT_TRUE(contains(events_.connection[kChannelBase + i], { kConnStreamStarted, kConnFirstPicture }))
            << "channel " << i;
        std::lock_guard g(p.m);
        EXPECT_EQ(p.channel, kChannelBase + i);
    }
    ASSERT_TRUE(pictures);
    // The decoder clears its size while it decodes a frame, so the size is read between frames.
    int32_t width = 0, height = 0;
    EXPECT_TRUE(tickUntil([&] {
        width = control_->GetVideoWidth(panes_[0].get());
        height = control_->GetVideoHeight(panes_[0].get());
        return width > 0 && height > 0;
    }));
    EXPECT_EQ(control_->GetConnectionNumber(panes_[0].get()), 1);

    // One pane's sound at a time: enabling a second pane silences the first.
    ASSERT_TRUE(control_->get_SingleAudioChannel());
    EXPECT_EQ(control_->SetAudioEnable(panes_[0].get(), true), 0);
    EXPECT_EQ(control_->GetCurrentAudioChannel(), kChannelBase);
    EXPECT_EQ(control_->SetAudioEnable(panes_[1].get(), true), 0);
    EXPECT_EQ(control_->GetCurrentAudioChannel(), kChannelBase + 1);
    EXPECT_EQ(control_->SetAudioEnable(panes_[1].get(), false), 0);
    EXPECT_EQ(control_->GetCurrentAudioChannel(), -1);

    // A recording of the raw stream into an AVI file that ffprobe reads.
    dv::test::TempDir avi;
    const int32_t recording = control_->StartConvertToAVI(panes_[0].get(), avi.path().string(), "rec", 10);
    EXPECT_NE(recording, 0);
    EXPECT_EQ(control_->StartConvertToAVI(panes_[0].get(), avi.path().string(), "../escape", 10), 0);
    const auto recordUntil = std::chrono::steady_clock::now() + 1500ms;
    tickUntil([&] { return std::chrono::steady_clock::now() > recordUntil; });
    control_->StopConvertToAVI(panes_[0].get());
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(avi.path()))
        files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".avi");
    const auto probed = dv::test::probeVideoSize(files[0]);
    EXPECT_EQ(probed.width, width) << probed.log;
    EXPECT_EQ(probed.height, height);

    // One picture drawn, scaled, into a surface; a series of two files by channel.
    Surface surface;
    ASSERT_TRUE(control_->Snapshot(panes_[1].get(), &surface, 64, 48));
    EXPECT_EQ(surface.width, 64);
    EXPECT_EQ(surface.height, 48);
    EXPECT_TRUE(colourMatches(surface.centre, simulator::media::channelColour(2)));
    dv::test::TempDir shots;
    ASSERT_TRUE(control_->SnapshotToFilebyCh(7, kChannelBase + 2, shots.path().string(), "cam", 0, 2, 1));
    EXPECT_FALSE(control_->SnapshotToFilebyCh(8, kChannelBase + 2, shots.path().string(), "cam", 0, 2, 1));
    ASSERT_TRUE(tickUntil([&] { return events_.snapshots.size() >= 2; }));
    for (const auto& [id, path] : events_.snapshots) {
        EXPECT_EQ(id, 7);
        const auto picture = dv::test::openPicture(path);
        ASSERT_TRUE(picture.ok()) << picture.error;
        EXPECT_EQ(picture.format, "BMP") << path;
        EXPECT_GT(picture.width, 0) << path;
        EXPECT_GT(picture.height, 0) << path;
        EXPECT_TRUE(fileShowsColour(picture, simulator::media::channelColour(3))) << path;
    }

    for (auto& p : panes_)
        control_->Disconnect(p.get());
    for (auto& p : panes_) {
        EXPECT_EQ(control_->GetConnectionNumber(p.get()), 0);
        std::lock_guard g(p->m);
        EXPECT_EQ(p->status, -1);
    }
    control_->SetEventSink(nullptr);
    control_.reset();
    recorder_.reset();
    EXPECT_GE(threadCount(), threadsBefore_);
    EXPECT_LE(threadCount(), threadsBefore_ + kSanitizerThreads);
}

TEST_F(ControlEndToEnd, MotionOfTheStreamTurnsItsMediaStatusToAlarm)
{
    constexpr int32_t kMotionStatus = 2;
    const int32_t channel = kChannelBase;
    ASSERT_EQ(connect(0), kConnectShown);
    // The first picture can reach the pane before the stream's transfer notice reaches the
    // control: wait for the status of pictures arriving, the one the alarm returns to.
    ASSERT_TRUE(tickUntil([&] {
        return panes_[0]->picturesSeen() > 0
            && control_->get_MediaChStatus(channel) == drumvane_nb::kMediaStatusPicturesArriving;
    }));
    const int32_t before = control_->get_MediaChStatus(channel);
    EXPECT_NE(before, kMotionStatus);
    EXPECT_NE(before, -1);
    EXPECT_EQ(control_->get_MediaChStatus(channel + 9), -1); // no module there

    // The test pattern's bar moves every picture; a one-second alarm interval.
    ASSERT_EQ(control_->SetIM_MotionParam(channel, 0, 0, 20, 100, 5, 5, 1), 0);
    ASSERT_EQ(control_->StartIM_Detection(1, channel, recorder_->address(), 80, recorder_->port(), "viewer",
                  "pane-Pass1", 1, 5, 0, 1),
        0);
    ASSERT_TRUE(tickUntil([&] { return !events_.motionAlarms.empty(); }));
    EXPECT_EQ(events_.motionAlarms.front().first, channel);
    EXPECT_GT(events_.motionAlarms.front().second, 0);
    // The bar keeps moving, so the next interval opens with the next picture.
    EXPECT_TRUE(tickUntil([&] { return control_->get_MediaChStatus(channel) == kMotionStatus; }));

    // With no cell analysed the alarms stop: once the open interval's summary is out, the
    // status is the stream's own again.
    for (int32_t row = 0; row < 24; ++row)
        for (int32_t col = 0; col < 32; ++col)
            ASSERT_EQ(control_->put_IM_ROI(channel, row, col, 0), 0);
    control_->CommitIM_ROI(channel);
    EXPECT_TRUE(tickUntil([&] { return control_->get_MediaChStatus(channel) != kMotionStatus; }));
    EXPECT_EQ(control_->get_MediaChStatus(channel), before);
    control_->StopIM_Detection(channel, 1);
}

TEST_F(ControlEndToEnd, DroppedConnectionsReportTheirLossAndThePicturesComeBack)
{
    for (int i = 0; i < kPanes; ++i)
        ASSERT_EQ(connect(i), kConnectShown) << i;
    std::array<int, kPanes> none {};
    ASSERT_TRUE(tickUntil([&] { return allShowTheirColour(none); }));
    std::map<int32_t, std::size_t> seen;
    for (int i = 0; i < kPanes; ++i)
        seen[kChannelBase + i] = events_.connection[kChannelBase + i].size();

    recorder_->dropConnections();
    // Every channel ends its connection with one of the ending codes followed by "lost";
    // the remote-control client builds the link again and the stream restarts.
    const bool back = tickUntil([&] {
        for (int i = 0; i < kPanes; ++i) {
            const auto& seq = events_.connection[kChannelBase + i];
            const std::size_t from = seen[kChannelBase + i];
            bool lost = false;
            for (int32_t ending :
                { kConnEnded, kConnEndedReason31, kConnEndedReason32, kConnEndedReason33, kConnEndedOther })
                lost = lost
                    || contains(seq, { ending, kConnLost, kConnStreamStarted, kConnFirstPicture }, from);
            if (!lost)
                return false;
        }
        return true;
    });
    for (int i = 0; i < kPanes; ++i) {
        std::string seq;
        for (int32_t e : events_.connection[kChannelBase + i])
            seq += std::to_string(e) + " ";
        EXPECT_TRUE(back) << "channel " << i << " events: " << seq;
    }
    // The pane's status went through the same codes.
    for (auto& p : panes_) {
        std::lock_guard g(p->m);
        std::vector<int32_t> codes;
        for (const auto& n : p->notes)
            if (n.kind == DisplayNotifyKind::ConnectionStatus)
                codes.push_back(n.value);
        EXPECT_TRUE(contains(codes, { kConnLost, kConnStreamStarted, kConnFirstPicture }));
    }
    std::array<int, kPanes> counts {};
    for (int i = 0; i < kPanes; ++i)
        counts[static_cast<std::size_t>(i)] = panes_[static_cast<std::size_t>(i)]->picturesSeen();
    EXPECT_TRUE(tickUntil([&] { return allShowTheirColour(counts); }));
}

TEST_F(ControlEndToEnd, EventPictureOverTheRemoteControlLinkIsWrittenAndReported)
{
    dv::test::TempDir dir;
    const int32_t now = static_cast<int32_t>(std::time(nullptr));
    ASSERT_EQ(control_->GetEventPictureToFile(11, recorder_->address(), recorder_->port(), "viewer",
                  "pane-Pass1", 1, now, dir.path().string(), "event", 0),
        0);
    ASSERT_TRUE(tickUntil([&] { return !events_.eventPictures.empty(); }));
    const auto& [id, path, result] = events_.eventPictures.front();
    EXPECT_EQ(id, 11);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::filesystem::path(path).parent_path(), dir.path());
    ASSERT_EQ(result, 1);
    // The file is a 24-bit BMP of camera 1's key frame in the camera's colour.
    const auto picture = dv::test::openPicture(path);
    ASSERT_TRUE(picture.ok()) << picture.error;
    EXPECT_EQ(picture.format, "BMP");
    EXPECT_EQ(picture.mode, "RGB");
    EXPECT_GT(picture.width, 0);
    EXPECT_GT(picture.height, 0);
    const auto mean = picture.meanColour();
    EXPECT_TRUE(fileShowsColour(picture, simulator::media::channelColour(1)))
        << "mean R" << mean[0] << " G" << mean[1] << " B" << mean[2];
}

TEST_F(ControlEndToEnd, ABusyEventPictureWorkerRefusesTheNextJob)
{
    simulator::recorder::Faults stall;
    stall.stall = true;
    recorder_->setFaults(stall);
    dv::test::TempDir dir;
    auto submit = [&](int32_t id, int32_t server) {
        return control_->GetEventPictureToFile(id, recorder_->address(), recorder_->port(), "viewer",
            "pane-Pass1", 1, 0, dir.path().string(), "event" + std::to_string(id), server);
    };
    ASSERT_EQ(submit(21, 0), 0);
    // Once the worker has taken the job it stays busy: the recorder does not answer.
    auto* control = dynamic_cast<kernel::control::CDrumvaneCtrl*>(control_.get());
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(tickUntil([&] { return control->eventPictureBusy(0); }));
    EXPECT_EQ(submit(22, 0), -2);
    EXPECT_EQ(submit(23, 2), -1);
}

TEST_F(ControlEndToEnd, EventPictureOverHttpIsWrittenAndReported)
{
    const auto device = startWebSide();
    ASSERT_TRUE(device);
    dv::test::TempDir dir;
    // Over HTTP the job's port is the recorder's web port.
    ASSERT_EQ(control_->GetEventPictureToFile(31, "127.0.0.1", device->httpPort(), "viewer", "pane-Pass1", 2,
                  static_cast<int32_t>(std::time(nullptr)), dir.path().string(), "http", 1),
        0);
    ASSERT_TRUE(tickUntil([&] { return !events_.eventPictures.empty(); }, 30s));
    const auto& [id, path, result] = events_.eventPictures.front();
    EXPECT_EQ(id, 31);
    EXPECT_EQ(result, 1) << path;
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(std::filesystem::path(path).parent_path(), dir.path());
}

TEST_F(ControlEndToEnd, RecordedVideoBackupOverHttpWritesAnAviFile)
{
    const auto device = startWebSide();
    ASSERT_TRUE(device);
    dv::test::TempDir dir;
    const int32_t now = static_cast<int32_t>(std::time(nullptr));
    const int32_t id = control_->RDB_ConvertAVI_Start(kChannelBase, recorder_->address(), device->httpPort(),
        recorder_->port(), "viewer", "pane-Pass1", 1, now, now + 2, dir.path().string(), "backup", 10, 0);
    ASSERT_NE(id, -1);
    ASSERT_TRUE(tickUntil([&] { return !events_.avi.empty(); }, 30s));
    EXPECT_EQ(events_.avi.front(), std::make_pair(id, 257));
    EXPECT_EQ(control_->RDB_ConvertAVI_Status(id, 0), -1); // ended: the module is idle again
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files.push_back(e.path());
    ASSERT_FALSE(files.empty());
    const auto probed = dv::test::probeVideoSize(files.front());
    EXPECT_GT(probed.width, 0) << probed.log;
}

} // namespace
