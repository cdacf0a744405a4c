// Both programs on one database, in one process: the set-up program starts, recorders and
// an e-map are entered (by hand, or through the add-recorder wizard against the simulator)
// and saved, the set-up program exits; then the viewer starts on the same folder and shows
// what was saved. (Both GUIs run offscreen; their loaders and
// start-ups are the real ones.)
#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/db/Module_DB_Access.h"
#include "common/emapdb/EMap.h"
#include "common/lang/LangText.h"
#include "common/login/Form_Login.h"
#include "common/login/MessageBoxSink.h"
#include "common/system/FakeMonitorProvider.h"
#include "common/time/Clock.h"
#include "common/tray/TrayIcon.h"
#include "common/views/ViewGlobals.h"
#include "drumvane_nb/Drumvane.h"
#include "platform/db/DatabasePassword.h"
#include "platform/quillon/Quillon.h"
#include "platform/tessaline/Tessaline.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/nvr/BatchDetection.h"
#include "setup/nvr/DefaultLogin.h"
#include "setup/nvr/WizardState.h"
#include "setup/shell/Form_Initial.h"
#include "setup/startup/SetupProgram.h"
#include "setup/users/Form_GroupPrivilege.h"
#include "setup/users/Form_UserSetting.h"
#include "setup/users/UsersPage.h"
#include "tests/support/BuiltKernel.h"
#include "tests/support/PictureColour.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"
#include "tools/simulator/devicehttp/SetupRecorder.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "tools/simulator/media/MediaSource.h"
#include "tools/simulator/recorder/Recorder.h"
#include "viewer/live/DrumvaneLiveKernel.h"
#include "viewer/live/LiveGrid.h"
#include "viewer/live/PaneAssignment.h"
#include "viewer/main/Form_MainViewer.h"
#include "viewer/service/Form_Service.h"
#include "viewer/service/ProgramLauncher.h"
#include "viewer/service/SessionGlobals.h"
#include "viewer/startup/Form_Loading.h"
#include "viewer/startup/ViewerStartup.h"
#include "viewer/startup/ViewerSubsystems.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
namespace db = Module_DB_Access;
using namespace simulator::devicehttp;

constexpr const char* kUser = "viewer";
constexpr const char* kPassword = "sim-secret";

// Yes to leaving the set-up program, No to every other question.
class Answers : public common::login::MessageBoxSink {
public:
    int32_t Show(QWidget*, const QString& text, const QString&, int32_t style) override
    {
        if (!(style & common::login::kBoxYesNo))
            return common::login::kAnswerOk;
        return text == Module_PublicFunction::GetLangText(509) ? common::login::kAnswerYes
                                                               : common::login::kAnswerNo;
    }
};

class NoLaunch : public viewer::service::ProgramLauncher {
public:
    bool Start(const std::string&) override { return true; }
};

class SetupThenViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        dv::test::qtApp();
        ::unsetenv(platform::db::kDatabasePasswordVariable);
        ::setenv("XDG_CONFIG_HOME", (app / "config").c_str(), 1);
        common::app::setAppFolder(app.path());
        fresh();
        fs::create_directories(app / "Database");
        const fs::path templates = fs::path(dv::test::binaryDir()) / "bin" / "Database";
        for (const char* name : { "Database.mdb", "SystemLog.mdb" }) {
            fs::copy_file(
                templates / (std::string(name) + ".tmp"), app / "Database" / (std::string(name) + ".tmp"));
            fs::copy_file(templates / (std::string(name) + ".tmp"), app / "Database" / name);
        }
    }
    // What a new process starts with.
    static void fresh()
    {
        Module_PublicFunction::BindCurrentLanguage(nullptr);
        db::ResetGlobals();
        db::ResetViewGlobals();
        db::ResetEMapGlobals();
        viewer::service::ResetSessionGlobals();
        common::app::setLoginUserName("");
    }

    // Exit in the set-up program's menu, run to its end.
    static bool exitSetup(setup::startup::SetupProgram& program)
    {
        auto* window = program.window();
        window->lbMenu_Click(setup::shell::kExitEntry);
        for (int i = 0; i < 50 && window->exitMachine().state() != setup::shell::CloseState::Done; ++i)
            window->TimerCloseSystem_Timer();
        return window->exitMachine().state() == setup::shell::CloseState::Done;
    }

    // The viewer on the same folder, with the real tables behind its ports.
    struct RunningViewer {
        explicit RunningViewer(SetupThenViewer& test)
            : startup({ test.answers, subsystems.ports(), launcher, monitors,
                [] { return std::make_unique<common::tray::NullTrayIcon>(); },
                test.app / "config" / "registry.ini", false })
        {
            subsystems.setServiceForm([this] { return startup.service(); });
        }
        // Started and through its loading steps.
        bool start()
        {
            if (!startup.start())
                return false;
            for (int i = 0; i < 100 && !startup.ended(); ++i) {
                auto* loading = startup.loadingForm();
                if (!loading || loading->LoadingStep() == 0)
                    break;
                loading->Timer100_Timer();
                QCoreApplication::processEvents();
            }
            return !startup.ended() && startup.service() != nullptr;
        }
        // Closed as the user closes it; its deferred deletes run and the database is let go.
        void close()
        {
            if (startup.service()) {
                startup.service()->SetCloseSystem();
                EXPECT_TRUE(QTest::qWaitFor([&] { return startup.service()->ended(); }, 20000));
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            db::ReleaseDB();
        }
        NoLaunch launcher;
        const common::system::FakeMonitorProvider monitors = common::system::FakeMonitorProvider::single();
        viewer::startup::ViewerSubsystems subsystems;
        viewer::startup::ViewerStartup startup;
    };

    // The simulated recorder the viewer watches: two small H.264 cameras.
    static simulator::recorder::Options recorderOptions()
    {
        simulator::recorder::Options o;
        o.user = kUser;
        o.password = kPassword;
        o.channels.assign(
            2, simulator::recorder::ChannelOptions { simulator::media::VideoCodec::H264, 176, 120, 10 });
        o.mediaCache = dv::test::binaryDir() + "/media-cache/simulator";
        return o;
    }

    dv::test::TempDir app;
    Answers answers;
};

TEST_F(SetupThenViewer, ARecorderAndAnEMapSavedInTheSetupProgramAreWhatTheViewerLoads)
{
    {
        common::time::FakeClock clock;
        setup::startup::SetupProgram setupProgram(answers, clock, [] { return std::nullopt; });
        ASSERT_TRUE(setupProgram.start());
        auto& rec = db::KDTEditList()[0];
        rec.bModified = true;
        rec.iKDT_Num = 1;
        rec.sKDT_Name = "Gate";
        rec.sKDT_IP = "127.0.0.1";
        rec.iKDT_Maxchannel = 2;
        rec.sKDT_DeviceType = "KDT";
        for (int c = 0; c < 2; ++c) {
            rec.iSub_Channel[c] = static_cast<int16_t>(c + 1);
            rec.sSub_CH_IP[c] = "127.0.0.1";
            rec.sSub_CH_Name[c] = "Door " + std::to_string(c + 1);
        }
        auto& maps = db::EMapGroupEditList();
        db::EMapGroupInfo lobby;
        lobby.iMap_Type = 1;
        lobby.iMap_ID = 1;
        lobby.sName = "Lobby";
        lobby.sParent = db::kHomeMapName;
        lobby.iInfo_Position = 4;
        lobby.bChanged = true;
        maps.push_back(lobby);
        auto& icon = db::EMapIconEditList()[0];
        icon.iconSlots[1] = { "Lobby", 0.25, 0.5, 0.3, 0.6, 4 };
        icon.bChanged[1] = true;
        const auto areas = setupProgram.SaveCheck();
        EXPECT_EQ(
            areas, (std::vector { setup::shell::SettingsArea::Recorders, setup::shell::SettingsArea::EMap }));

        ASSERT_TRUE(exitSetup(setupProgram));
    }
    EXPECT_TRUE(fs::exists(app / "Database" / "Database_Backup1.mdb"));

    fresh();
    RunningViewer running(*this);
    ASSERT_TRUE(running.start());

    const auto& rec = db::KDTList()[0];
    EXPECT_EQ(rec.sKDT_Name, "Gate");
    EXPECT_EQ(rec.iKDT_Maxchannel, 2);
    EXPECT_EQ(rec.sSub_CH_Name[1], "Door 2");
    EXPECT_EQ(db::MaxKDTNum(), 1);
    const auto& maps = db::EMapGroupList();
    EXPECT_TRUE(
        std::ranges::any_of(maps, [](const auto& g) { return g.sName == "Lobby" && g.iMap_Type == 1; }));
    EXPECT_EQ(db::EMapIconList()[0].iconSlots[1].sParent, "Lobby");
    EXPECT_DOUBLE_EQ(db::EMapIconList()[0].iconSlots[1].dMapX, 0.25);

    running.close();
}

int64_t Count(const std::string& sql)
{
    auto row = db::DBConnection()->prepare(sql);
    return row.step() ? row.column(0).toInt64() : -1;
}

// The new administrator's road, with no prepared configuration: the set-up program finds a
// simulated recorder, detects it with the account book (a wrong account, then the right one),
// OK saves; the viewer then starts on the same folder, loads the recorder, and its live
// request for channel 1 shows the channel's colour.
TEST_F(SetupThenViewer, ARecorderAddedThroughTheWizardIsWatchedInTheViewer)
{
    // The recorder: its video side, and its HTTP side answering on the same address.
    simulator::recorder::Recorder rec(recorderOptions());
    std::string error;
    ASSERT_TRUE(rec.start(&error)) << error;
    DeviceConfig dc;
    dc.user = kUser;
    dc.password = kPassword;
    dc.channels = 2;
    SimulatedDevice device(dc);
    SetupRecorderConfig sc;
    sc.deviceType = QStringLiteral("KDT");
    sc.channels = 2;
    sc.videoPort = rec.port();
    auto store = installSetupRecorderHandlers(device.state(), sc);
    for (int n = 1; n <= 2; ++n) {
        SimChannel c;
        c.used = true;
        c.name = QStringLiteral("Door %1").arg(n);
        c.ip = QStringLiteral("10.0.0.%1").arg(n);
        store->setChannel(n, c);
    }
    ASSERT_TRUE(device.start());

    {
        common::time::FakeClock clock;
        setup::startup::SetupProgram setupProgram(answers, clock, [] { return std::nullopt; });
        ASSERT_TRUE(setupProgram.start());
        ASSERT_TRUE(db::KDTEditList()[0].sKDT_IP.empty()); // nothing prepared
        // The default login is a setting of the encrypted database.
        EXPECT_EQ(setup::nvr::ReadDefaultLogin().user, "kovel");
        EXPECT_TRUE(setup::nvr::SaveDefaultLogin({ "operator", "other" }));
        EXPECT_EQ(setup::nvr::ReadDefaultLogin().password, "other");

        // Found by the search, ticked, handed to detection.
        auto list = setup::nvr::BuildSearchList(
            { { "Gate", "127.0.0.1", device.httpPort(), "Simulated", "SIM-NVR" } }, db::KDTEditList());
        setup::nvr::ClickRow(list, 0, db::KDTEditList());
        auto candidates = setup::nvr::CandidatesFromSearch(list);
        ASSERT_EQ(candidates.size(), 1u);
        platform::quillon::Quillon control;
        control.Initialize();
        const std::vector<db::NVRAccountInfo> book { { "wrong", "guess" }, { kUser, kPassword } };
        setup::nvr::BatchPorts ports { control, book, { "kovel", "kovel" } };
        auto rows = setup::nvr::StatusRows(candidates);
        setup::nvr::BatchDetect(ports, candidates, rows);
        EXPECT_EQ(rows[0].status, Module_PublicFunction::GetLangText(297).toStdString());
        EXPECT_EQ(loginAccounts(device.state()), (std::vector<QString> { "wrong", kUser }));

        std::vector<setup::shell::SettingsArea> areas;
        EXPECT_TRUE(setup::nvr::FinishWizard([&] { areas = setupProgram.SaveCheck(); }));
        EXPECT_EQ(areas,
            (std::vector { setup::shell::SettingsArea::Recorders, setup::shell::SettingsArea::Analytics,
                setup::shell::SettingsArea::EMap }));
        EXPECT_EQ(Count("SELECT COUNT(*) FROM KDT"), 2); // the two channels with an address
        EXPECT_EQ(Count("SELECT COUNT(*) FROM KDT WHERE iKDT_VideoPort = " + std::to_string(rec.port())), 2);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM NVRPrivilege WHERE NVRID = 1"), 7);
        EXPECT_EQ(
            Count("SELECT COUNT(*) FROM EMapGroup WHERE iMap_Type = 2 AND iMap_ID = 1 AND sName = 'Gate'"),
            1);

        ASSERT_TRUE(exitSetup(setupProgram));
    }

    fresh();
    RunningViewer running(*this);
    ASSERT_TRUE(running.start());
    const db::KDTInfo loaded = db::KDTList()[0];
    EXPECT_EQ(loaded.sKDT_Name, "Gate");
    EXPECT_EQ(loaded.iKDT_VideoPort, rec.port());
    EXPECT_EQ(loaded.sSub_CH_Name[0], "Door 1");
    running.close();

    // The viewer's live request for channel 1 of what it loaded, through the kernel.
    std::string why;
    auto kernelControl = dv::test::CreateBuiltKernelControl(why);
    ASSERT_NE(kernelControl, nullptr) << why;
    viewer::live::DrumvaneLiveKernel kernel(*kernelControl);
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [&] { kernelControl->OnTimer(); });
    pump.start(drumvane_nb::kControlTimerMs);
    {
        platform::tessaline::Tessaline video;
        video.resize(176, 120);
        video.show();
        ASSERT_GE(kernel.Connect(viewer::live::LiveConnectRequest(loaded, 0), video), 0);
        const auto colour = simulator::media::channelColour(1);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return dv::test::NearColour(
                    dv::test::MeanColour(video.grab().toImage()), colour.r, colour.g, colour.b);
            },
            30000))
            << dv::test::MeanColour(video.grab().toImage()).name().toStdString();
        kernel.Disconnect(video);
    }
    pump.stop();
}

// Yes to every question: the Users page's delete.
class YesToAll : public common::login::MessageBoxSink {
public:
    int32_t Show(QWidget*, const QString&, const QString&, int32_t style) override
    {
        return (style & common::login::kBoxYesNo) ? common::login::kAnswerYes : common::login::kAnswerOk;
    }
};

// A user added in the set-up program logs in to the viewer with the typed password (a wrong
// one is refused, the stored hash is what both check); with the last user deleted the viewer
// starts without a login.
TEST_F(SetupThenViewer, AUserAddedInTheSetupProgramLogsInToTheViewerUntilNoUserIsLeft)
{
    YesToAll yes;
    {
        common::time::FakeClock clock;
        setup::startup::SetupProgram setupProgram(answers, clock, [] { return std::nullopt; });
        ASSERT_TRUE(setupProgram.start());
        setup::users::Form_UserSetting add({ .messages = &yes,
                                               .users = &db::UserEditList(),
                                               .loaded = &db::UserList(),
                                               .groups = &db::GroupList(),
                                               .saveCheck = [&setupProgram] { setupProgram.SaveCheck(); },
                                               .choosePhoto = {} },
            setup::grids::kNewUser);
        add.box(0)->setText("keeper");
        add.box(1)->setText("Gate-Word-9");
        add.box(7)->setText("Gate-Word-9");
        add.lbUserApply_Click(0);
        ASSERT_EQ(db::UserEditList().at(0).sUser, "keeper");
        ASSERT_TRUE(exitSetup(setupProgram));
    }

    // The login dialog is modal inside the loading steps: a timer fills it when it shows.
    bool loginShown = false, wrongRefused = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* form = qobject_cast<common::login::Form_Login*>(QApplication::activeModalWidget());
        if (!form)
            return;
        watch.stop();
        loginShown = true;
        form->userField()->setText("keeper");
        form->passwordField()->setText("gate-word-9");
        wrongRefused = !form->imgBtn_OK_Click();
        form->passwordField()->setText("Gate-Word-9");
        form->imgBtn_OK_Click();
    });
    const auto runViewer = [&] {
        fresh();
        RunningViewer running(*this);
        watch.start();
        const bool started = running.start();
        watch.stop();
        const std::string user = common::app::LoginUserName();
        running.close();
        return started ? user : std::string("(not started)");
    };
    EXPECT_EQ(runViewer(), "keeper");
    EXPECT_TRUE(loginShown);
    EXPECT_TRUE(wrongRefused);

    fresh();
    {
        common::time::FakeClock clock;
        setup::startup::SetupProgram setupProgram(answers, clock, [] {
            return setup::startup::LoginAnswer { 0, "keeper" };
        });
        ASSERT_TRUE(setupProgram.start());
        setup::users::UsersPorts ports {
            .messages = &yes, .saveCheck = [&setupProgram] { setupProgram.SaveCheck(); }, .choosePhoto = {}
        };
        setup::users::UsersPage page(ports, nullptr);
        page.DeleteUser(0);
        ASSERT_TRUE(exitSetup(setupProgram));
    }
    loginShown = false;
    EXPECT_EQ(runViewer(), common::app::kAnonymousUser);
    EXPECT_FALSE(loginShown);
}

// A group refused the live right on channel 2 of a recorder in the set-up program: its user,
// logged in to the viewer with the real kernel, gets channel 1 from the new user's default
// start (which would fill channel 2 too) and the recorder is never asked for camera 2.
TEST_F(SetupThenViewer, AGroupRefusedLiveOnChannel2GetsChannel1AndNeverAsksForCamera2)
{
    simulator::recorder::Recorder rec(recorderOptions());
    std::string error;
    ASSERT_TRUE(rec.start(&error)) << error;
    fs::create_symlink(fs::absolute(fs::path(dv::test::binaryDir()) / "bin" / "libdrumvane_nb.so"),
        app / "libdrumvane_nb.so");

    YesToAll yes;
    {
        common::time::FakeClock clock;
        setup::startup::SetupProgram setupProgram(answers, clock, [] { return std::nullopt; });
        ASSERT_TRUE(setupProgram.start());
        auto& r = db::KDTEditList()[0];
        r.bModified = true;
        r.iKDT_Num = 1;
        r.sKDT_Name = "Gate";
        r.sKDT_IP = "127.0.0.1";
        r.iKDT_VideoPort = rec.port();
        r.sKDT_UserName = kUser;
        r.sKDT_Password = kPassword;
        r.iKDT_Maxchannel = 2;
        r.sKDT_DeviceType = "KDT";
        for (int c = 0; c < 2; ++c) {
            r.iSub_Channel[c] = static_cast<int16_t>(c + 1);
            r.iSub_ChannelID[c] = static_cast<int16_t>(c + 1);
            r.sSub_CH_IP[c] = "127.0.0.1";
            r.sSub_CH_Name[c] = "Door " + std::to_string(c + 1);
        }
        // Saved as the add-recorder wizard ends: every group may watch all of it.
        ASSERT_TRUE(setup::nvr::FinishWizard([&setupProgram] { setupProgram.SaveCheck(); }));
        ASSERT_EQ(db::KDTList()[0].iKDT_VideoPort, rec.port());

        // Group 2: no longer every recorder, and recorder 1's channel 2 refused its live mark.
        setup::users::Form_GroupPrivilege rights({ .working = &db::GroupEditList(),
            .saved = &db::GroupList(),
            .recorders = &db::KDTList(),
            .saveCheck = [&setupProgram] { setupProgram.SaveCheck(); } });
        rights.SetGroup(1);
        rights.LoadFrame(0);
        rights.Chk_GroupPrivilege_Click(setup::users::BoxLiveAll, false);
        rights.Grid_NVRList_Click(1, 2);
        ASSERT_EQ(rights.page(), 1);
        ASSERT_TRUE(rights.channelAllBox()->isChecked());
        rights.Grid_ChannelPrivilege_Click(1, 4); // the live mark of channel 2
        rights.lbNVRPrivilege_Click(0);
        rights.lbGroupPrivilege_Click(0);
        ASSERT_EQ(db::GroupList()[1].CHPrivilege[0], "0:15,0");

        // The first user administers; the second is of group 2.
        for (const auto& [name, group] : { std::pair { "chief", 0 }, std::pair { "guard", 1 } }) {
            setup::users::Form_UserSetting add({ .messages = &yes,
                                                   .users = &db::UserEditList(),
                                                   .loaded = &db::UserList(),
                                                   .groups = &db::GroupList(),
                                                   .saveCheck = [&setupProgram] { setupProgram.SaveCheck(); },
                                                   .choosePhoto = {} },
                setup::grids::kNewUser);
            add.box(0)->setText(name);
            add.box(1)->setText("Gate-Word-9");
            add.box(7)->setText("Gate-Word-9");
            add.groupList()->setCurrentIndex(group);
            add.lbUserApply_Click(0);
        }
        ASSERT_EQ(db::UserList().size(), 2u);
        ASSERT_EQ(db::UserList()[1].iGroup, 1);
        ASSERT_TRUE(exitSetup(setupProgram));
    }

    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* form = qobject_cast<common::login::Form_Login*>(QApplication::activeModalWidget());
        if (!form)
            return;
        watch.stop();
        form->userField()->setText("guard");
        form->passwordField()->setText("Gate-Word-9");
        form->imgBtn_OK_Click();
    });
    fresh();
    RunningViewer running(*this);
    watch.start();
    ASSERT_TRUE(running.start());
    watch.stop();
    ASSERT_EQ(common::app::LoginUserName(), "guard");
    viewer::main::Form_MainViewer* main = nullptr;
    for (auto* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<viewer::main::Form_MainViewer*>(w))
            main = m;
    ASSERT_NE(main, nullptr);
    auto& grid = main->liveGrid();

    // Settled: every pane given a channel is connected and shows pictures, so a stream the
    // viewer had asked for would be in the recorder's live log by now.
    const auto& state = grid.connectState();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (state.MainPaneChannel(0) == viewer::live::kNoChannel)
                return false;
            for (int p = 0; p < viewer::live::kPaneCount; ++p)
                if (state.MainPaneChannel(p) != viewer::live::kNoChannel
                    && (!state.MainPaneConnected(p) || grid.Video(p).currentPicture().isNull()))
                    return false;
            return true;
        },
        60000));
    const auto colour = simulator::media::channelColour(1);
    EXPECT_EQ(state.MainPaneChannel(0), 0);
    EXPECT_TRUE(dv::test::NearColour(
        dv::test::MeanColour(grid.Video(0).currentPicture()), colour.r, colour.g, colour.b));
    for (int p = 1; p < viewer::live::kPaneCount; ++p)
        EXPECT_EQ(state.MainPaneChannel(p), viewer::live::kNoChannel) << p;
    const auto sessions = rec.liveSessions();
    EXPECT_TRUE(std::ranges::any_of(sessions, [](const auto& e) { return e.camera == 1 && e.start; }));
    EXPECT_TRUE(std::ranges::none_of(sessions, [](const auto& e) { return e.camera == 2; }));

    running.close();
    EXPECT_TRUE(std::ranges::none_of(rec.liveSessions(), [](const auto& e) { return e.camera == 2; }));
}

} // namespace
