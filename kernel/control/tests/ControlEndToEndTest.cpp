// The road of a live picture, whole: a headless host creates the control, connects four
// panes to four cameras of a simulated recorder on loopback (H.264, MPEG-4, MJPEG, H.264)
// and ticks it the way the programs' timer does. Each pane must show its camera's colour,
// each channel must report "stream started" then "first picture", and after the panes
// are disconnected the control must go away leaving no thread behind. A second run drops
// the recorder's connections and waits for the pictures to come back.
#include "drumvane_nb/ControlFactory.h"
#include "drumvane_nb/DrumvaneEvents.h"
#include "kernel/stream/tests/RecordingSink.h"
#include "tests/support/ProcessRunner.h"
#include "tools/simulator/media/MediaSource.h"
#include "tools/simulator/recorder/Recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

namespace {

using namespace drumvane_nb;
using namespace std::chrono_literals;
using kernel::stream::testing::RecordingSink;
using simulator::media::VideoCodec;

constexpr int kPanes = 4;
constexpr VideoCodec kCodecs[kPanes] = {VideoCodec::H264, VideoCodec::Mpeg4, VideoCodec::Mjpeg, VideoCodec::H264};
constexpr int32_t kChannelBase = 64; // server 1, channels 0-3

int threadCount()
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

struct Events : _DDrumvaneEvents {
    std::map<int32_t, std::vector<int32_t>> connection;
    void OnConnectionEvent(int32_t ch, int32_t ev) override { connection[ch].push_back(ev); }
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
        ClassFactory* f = nullptr;
        ASSERT_EQ(DllGetClassObject(kDrumvaneClassId, &f), kSOk);
        control_ = f->CreateControl();
        ASSERT_NE(control_, nullptr);
        control_->SetEventSink(&events_);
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
        return control_->Connect(kChannelBase + i, panes_[static_cast<std::size_t>(i)].get(), recorder_->address(),
                                 80, recorder_->port(), "viewer", "pane-Pass1", i + 1, 5, 0);
    }

    // Ticks every 10 ms until `done` holds or the time runs out.
    template <class Pred>
    bool tickUntil(Pred done, std::chrono::seconds limit = 40s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            control_->OnTimer();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kControlTimerMs));
        }
        return false;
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
    std::array<int, kPanes> none{};
    const bool pictures = tickUntil([&] {
        if (!allShowTheirColour(none))
            return false;
        for (int i = 0; i < kPanes; ++i)
            if (!contains(events_.connection[kChannelBase + i], {kConnStreamStarted, kConnFirstPicture}))
                return false;
        return true;
    });
    for (int i = 0; i < kPanes; ++i) {
        auto& p = *panes_[static_cast<std::size_t>(i)];
        const auto c = p.centre();
        EXPECT_GT(p.picturesSeen(), 0) << "pane " << i;
        EXPECT_TRUE(colourMatches(c, simulator::media::channelColour(i + 1)))
            << "pane " << i << " centre B" << int(c[0]) << " G" << int(c[1]) << " R" << int(c[2]);
        EXPECT_TRUE(contains(events_.connection[kChannelBase + i], {kConnStreamStarted, kConnFirstPicture}))
            << "channel " << i;
        std::lock_guard g(p.m);
        EXPECT_EQ(p.channel, kChannelBase + i);
    }
    ASSERT_TRUE(pictures);
    EXPECT_GT(control_->GetVideoWidth(panes_[0].get()), 0);
    EXPECT_EQ(control_->GetConnectionNumber(panes_[0].get()), 1);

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
    EXPECT_EQ(threadCount(), threadsBefore_);
}

TEST_F(ControlEndToEnd, DroppedConnectionsReportTheirLossAndThePicturesComeBack)
{
    for (int i = 0; i < kPanes; ++i)
        ASSERT_EQ(connect(i), kConnectShown) << i;
    std::array<int, kPanes> none{};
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
            for (int32_t ending : {kConnEnded, kConnEndedReason31, kConnEndedReason32, kConnEndedReason33,
                                   kConnEndedOther})
                lost = lost || contains(seq, {ending, kConnLost, kConnStreamStarted, kConnFirstPicture}, from);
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
        EXPECT_TRUE(contains(codes, {kConnLost, kConnStreamStarted, kConnFirstPicture}));
    }
    std::array<int, kPanes> counts{};
    for (int i = 0; i < kPanes; ++i)
        counts[static_cast<std::size_t>(i)] = panes_[static_cast<std::size_t>(i)]->picturesSeen();
    EXPECT_TRUE(tickUntil([&] { return allShowTheirColour(counts); }));
}

} // namespace
