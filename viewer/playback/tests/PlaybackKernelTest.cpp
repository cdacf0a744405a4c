// The player and its AVI output through the build's kernel control against the simulated
// recorder (its video side and its web side, sharing one archive): the panes play their
// channels in the play group, a dropped link comes back, closing frees every connection, and
// the back-up of a recorded stretch of one channel is an AVI that ffprobe reads.
#include "viewer/playback/AviBackup.h"
#include "viewer/playback/DrumvanePlaybackKernel.h"
#include "viewer/playback/PlaybackPlayer.h"
#include "viewer/playback/tests/PlaybackRig.h"

#include "drumvane_nb/DrumvaneEvents.h"

#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "tools/simulator/recorder/Recorder.h"

#include "tests/support/BuiltKernel.h"
#include "tests/support/PictureColour.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <ctime>
#include <thread>

namespace viewer::playback {
namespace {

using namespace std::chrono_literals;
using simulator::devicehttp::waitUntil;

constexpr const char* kUser = "viewer";
constexpr const char* kPassword = "pane-Pass1";

struct Events final : drumvane_nb::_DDrumvaneEvents {
    void OnConvertToAVIResult(int32_t id, int32_t result) override { avi.emplace_back(id, result); }
    std::vector<std::pair<int32_t, int32_t>> avi;
};

// Seconds of the file as ffprobe reads them; negative when it cannot.
double probedSeconds(const std::filesystem::path& file)
{
    const auto r = dv::test::runProcess({ "ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
        "default=noprint_wrappers=1:nokey=1", file.string() });
    try {
        return r.exitCode == 0 ? std::stod(r.output) : -1.0;
    } catch (const std::exception&) {
        return -1.0;
    }
}

class PlaybackKernelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        simulator::recorder::Options o;
        o.user = kUser;
        o.password = kPassword;
        o.channels.clear();
        for (int i = 0; i < 2; ++i) {
            simulator::recorder::ChannelOptions ch;
            ch.width = 176;
            ch.height = 144;
            ch.fps = 10;
            o.channels.push_back(ch);
        }
        o.mediaCache = std::filesystem::path(dv::test::binaryDir()) / "media-cache" / "simulator";
        o.connectTimeoutMs = 5000;
        o.keepAliveSeconds = 2;
        recorder_ = std::make_unique<simulator::recorder::Recorder>(o);
        std::string error;
        ASSERT_TRUE(recorder_->start(&error)) << error;
        simulator::devicehttp::coreApp();
        simulator::devicehttp::DeviceConfig cfg;
        cfg.user = kUser;
        cfg.password = kPassword;
        web_ = std::make_unique<simulator::devicehttp::SimulatedDevice>(cfg);
        ASSERT_TRUE(web_->start());
        control_ = dv::test::CreateBuiltKernelControl(error);
        ASSERT_TRUE(control_) << error;
        control_->SetEventSink(&events_);
        kernel_ = std::make_unique<DrumvanePlaybackKernel>(*control_);
        auto& r = recorders_[0];
        r.sKDT_IP = recorder_->address();
        r.iKDT_HttpPort = web_->httpPort();
        r.iKDT_VideoPort = recorder_->port();
        r.sKDT_UserName = kUser;
        r.sKDT_Password = kPassword;
        r.sKDT_DeviceType = "KDT856";
        r.iSub_ChannelID[1] = 2;
    }

    void TearDown() override
    {
        if (control_) {
            control_->SetEventSink(nullptr);
            kernel_.reset();
            control_.reset();
        }
        web_.reset();
        recorder_.reset();
    }

    template <class Pred> bool tickUntil(Pred done, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            control_->OnTimer();
            if (done())
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    std::unique_ptr<simulator::recorder::Recorder> recorder_;
    std::unique_ptr<simulator::devicehttp::SimulatedDevice> web_;
    std::unique_ptr<drumvane_nb::IDrumvaneControl> control_;
    std::unique_ptr<DrumvanePlaybackKernel> kernel_;
    Events events_;
    Module_DB_Access::KDTArray recorders_ {};
    dv::test::TempDir app_;
};

TEST_F(PlaybackKernelTest, AOneMinuteBackUpOfOneChannelIsAnAviOfAboutSixtySeconds)
{
    AviBackup avi(kernel_.get(), recorders_, app_.path());
    avi.chooseChannel("2");
    avi.openStart(static_cast<int64_t>(std::time(nullptr)));
    avi.setDuration(0); // "1m"
    ASSERT_FALSE(avi.convert(0, true));
    ASSERT_TRUE(avi.state().bAVIStart);
    const int32_t id = avi.state().lAVIConverterID;

    // A pane recording's end meanwhile leaves the back-up running.
    avi.onResult(id + 100, 257);
    EXPECT_TRUE(avi.state().bAVIStart);

    ASSERT_TRUE(tickUntil([&] { return !events_.avi.empty(); }, 150s));
    const auto [reported, result] = events_.avi.front();
    EXPECT_EQ(reported, id);
    EXPECT_GE(result, 257);
    EXPECT_LE(result, 259);
    avi.onResult(reported, result);
    EXPECT_FALSE(avi.state().bAVIStart);
    EXPECT_TRUE(avi.barFull());

    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(app_.path() / "AVI" / "KDT1" / "CH2"))
        files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().rfind(BackupPrefix(2, avi.state().lAVIStartTime), 0), 0u)
        << files[0];
    const double seconds = probedSeconds(files[0]);
    EXPECT_GT(seconds, 54.0) << files[0];
    EXPECT_LT(seconds, 66.0) << files[0];
}

// The rig's recorder (web side and archive) with its video side and the real kernel.
class PlaybackKernelPanesTest : public ::testing::Test, public test::PlaybackRig {
protected:
    void SetUp() override
    {
        setUpRig("KDT856");
        simulator::recorder::Options o;
        o.user = "admin";
        o.password = "admin";
        o.channels.clear();
        for (int i = 0; i < 2; ++i) {
            simulator::recorder::ChannelOptions ch;
            ch.width = 176;
            ch.height = 144;
            ch.fps = 10;
            o.channels.push_back(ch);
        }
        o.mediaCache = std::filesystem::path(dv::test::binaryDir()) / "media-cache" / "simulator";
        o.connectTimeoutMs = 5000;
        o.keepAliveSeconds = 2;
        o.archive = archive;
        video_ = std::make_unique<simulator::recorder::Recorder>(o);
        std::string error;
        ASSERT_TRUE(video_->start(&error)) << error;
        recorders[0].iKDT_VideoPort = video_->port();
        control_ = dv::test::CreateBuiltKernelControl(error);
        ASSERT_TRUE(control_) << error;
        kernel_ = std::make_unique<DrumvanePlaybackKernel>(*control_);
        // The host's timer ticks the kernel while the tests wait.
        tick_ = std::make_unique<QTimer>();
        QObject::connect(tick_.get(), &QTimer::timeout, [this] { control_->OnTimer(); });
        tick_->start(drumvane_nb::kControlTimerMs);
        for (auto& p : panes_) {
            p = std::make_unique<platform::tessaline::Tessaline>();
            p->resize(176, 144);
        }
        makeSession();
        player_ = std::make_unique<PlaybackPlayer>(*session, kernel_.get(),
            PlaybackPlayer::Panes { panes_[0].get(), panes_[1].get(), panes_[2].get(), panes_[3].get() },
            pictures.path());
        for (auto& p : panes_)
            QObject::connect(p.get(), &platform::tessaline::Tessaline::OnConnectionStatus,
                [this](int pane, int channel, int status) {
                    player_->onConnectionStatus(pane, channel, status);
                });
    }

    void TearDown() override
    {
        player_.reset();
        session.reset();
        if (control_) {
            for (auto& p : panes_)
                control_->Disconnect(p.get());
            tick_.reset();
            kernel_.reset();
            control_.reset();
        }
        video_.reset();
    }

    bool showsItsColour(int pane) const
    {
        const auto& p = *panes_[static_cast<size_t>(pane)];
        if (!p.hasPicture())
            return false;
        const auto c = simulator::media::channelColour(pane + 1);
        return dv::test::NearColour(dv::test::MeanColour(p.currentPicture()), c.r, c.g, c.b);
    }

    // The recorder's playing groups move on with the wall clock.
    void keepPlaying()
    {
        if (!playing_.isValid())
            playing_.start();
        archive->advance(static_cast<double>(playing_.restart()) / 1000.0);
    }

    std::unique_ptr<simulator::recorder::Recorder> video_;
    std::unique_ptr<drumvane_nb::IDrumvaneControl> control_;
    std::unique_ptr<DrumvanePlaybackKernel> kernel_;
    std::unique_ptr<QTimer> tick_;
    QElapsedTimer playing_;
    std::array<std::unique_ptr<platform::tessaline::Tessaline>, 4> panes_;
    std::unique_ptr<PlaybackPlayer> player_;
};

TEST_F(PlaybackKernelPanesTest, PanesPlayTheirChannelsComeBackAfterADropAndClosingFreesThemAll)
{
    chooseTwoChannels();
    session->search();
    ASSERT_TRUE(runQuery());
    const int32_t group = session->state().lPlayGroupID;
    ASSERT_GT(group, 0);
    session->releaseHourBar(0);
    player_->reconnectTick();
    ASSERT_TRUE(archive->group(group)->playing);
    const int64_t picked = session->state().lSetTime;
    ASSERT_TRUE(waitUntil([&] { return showsItsColour(0) && showsItsColour(1); }, 30000))
        << "pictures " << panes_[0]->picturesReceived() << ", " << panes_[1]->picturesReceived();
    ASSERT_TRUE(waitUntil(
        [&] {
            keepPlaying();
            player_->statusTick();
            return player_->transport().lFollowTime > picked;
        },
        30000))
        << "kernel play time " << kernel_->GetCurrentPlayTime(*panes_[0]) << ", picked " << picked;

    // Five seconds of pane 0 recorded: a file ffprobe reads.
    ASSERT_TRUE(runQuery());
    player_->toggleRecording(0);
    ASSERT_TRUE(player_->avi().state().bAVIRecord[0]);
    QElapsedTimer recording;
    recording.start();
    waitUntil(
        [&] {
            keepPlaying();
            return recording.elapsed() >= 5000;
        },
        10000);
    player_->toggleRecording(0);
    EXPECT_FALSE(player_->avi().state().bAVIRecord[0]);
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(pictures.path() / "AVI" / "KDT1" / "CH1"))
        files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().rfind("Rec_KDT1_CH1", 0), 0u) << files[0];
    EXPECT_GT(probedSeconds(files[0]), 1.0) << files[0];

    // A dropped link: the pane is connected again and its pictures come back.
    const uint64_t before = panes_[1]->picturesReceived();
    video_->dropConnections();
    QElapsedTimer ticks;
    ticks.start();
    EXPECT_TRUE(waitUntil(
        [&] {
            if (ticks.elapsed() >= kReconnectTickMs) {
                player_->reconnectTick();
                ticks.restart();
            }
            keepPlaying();
            return panes_[1]->picturesReceived() > before + 5 && showsItsColour(1);
        },
        60000));

    // Closing stops and frees the group; the kernel removes every stream.
    player_->unload();
    EXPECT_TRUE(waitUntil([&] { return control_->GetRPMTry2RemoveCount() == 0; }, 30000));
    EXPECT_FALSE(archive->group(group)->playing);
    player_.reset();
    session.reset();
    EXPECT_FALSE(archive->group(group).has_value());
    EXPECT_TRUE(saw("20482"));
}

} // namespace
} // namespace viewer::playback
