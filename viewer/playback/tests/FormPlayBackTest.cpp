// The window built from its layout, driven like an operator against the simulator.
#include "viewer/playback/Form_PlayBack.h"
#include "viewer/playback/PlaybackPaneFrame.h"
#include "viewer/playback/PlaybackViews.h"
#include "viewer/playback/PlaybackWindowHost.h"
#include "viewer/playback/tests/PlaybackRig.h"

#include "common/app/AppGlobals.h"
#include "common/lang/LangText.h"

#include <QComboBox>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>

#include <fstream>
#include <sstream>

namespace viewer::playback {
namespace {

using namespace test;

// Message box sink that logs each text. Yes/No boxes return `answer`, which is No by default, and
// other boxes return OK.
struct Boxes final : common::login::MessageBoxSink {
    int32_t Show(QWidget*, const QString& text, const QString&, int32_t style) override
    {
        shown.push_back(text);
        return (style & common::login::kBoxYesNo) ? answer : common::login::kAnswerOk;
    }
    std::vector<QString> shown;
    int32_t answer = common::login::kAnswerNo;
};

class FormPlayBackTest : public ::testing::Test, protected PlaybackRig {
protected:
    void SetUp() override { setUpRig("KDT"); }
};

TEST_F(FormPlayBackTest, SearchFromTheWindowMarksTheCalendarAndFillsTheStrip)
{
    Boxes boxes;
    // The window is built without pane window deps, so only the search side is exercised here.
    Form_PlayBack form(SessionDeps { engineDeps(), nullptr, {}, {}, 6 }, boxes);
    form.show();
    auto* combo = form.findChild<QComboBox*>(QStringLiteral("Combo_KDT"));
    ASSERT_EQ(combo->count(), 2); // the empty entry and the one recorder
    // A list entry reads as the recorder number, a colon and its IP. Index 0 is the empty entry.
    EXPECT_EQ(combo->itemText(1), QStringLiteral("1:127.0.0.1"));
    combo->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only on user action, so the test
    // emits it by hand.
    emit combo->activated(1);
    auto* channels = form.findChild<CellGridView*>(QStringLiteral("Grid_KDT_SubCH"));
    ASSERT_EQ(channels->cells().size(), 16u);
    // Only channels the rig's recorder reports are enabled: cell 1 is, cell 2 is not.
    EXPECT_TRUE(channels->cells()[1].enabled);
    EXPECT_FALSE(channels->cells()[2].enabled);
    emit channels->cellClicked(0);
    auto* search = form.findChild<QPushButton*>(QStringLiteral("cmd_PBSearch"));
    ASSERT_TRUE(search->isEnabled());
    search->click();
    // Search stays disabled while the query runs. The wait keeps handing the kernel's pictures to
    // the engine until the window enables it again.
    EXPECT_FALSE(search->isEnabled());
    ASSERT_TRUE(waitUntil([&] {
        deliverKernelPictures(form.session().engine());
        return search->isEnabled();
    }));
    const auto& days = form.findChild<CellGridView*>(QStringLiteral("Grid_DateShow"))->cells();
    // CalendarDays gives 0 for blank cells, which are skipped. Each day is grey (85,85,85) exactly
    // when the archive has a recording in that day's 86,400 seconds.
    const auto numbers = CalendarDays(2026, 5);
    for (size_t i = 0; i < days.size(); ++i) {
        if (numbers[i] == 0)
            continue;
        const int64_t start = LocalToUtc(2026, 5, numbers[i]);
        const bool recorded = archive->segmentText(1, start, start + 86400, 1) == "1";
        EXPECT_EQ(days[i].back == QColor(85, 85, 85), recorded) << numbers[i];
    }
    // Hour 20 has recording and hour 21 does not, in the rig's archive.
    EXPECT_TRUE(form.findChild<CellGridView*>(QStringLiteral("Img_Hour"))->cells()[20].enabled);
    EXPECT_FALSE(form.findChild<CellGridView*>(QStringLiteral("Img_Hour"))->cells()[21].enabled);
    EXPECT_TRUE(boxes.shown.empty());

    // A strip too narrow for one picture shows nothing rather than failing.
    auto* strip = form.findChild<EventStripView*>(QStringLiteral("Grid_EventPic"));
    // The strip holds six pictures at its laid-out size.
    EXPECT_EQ(strip->items().size(), 6u);
    // At 150 pixels wide no picture fits. After the re-layout triggered by changed(), the strip is
    // empty and no error box appears.
    form.findChild<QWidget*>(QStringLiteral("Frame_EventPICshow"))->resize(150, 139);
    emit form.session().changed();
    EXPECT_TRUE(strip->items().empty());
}

QString lang(int n)
{
    return Module_PublicFunction::GetLangText(n);
}

// Fixture with a recorder of two named channels and a pane play kernel over the same archive. The
// pictures folder stands as the app folder, where AVI files go.
class FormPlayBackPanesTest : public ::testing::Test, protected PlaybackRig {
protected:
    void SetUp() override
    {
        setUpRig("KDT856");
        auto& r = recorders[0];
        r.iKDT_Num = 1;
        r.iSub_Channel[0] = 1;
        r.iSub_Channel[1] = 2;
        r.sSub_CH_Name[0] = "Gate";
        r.sSub_CH_Name[1] = "Yard";
        play.archive = archive;
        PlaybackWindowDeps w;
        w.playKernel = &play;
        w.appFolder = pictures.path();
        // form is declared after play and boxes and holds on to both, so it is destroyed first.
        form = std::make_unique<Form_PlayBack>(SessionDeps { engineDeps(), nullptr, {}, {}, 6 }, boxes, w);
        form->show();
    }
    void searchTwoChannels()
    {
        auto& s = form->session();
        s.chooseRecorder(0);
        // Channels are toggled only after the window's protocol session exists and the device
        // shows a login.
        ASSERT_TRUE(waitUntil([&] { return zephyrix.sessionCount() > 0 && device.loggedInSessions() > 0; }));
        s.toggleChannel(0);
        s.toggleChannel(1);
        s.search();
        ASSERT_TRUE(waitUntil([&] {
            deliverKernelPictures(s.engine());
            return s.state().bSearchReady;
        }));
        // A search that succeeded leaves a play group id above 0.
        ASSERT_GT(s.state().lPlayGroupID, 0);
    }
    // Until the window's query (a search, or one the play time started) is over.
    void settle()
    {
        auto& s = form->session();
        // The window's own query, from a search or from picking a play time, must end before
        // Convert acts. This waits until the session reports bSearchReady.
        ASSERT_TRUE(waitUntil([&] {
            deliverKernelPictures(s.engine());
            return s.state().bSearchReady;
        }));
    }
    template <class W> W* child(const char* name) { return form->findChild<W*>(QString::fromLatin1(name)); }

    PlayKernel play;
    Boxes boxes;
    std::unique_ptr<Form_PlayBack> form;
};

TEST_F(FormPlayBackPanesTest, TitlesFollowTheChoiceAndADoubleClickShowsOnePaneAlone)
{
    // Title of a pane with no channel, built from the "PlayBack" language text and the pane
    // number.
    const auto freeTitle = [](int pane) {
        return QString::fromStdString(FreePaneTitle(lang(kTextPlaybackWord).toStdString(), pane));
    };
    EXPECT_EQ(form->frame(0).title(), freeTitle(0));
    auto& s = form->session();
    s.chooseRecorder(0);
    ASSERT_TRUE(waitUntil([&] { return zephyrix.sessionCount() > 0 && device.loggedInSessions() > 0; }));
    s.toggleChannel(0);
    // Before a search, a chosen channel only gets a numbered PlayBack title.
    EXPECT_EQ(form->frame(0).title(), QStringLiteral("PlayBack-1"));
    s.toggleChannel(1);
    s.search();
    ASSERT_TRUE(waitUntil([&] {
        deliverKernelPictures(s.engine());
        return s.state().bSearchReady;
    }));
    // After the search, titles name the recorder, the channel number and the channel name. Pane 3
    // has no channel and keeps its free title.
    EXPECT_EQ(form->frame(0).title(), QStringLiteral("NVR1 CH1-Gate"));
    EXPECT_EQ(form->frame(1).title(), QStringLiteral("NVR1 CH2-Yard"));
    EXPECT_EQ(form->frame(3).title(), freeTitle(3));

    auto* area = child<QWidget>("Frame_Video");
    // A double-click on pane 2 switches to a single split. Only that pane is visible, filling
    // Frame_Video.
    emit form->frame(2).doubleClicked(2);
    EXPECT_EQ(form->split(), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form->frame(i).isVisibleTo(form.get()), i == 2) << i;
    EXPECT_EQ(form->frame(2).geometry(), QRect(QPoint(0, 0), area->size()));
    // Both channels stay connected while they are hidden.
    EXPECT_EQ(play.live.size(), 2u); // the connections go on
    emit form->frame(2).doubleClicked(2);
    EXPECT_EQ(form->split(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(form->frame(i).isVisibleTo(form.get())) << i;
    // Back at four panes, the grid leaves a 1-pixel gap across and a 2-pixel gap down.
    EXPECT_EQ(form->frame(1).x(), form->frame(0).width() + 1);
    EXPECT_EQ(form->frame(2).y(), form->frame(0).height() + 2);
}

TEST_F(FormPlayBackPanesTest, TheBackUpEndsOnlyOnItsOwnResultAndClosingStopsIt)
{
    searchTwoChannels();
    auto& s = form->session();
    auto* frame = child<QGroupBox>("Frame_AviConverter");
    // The converter frame stays disabled until the shown play time is past the start of 2000.
    EXPECT_FALSE(frame->isEnabled()); // nothing plays yet
    // Picking hour position 0, reconnecting, advancing the archive 1 s and a status tick give a
    // follow time past 946,684,800, which enables the frame.
    s.releaseHourBar(0);
    form->player().reconnectTick();
    archive->advance(1.0);
    form->player().statusTick();
    ASSERT_GT(form->player().transport().lFollowTime, 946684800);
    EXPECT_TRUE(frame->isEnabled());

    auto* label = child<QPushButton>("lbAviCH1");
    ASSERT_EQ(label->text(), QStringLiteral("2"));
    auto* start = child<QPushButton>("cmdAVI");
    EXPECT_FALSE(start->isEnabled());
    // Clicking the channel label chooses camera "2", which enables the start button.
    label->click();
    ASSERT_TRUE(start->isEnabled());
    start->click();
    auto* panel = child<QGroupBox>("FrameGetStartTime");
    ASSERT_TRUE(panel->isVisibleTo(form.get()));
    auto* durations = child<QComboBox>("cmbAviConvert");
    // The duration list defaults to 5m. Index 0 is "1m", giving the 60-second stretch checked
    // below.
    EXPECT_EQ(durations->currentText(), QStringLiteral("5m"));
    durations->setCurrentIndex(0);
    settle(); // Convert waits for the window's query
    child<QPushButton>("cmdConvert")->click();
    ASSERT_EQ(play.backups.size(), 1u);
    const BackupRequest& b = play.backups[0];
    EXPECT_EQ(b.channelIndex, 1);
    EXPECT_EQ(b.end - b.begin, 60);
    // Convert created the folder before asking the kernel.
    EXPECT_EQ(std::filesystem::path(b.folder), pictures.path() / "AVI" / "KDT1" / "CH2" / "");
    EXPECT_TRUE(std::filesystem::is_directory(b.folder));
    EXPECT_FALSE(panel->isVisibleTo(form.get()));
    EXPECT_EQ(start->text().toStdString(), CutCaption(lang(kTextAviStop).toStdString()));

    // A pane recording's result shows its message; the back-up goes on.
    boxes.shown.clear();
    // Id 3 is not this back-up's. Its text box shows and the back-up keeps running.
    form->onAviResult(3, 258);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].endsWith(QStringLiteral("\r\nFileName")));
    EXPECT_TRUE(form->player().avi().state().bAVIStart);
    // While converting, choosing a channel only shows the converting text.
    label->click(); // refused while converting
    EXPECT_EQ(boxes.shown.back(), lang(kTextConverting));

    // STOP answered No goes on; the back-up's own result ends it and fills the bar.
    boxes.answer = common::login::kAnswerNo;
    // The stop question is answered No, so no stop reaches the kernel.
    start->click();
    EXPECT_TRUE(play.stopped.empty());
    // Result 257 for the back-up's id ends it. The button returns to the start caption and the bar
    // is set to its 60 maximum.
    form->onAviResult(7, 257);
    EXPECT_FALSE(form->player().avi().state().bAVIStart);
    EXPECT_EQ(start->text().toStdString(), CutCaption(lang(kTextAviStart).toStdString()));
    auto* bar = child<QProgressBar>("progressSviState");
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(bar->maximum(), 60);

    // A second back-up, left running: closing the window stops it and the group.
    start->click();
    settle();
    child<QPushButton>("cmdConvert")->click();
    ASSERT_TRUE(form->player().avi().state().bAVIStart);
    const int id = s.state().lPlayGroupID;
    // Closing stops the running back-up by its id, disconnects every pane and stops the play
    // group.
    form->close();
    EXPECT_EQ(play.stopped, (std::vector<int32_t> { 7 }));
    EXPECT_TRUE(play.live.empty());
    EXPECT_FALSE(archive->group(id)->playing);
}

TEST_F(FormPlayBackPanesTest, WithTheWindowClosedAResultOnlyReachesTheLog)
{
    // With no window the host can only log. The app folder is pointed at a temp dir and cleared
    // again afterwards.
    form.reset();
    dv::test::TempDir app;
    common::app::setAppFolder(app.path());
    PlaybackWindowHost host({}, {}, {});
    host.OnConvertToAVIResult(5, 260);
    common::app::setAppFolder({});
    std::string all;
    // The log's file name is not assumed: every file under the folder is read and joined.
    for (const auto& e : std::filesystem::recursive_directory_iterator(app.path())) {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        all += text.str();
    }
    EXPECT_NE(all.find("Form_Service - Drumvane_OnConvertToAVIResult"), std::string::npos) << all;
    // Code 260 is logged with the same Disk Full text the window would show.
    EXPECT_NE(all.find("Disk Full !"), std::string::npos) << all;
}

} // namespace
} // namespace viewer::playback
