// The player against the simulator's archive: the group commands the recorder receives, the
// transport and the play time. The kernel stand-in shows what the recorder's group plays.
#include "viewer/playback/PlaybackPlayer.h"
#include "viewer/playback/tests/PlaybackRig.h"

#include "platform/tessaline/Tessaline.h"

#include <set>

namespace viewer::playback::test {
namespace {

struct PlayKernel final : PlaybackKernel {
    int32_t Connect(const PlaybackConnect& r, platform::tessaline::Tessaline& video) override
    {
        connects.push_back(r);
        live[&video] = r.playGroup;
        return 0;
    }
    void Disconnect(platform::tessaline::Tessaline& video) override { live.erase(&video); }
    int32_t GetCurrentPlayTime(platform::tessaline::Tessaline& video) override
    {
        auto it = live.find(&video);
        if (it == live.end())
            return 0;
        const auto g = archive->group(it->second);
        return g ? static_cast<int32_t>(g->position) : 0;
    }
    int32_t GetEventPictureToFile(int32_t, const std::string&, int32_t, const std::string&,
        const std::string&, int32_t, int64_t, const std::string&, const std::string&, int32_t) override
    {
        return -1;
    }
    int32_t StartConvertToAVI(
        platform::tessaline::Tessaline& video, const std::string&, const std::string&, int32_t) override
    {
        recording.insert(&video);
        return 0;
    }
    void StopConvertToAVI(platform::tessaline::Tessaline& video) override { recording.erase(&video); }
    int32_t RDB_ConvertAVI_Start(const BackupRequest&) override { return 7; }
    int32_t RDB_ConvertAVI_Stop(int32_t) override { return 0; }
    std::shared_ptr<Archive> archive;
    std::set<platform::tessaline::Tessaline*> recording;
    std::vector<PlaybackConnect> connects;
    std::map<platform::tessaline::Tessaline*, int32_t> live;
};

class PlaybackPlayerTest : public ::testing::Test, public PlaybackRig {
protected:
    void start(const std::string& deviceType, bool refuse = false)
    {
        setUpRig(deviceType);
        if (refuse) {
            simulator::archive::ArchiveFaults f;
            f.refuseGroups = true;
            archive->setFaults(f);
        }
        play.archive = archive;
        makeSession();
        for (auto& p : panes)
            p = std::make_unique<platform::tessaline::Tessaline>();
        player = std::make_unique<PlaybackPlayer>(*session, &play,
            PlaybackPlayer::Panes { panes[0].get(), panes[1].get(), panes[2].get(), panes[3].get() });
        chooseTwoChannels();
        session->search();
        if (refuse)
            return;
        ASSERT_TRUE(runQuery());
        ASSERT_GT(session->state().lPlayGroupID, 0);
    }
    int32_t group() const { return session->state().lPlayGroupID; }
    int64_t position() const { return archive->group(group())->position; }
    // One second of the recorder's playback, then the window's play-time tick and any query
    // the following started.
    void second()
    {
        archive->advance(1.0);
        player->statusTick();
        ASSERT_TRUE(runQuery());
    }
    int64_t shown() const { return player->transport().lFollowTime; }
    int countSeen(const std::string& what)
    {
        const auto seen = requestsSeen();
        return static_cast<int>(std::count_if(seen.begin(), seen.end(),
            [&](const std::string& s) { return s.find(what) != std::string::npos; }));
    }

    PlayKernel play;
    std::array<std::unique_ptr<platform::tessaline::Tessaline>, 4> panes;
    std::unique_ptr<PlaybackPlayer> player;
};

TEST_F(PlaybackPlayerTest, SearchConnectsThePanesInTheGroupAndAPickedTimePlaysOnTheNextTick)
{
    start("KDT856");
    ASSERT_EQ(play.connects.size(), 2u);
    EXPECT_EQ(play.connects[0].camera, 1);
    EXPECT_EQ(play.connects[1].camera, 2);
    EXPECT_EQ(play.connects[0].playGroup, group());
    // One channel list for both channels.
    EXPECT_EQ(archive->group(group())->channels, (std::vector<int> { 1, 2 }));
    EXPECT_EQ(countSeen("20486"), 1);

    session->releaseHourBar(0);
    ASSERT_EQ(session->state().iPlayState, kPlayPending);
    player->reconnectTick();
    EXPECT_EQ(session->state().iPlayState, kPlayingFromPick);
    ASSERT_TRUE(archive->group(group())->playing);
    const int64_t from = position();
    EXPECT_GE(from, session->state().lSetTime);
    second();
    const int64_t t1 = shown();
    EXPECT_EQ(t1, from + 1);
    second();
    EXPECT_EQ(shown(), t1 + 1);
    EXPECT_EQ(player->playTimeText(), PlayTimeLabel(t1 + 1));
}

TEST_F(PlaybackPlayerTest, FastForwardReverseAndPauseDriveTheGroup)
{
    start("KDT856");
    session->releaseHourBar(0);
    player->reconnectTick();
    second();
    for (int i = 0; i < 3; ++i)
        player->click(kFF);
    EXPECT_EQ(player->transport().label.text, 217);
    EXPECT_EQ(player->transport().label.speed, 8);
    const int64_t before = shown();
    second();
    EXPECT_EQ(shown(), before + 8);

    player->click(kRF);
    EXPECT_EQ(player->transport().label.text, 213);
    EXPECT_EQ(player->transport().label.speed, 2);
    const int64_t high = shown();
    second();
    EXPECT_EQ(shown(), high - 2);

    player->click(kPause);
    EXPECT_FALSE(archive->group(group())->playing);
    const int64_t frozen = shown();
    second();
    EXPECT_EQ(shown(), frozen);
    EXPECT_FALSE(player->statusTimerActive());

    player->click(kPlay);
    EXPECT_TRUE(archive->group(group())->playing);
    EXPECT_EQ(position(), frozen); // resumes from the shown time
    second();
    EXPECT_EQ(shown(), frozen + 1);
}

TEST_F(PlaybackPlayerTest, EachChannelJoinsTheGroupByItsOwnCommandOnTheOtherFamily)
{
    start("OrlaqPro");
    EXPECT_EQ(countSeen("20486"), 2);
    EXPECT_EQ(archive->group(group())->channels, (std::vector<int> { 1, 2 }));
}

TEST_F(PlaybackPlayerTest, PlainCgiRecorderIsDrivenByCommandFourteenAndShowsItsSpeed)
{
    start("KDT");
    session->releaseHourBar(0);
    player->reconnectTick();
    ASSERT_TRUE(archive->group(group())->playing);
    second();
    player->click(kFF);
    EXPECT_EQ(player->transport().label.text, 217);
    EXPECT_EQ(player->transport().label.speed, 2); // what the recorder answered
    const int64_t before = shown();
    second();
    EXPECT_EQ(shown(), before + 2);
}

TEST_F(PlaybackPlayerTest, ALostPaneComesBackOnTheNextTickAndFreeSlotMarksOnlyClear)
{
    start("KDT856");
    const size_t connected = play.connects.size();
    panes[1]->set_lCurrentChannel(PaneCode(1));
    player->onConnectionStatus(1, PaneCode(1), -3);
    player->onConnectionStatus(3, -1, -3); // a free slot whose control shows nothing
    EXPECT_EQ(player->reconnectMarks()[1], 1);
    EXPECT_EQ(player->reconnectMarks()[3], 1);
    EXPECT_EQ(panes[1]->sOsdString(), "2");
    player->reconnectTick();
    ASSERT_EQ(play.connects.size(), connected + 1);
    EXPECT_EQ(play.connects.back().pane, 1);
    player->reconnectTick();
    EXPECT_EQ(play.connects.size(), connected + 1); // the free slot connected nothing
    EXPECT_EQ(player->reconnectMarks()[3], 0);

    // A stop clears every mark, and a pane recording ends with its connection.
    player->click(kPlay);
    player->toggleRecording(1);
    ASSERT_TRUE(player->avi().state().bAVIRecord[1]);
    player->onConnectionStatus(1, PaneCode(1), -3);
    player->click(kStop);
    EXPECT_EQ(player->reconnectMarks()[1], 0);
    session->search();
    ASSERT_TRUE(runQuery());
    EXPECT_FALSE(player->avi().state().bAVIRecord[1]);
    EXPECT_TRUE(play.recording.empty());
}

TEST_F(PlaybackPlayerTest, ARefusedGroupConnectsNothingAndTheButtonsStayDead)
{
    start("KDT856", true);
    EXPECT_EQ(session->state().lPlayGroupID, -2001);
    EXPECT_EQ(messages.shown, (std::vector<int> { 194 }));
    player->connectPanes(-1);
    EXPECT_TRUE(play.connects.empty());
    player->click(kStop);
    player->click(kPlay);
    EXPECT_FALSE(saw("20491"));
}

TEST_F(PlaybackPlayerTest, ClosingStopsTheGroupAndDisconnectsEveryPane)
{
    start("KDT856");
    session->releaseHourBar(0);
    player->reconnectTick();
    ASSERT_TRUE(archive->group(group())->playing);
    ASSERT_EQ(play.live.size(), 2u);
    const int id = group();
    ASSERT_TRUE(runQuery());
    player->toggleRecording(0);
    ASSERT_EQ(play.recording.size(), 1u);
    player->unload();
    EXPECT_TRUE(play.live.empty());
    EXPECT_TRUE(play.recording.empty()); // the pane recording ended with the window
    EXPECT_FALSE(archive->group(id)->playing);
    player.reset();
    session.reset(); // releases the group
    EXPECT_FALSE(archive->group(id).has_value());
}

} // namespace
} // namespace viewer::playback::test
