// The player and its AVI output through the build's kernel control against the simulated
// recorder (its video side and its web side, sharing one archive): the four panes play their
// channels in the play group once a time is picked, the shown time follows fast forward,
// reverse, pause and play, a dropped link comes back, closing frees every connection, and
// the back-up of a recorded stretch of one channel is an AVI that ffprobe reads.
#include "viewer/playback/AviBackup.h"
#include "viewer/playback/DrumvanePlaybackKernel.h"
#include "viewer/playback/PlaybackPlayer.h"
#include "viewer/playback/tests/PlaybackRig.h"

#include "drumvane_nb/DrumvaneEvents.h"

#include "common/lang/LangText.h"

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
#include <iostream>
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
    static constexpr int kChannels = 4;

    void SetUp() override
    {
        setUpRig("KDT856", test::kNow, "UTC", kChannels);
        simulator::recorder::Options o;
        o.user = "admin";
        o.password = "admin";
        o.channels.clear();
        for (int i = 0; i < kChannels; ++i) {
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

    bool allShowTheirColours() const
    {
        for (int p = 0; p < kChannels; ++p) {
            if (!showsItsColour(p))
                return false;
        }
        return true;
    }

    // Four channels searched and a time picked at the start of the shown hour: the next
    // 900 ms tick plays it. Returns the picked time.
    int64_t pickATime()
    {
        chooseChannels(kChannels);
        session->search();
        EXPECT_TRUE(runQuery());
        group_ = session->state().lPlayGroupID;
        EXPECT_GT(group_, 0);
        // Connected but still: nothing to show before the pick.
        for (const auto& p : panes_)
            EXPECT_FALSE(p->hasPicture());
        session->releaseHourBar(0);
        sincePick_.start();
        player_->reconnectTick();
        EXPECT_TRUE(archive->group(group_) && archive->group(group_)->playing);
        return session->state().lSetTime;
    }

    int64_t shown() const { return player_->transport().lFollowTime; }

    // The shown time's speed in seconds per second over about `seconds` of wall time, read
    // from one change of the play-time label to a later one so the tick's phase cancels.
    double shownRate(int seconds)
    {
        int64_t last = shown();
        EXPECT_TRUE(waitUntil([&] { return shown() != last; }, 10000)) << "the shown time stands";
        EXPECT_EQ(player_->playTimeText(), PlayTimeLabel(shown()));
        QElapsedTimer wall;
        wall.start();
        const int64_t from = shown();
        last = from;
        int64_t to = from;
        qint64 at = 0;
        waitUntil(
            [&] {
                if (shown() != last) {
                    last = shown();
                    to = last;
                    at = wall.elapsed();
                }
                return at >= seconds * 1000;
            },
            (seconds + 10) * 1000);
        EXPECT_EQ(player_->playTimeText(), PlayTimeLabel(shown()));
        return at > 0 ? static_cast<double>(to - from) * 1000.0 / static_cast<double>(at) : 0.0;
    }

    std::string speedLabel() const
    {
        const auto& l = player_->transport().label;
        return SpeedLabelText(l, Module_PublicFunction::GetLangText(l.text).toStdString());
    }

    // Lets the event loop run for a while (nothing to wait for: the test looks for a change
    // that must not come).
    static void spin(int ms)
    {
        QElapsedTimer t;
        t.start();
        waitUntil([&] { return t.elapsed() >= ms; }, ms + 1000);
    }

    std::unique_ptr<simulator::recorder::Recorder> video_;
    std::unique_ptr<drumvane_nb::IDrumvaneControl> control_;
    std::unique_ptr<DrumvanePlaybackKernel> kernel_;
    std::unique_ptr<QTimer> tick_;
    int32_t group_ = 0;
    QElapsedTimer sincePick_;
    std::array<std::unique_ptr<platform::tessaline::Tessaline>, 4> panes_;
    std::unique_ptr<PlaybackPlayer> player_;
};

TEST_F(PlaybackKernelPanesTest, PanesPlayTheirChannelsComeBackAfterADropAndClosingFreesThemAll)
{
    const int64_t picked = pickATime();
    ASSERT_FALSE(HasFailure());
    const int32_t group = group_;
    // Loose bound for a loaded machine; the time it took is recorded.
    ASSERT_TRUE(waitUntil([&] { return allShowTheirColours(); }, 20000))
        << "pictures " << panes_[0]->picturesReceived() << ", " << panes_[1]->picturesReceived() << ", "
        << panes_[2]->picturesReceived() << ", " << panes_[3]->picturesReceived();
    RecordProperty("four_panes_ms", static_cast<int>(sincePick_.elapsed()));
    std::cout << "four panes show their channels " << sincePick_.elapsed() << " ms after the pick\n";
    ASSERT_TRUE(waitUntil([&] { return shown() > picked; }, 30000))
        << "kernel play time " << kernel_->GetCurrentPlayTime(*panes_[0]) << ", picked " << picked;
    // From the picked time on, about a second per second.
    EXPECT_LE(shown(), picked + 20);
    const double rate = shownRate(4);
    std::cout << "playing: the shown time runs " << rate << " s/s\n";
    EXPECT_GT(rate, 0.5);
    EXPECT_LT(rate, 1.6);

    // Five seconds of pane 0 recorded: a file ffprobe reads.
    ASSERT_TRUE(runQuery());
    player_->toggleRecording(0);
    ASSERT_TRUE(player_->avi().state().bAVIRecord[0]);
    QElapsedTimer recording;
    recording.start();
    waitUntil([&] { return recording.elapsed() >= 5000; }, 10000);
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

TEST_F(PlaybackKernelPanesTest, FastForwardReverseAndPauseMoveTheShownTimeAsTheRecorderPlays)
{
    const int64_t picked = pickATime();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(waitUntil([&] { return shown() > picked; }, 30000));
    ASSERT_TRUE(runQuery()); // the buttons wait for the event list the pick asked for

    for (int i = 0; i < 3; ++i)
        player_->click(kFF);
    EXPECT_EQ(speedLabel(), "FFx8");
    EXPECT_EQ(archive->group(group_)->speed, 8);
    spin(1500); // pictures still queued at normal speed
    const double fast = shownRate(4);
    std::cout << "FFx8: the shown time runs " << fast << " s/s\n";
    EXPECT_GT(fast, 5.0);
    EXPECT_LT(fast, 11.0);

    player_->click(kRF);
    EXPECT_EQ(speedLabel(), "RFx2");
    const int64_t high = shown();
    ASSERT_TRUE(waitUntil([&] { return shown() < high; }, 15000)) << "the shown time does not fall";
    const int64_t falling = shown();
    spin(3000);
    EXPECT_LT(shown(), falling);

    player_->click(kPause);
    EXPECT_EQ(speedLabel(), "PAUSE");
    EXPECT_FALSE(archive->group(group_)->playing);
    EXPECT_FALSE(player_->statusTimerActive());
    const int64_t frozen = shown();
    spin(3000);
    EXPECT_EQ(shown(), frozen);
    EXPECT_EQ(player_->playTimeText(), PlayTimeLabel(frozen));

    // PLAY seeks the recorder's group to the shown time and plays on from there.
    player_->click(kPlay);
    EXPECT_EQ(speedLabel(), "PLAY");
    ASSERT_TRUE(archive->group(group_)->playing);
    EXPECT_GE(archive->group(group_)->position, frozen);
    EXPECT_LE(archive->group(group_)->position, frozen + 2);
    ASSERT_TRUE(waitUntil([&] { return shown() > frozen; }, 15000));
    EXPECT_LE(shown(), frozen + 8);
    EXPECT_TRUE(allShowTheirColours());
}

} // namespace
} // namespace viewer::playback
