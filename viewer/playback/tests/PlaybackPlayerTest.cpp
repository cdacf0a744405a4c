// The player against the simulator's archive: the group commands the recorder receives, the
// transport and the play time. The kernel stand-in shows what the recorder's group plays.
#include "viewer/playback/PlaybackPlayer.h"
#include "viewer/playback/PlaybackPaneTools.h"
#include "viewer/playback/tests/PlaybackRig.h"

#include "viewer/live/LiveKernel.h"
#include "viewer/live/SnapshotSession.h"

#include "common/lang/LangText.h"

#include "platform/tessaline/Tessaline.h"

namespace viewer::playback::test {
namespace {

// The kernel's sound (one channel at a time) and snapshot series.
struct ToolKernel final : viewer::live::LiveKernel {
    int32_t Connect(const viewer::live::ConnectRequest&, platform::tessaline::Tessaline&) override
    {
        return -1;
    }
    void Disconnect(platform::tessaline::Tessaline&) override { }
    int32_t SetAudioEnable(platform::tessaline::Tessaline& video, bool on) override
    {
        if (on)
            sounding = video.lCurrentChannel();
        else if (sounding == video.lCurrentChannel())
            sounding = -1;
        return 0;
    }
    int32_t GetCurrentAudioChannel() override { return sounding; }
    bool SnapshotToFile(int32_t id, platform::tessaline::Tessaline&, std::string_view folder,
        std::string_view, int32_t, int32_t count, int32_t) override
    {
        snapshots.push_back({ id, std::string(folder), count });
        return true;
    }
    struct Snap {
        int32_t id;
        std::string folder;
        int32_t count;
    };
    int32_t sounding = -1;
    std::vector<Snap> snapshots;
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
        player = std::make_unique<PlaybackPlayer>(*session, &play, paneList(), pictures.path());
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

    std::array<platform::tessaline::Tessaline*, 4> paneList() const
    {
        return { panes[0].get(), panes[1].get(), panes[2].get(), panes[3].get() };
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

TEST_F(PlaybackPlayerTest, APlayStartWithNothingListedAndTheFirstReverseStepAskForTheHoursEvents)
{
    start("KDT856");
    ASSERT_FALSE(session->CheckEventInfoExist());
    const int asked = countSeen("16389");
    player->click(kPlay);
    EXPECT_FALSE(session->state().bSearchReady); // busy until the event list is in
    ASSERT_TRUE(runQuery());
    EXPECT_EQ(countSeen("16389"), asked + 1);

    player->click(kRF); // -2: the events before the play time
    ASSERT_TRUE(runQuery());
    EXPECT_EQ(countSeen("16389"), asked + 2);
    player->click(kRF); // -4 asks nothing more
    EXPECT_TRUE(session->state().bSearchReady);
    EXPECT_EQ(countSeen("16389"), asked + 2);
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
    ASSERT_TRUE(runQuery()); // nothing listed: the play start asked for the hour's events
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

TEST_F(PlaybackPlayerTest, StatusesLightTheLampsAndAChangedChoiceStopsAndResetsTheView)
{
    start("KDT856");
    EXPECT_FALSE(player->titlesReset());
    player->onConnectionStatus(0, PaneCode(0), 3);
    EXPECT_EQ(player->lamps()[0], Lamp::Connecting);
    EXPECT_EQ(panes[0]->sOsdString(), Module_PublicFunction::GetLangText(kTextConnecting));
    player->onConnectionStatus(0, PaneCode(0), 1);
    EXPECT_EQ(player->lamps()[0], Lamp::Running);
    EXPECT_TRUE(panes[0]->sOsdString().isEmpty());
    EXPECT_TRUE(player->paneVideoOn(0));
    EXPECT_FALSE(player->paneVideoOn(1));
    player->onConnectionStatus(1, PaneCode(1), 4);
    EXPECT_EQ(panes[1]->sOsdString(), Module_PublicFunction::GetLangText(kTextVideoLoss));
    EXPECT_EQ(player->lamps()[1], Lamp::Idle);

    // A pane back while the group plays sends PLAY again; not while stopped.
    const int stoppedSends = countSeen("20491");
    player->onConnectionStatus(1, PaneCode(1), 1);
    EXPECT_EQ(countSeen("20491"), stoppedSends);
    player->click(kPlay);
    ASSERT_TRUE(runQuery());
    const int sends = countSeen("20491");
    player->onConnectionStatus(1, PaneCode(1), 1);
    EXPECT_EQ(countSeen("20491"), sends + 1);
    EXPECT_TRUE(archive->group(group())->playing);

    // Another channel choice stops the group, frees the panes and resets the view.
    int resets = 0;
    QObject::connect(player.get(), &PlaybackPlayer::viewReset, [&] { ++resets; });
    const int id = group();
    session->toggleChannel(1);
    EXPECT_FALSE(archive->group(id)->playing);
    EXPECT_TRUE(play.live.empty());
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(player->titlesReset());
    EXPECT_EQ(player->lamps()[0], Lamp::Idle);
    EXPECT_TRUE(player->paneVideoOn(0)); // once shown, always allowed a snapshot
    session->search();
    ASSERT_TRUE(runQuery());
    EXPECT_FALSE(player->titlesReset());
    EXPECT_EQ(play.live.size(), 1u);
}

TEST_F(PlaybackPlayerTest, PaneToolsActOnlyWhilePlayingOnTheirOwnPane)
{
    start("KDT856");
    recorders[0].iSub_CH_Audio[0] = 1;
    recorders[0].iSub_CH_Audio[1] = 1;
    ToolKernel live;
    viewer::live::SnapshotSession snaps(clock, pictures.path());
    bool mayAudio = true;
    int opened = 0;
    PaneToolsDeps d;
    d.session = session.get();
    d.player = player.get();
    d.panes = paneList();
    d.kernel = &live;
    d.snapshots = &snaps;
    d.messages = &messages;
    d.mayAudio = [&](int16_t, int16_t) { return mayAudio; };
    d.snapCount = [] { return 3; };
    d.openSnapshotViewer = [&] { ++opened; };
    PlaybackPaneTools tools(std::move(d));

    // Stopped: the tools do nothing, but the sound right is still asked.
    tools.click(0, PaneTool::Enhance);
    EXPECT_FALSE(panes[0]->bImageEnhance());
    mayAudio = false;
    tools.click(0, PaneTool::Audio);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back(), kTextUnauthorised);
    mayAudio = true;

    player->click(kPlay);
    ASSERT_TRUE(runQuery());
    ASSERT_TRUE(player->transport().bPlaying);
    const struct {
        PaneTool tool;
        DisplayTool display;
        bool (platform::tessaline::Tessaline::*get)() const;
    } switches[] = { { PaneTool::Enhance, DisplayTool::Enhance,
                         &platform::tessaline::Tessaline::bImageEnhance },
        { PaneTool::KeepRatio, DisplayTool::KeepRatio, &platform::tessaline::Tessaline::bKeepRatio },
        { PaneTool::DigitalZoom, DisplayTool::DigitalZoom, &platform::tessaline::Tessaline::bDigitalPTZ } };
    for (const auto& sw : switches) {
        tools.click(1, sw.tool);
        EXPECT_TRUE((panes[1].get()->*sw.get)());
        EXPECT_EQ(tools.displayIcon(1, sw.display), DisplayToolIcon(sw.display, true));
        EXPECT_FALSE((panes[0].get()->*sw.get)());
        tools.click(1, sw.tool);
        EXPECT_FALSE((panes[1].get()->*sw.get)());
        EXPECT_EQ(tools.displayIcon(1, sw.display), DisplayToolIcon(sw.display, false));
    }

    tools.click(0, PaneTool::Audio);
    EXPECT_EQ(tools.audioPane(), 0);
    EXPECT_EQ(tools.audioIcon(0), kAudioOn);
    tools.click(1, PaneTool::Audio); // pane 0 falls silent in the kernel
    EXPECT_EQ(tools.audioPane(), 1);
    EXPECT_EQ(tools.audioIcon(0), kAudioOff);
    EXPECT_EQ(tools.audioIcon(1), kAudioOn);
    EXPECT_EQ(tools.audioIcon(2), kAudioNone); // a free pane
    tools.click(1, PaneTool::Audio);
    EXPECT_EQ(tools.audioPane(), -1);
    EXPECT_EQ(live.sounding, -1);

    // A snapshot needs a pane that has shown video once.
    tools.click(0, PaneTool::Snapshot);
    EXPECT_EQ(messages.shown.back(), kTextSnapshotFail);
    EXPECT_EQ(opened, 0);
    player->onConnectionStatus(0, PaneCode(0), 1); // PLAY again, which asks for the events
    ASSERT_TRUE(runQuery());
    tools.click(0, PaneTool::Snapshot);
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(live.snapshots.size(), 1u);
    EXPECT_EQ(live.snapshots[0].id, viewer::live::kPlaybackSnapshotIdFirst); // channel 1
    EXPECT_EQ(live.snapshots[0].count, 3);
    EXPECT_TRUE(std::filesystem::is_directory(live.snapshots[0].folder));
    EXPECT_TRUE(snaps.pending().pending);

    // The pane's own recording under its recorder's and channel's folder.
    tools.click(1, PaneTool::Avi);
    EXPECT_TRUE(player->avi().state().bAVIRecord[1]);
    EXPECT_TRUE(std::filesystem::is_directory(pictures.path() / "AVI" / "KDT1" / "CH2"));

    // The view reset silences the sound pane and turns the switches off.
    tools.click(0, PaneTool::Audio);
    tools.click(0, PaneTool::KeepRatio);
    tools.reset();
    EXPECT_EQ(tools.audioPane(), -1);
    EXPECT_EQ(live.sounding, -1);
    EXPECT_FALSE(panes[0]->bKeepRatio());
}

TEST_F(PlaybackPlayerTest, PlayingOverTheEndOfAnHourMovesTheBarsToTheNextHour)
{
    start("KDT856");
    session->clickHour(19);
    ASSERT_TRUE(runQuery());
    const int64_t hour = session->state().HourSeg.lBeginTime;
    ASSERT_EQ(hour, LocalToUtc(2026, 5, 28, 19));
    session->releaseHourBar(359); // 19:59:50
    player->reconnectTick();
    ASSERT_TRUE(archive->group(group())->playing);
    for (int i = 0; i < 15 && session->state().HourSeg.lBeginTime == hour; ++i)
        second();
    EXPECT_GE(shown(), hour + 3600);
    EXPECT_EQ(session->state().HourSeg.lBeginTime, hour + 3600);
}

} // namespace
} // namespace viewer::playback::test
