// Both programs on one database, in one process: the set-up program starts, a recorder and
// an e-map are entered and saved, the set-up program exits; then the viewer starts on the
// same folder and shows what was saved. (Both GUIs run offscreen; their loaders and
// start-ups are the real ones.)
#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/db/Module_DB_Access.h"
#include "common/emapdb/EMap.h"
#include "common/lang/LangText.h"
#include "common/login/MessageBoxSink.h"
#include "common/system/FakeMonitorProvider.h"
#include "common/time/Clock.h"
#include "common/tray/TrayIcon.h"
#include "common/views/ViewGlobals.h"
#include "platform/db/DatabasePassword.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/shell/Form_Initial.h"
#include "setup/startup/SetupProgram.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"
#include "viewer/service/Form_Service.h"
#include "viewer/service/ProgramLauncher.h"
#include "viewer/service/SessionGlobals.h"
#include "viewer/startup/Form_Loading.h"
#include "viewer/startup/ViewerStartup.h"
#include "viewer/startup/ViewerSubsystems.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
namespace db = Module_DB_Access;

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

        auto* window = setupProgram.window();
        window->lbMenu_Click(setup::shell::kExitEntry);
        for (int i = 0; i < 50 && window->exitMachine().state() != setup::shell::CloseState::Done; ++i)
            window->TimerCloseSystem_Timer();
        ASSERT_EQ(window->exitMachine().state(), setup::shell::CloseState::Done);
    }
    EXPECT_TRUE(fs::exists(app / "Database" / "Database_Backup1.mdb"));

    fresh();
    NoLaunch launcher;
    const auto monitors = common::system::FakeMonitorProvider::single();
    viewer::startup::ViewerSubsystems subsystems; // the real tables behind the viewer's ports
    viewer::startup::ViewerStartup viewer({ answers, subsystems.ports(), launcher, monitors,
        [] { return std::make_unique<common::tray::NullTrayIcon>(); }, app / "config" / "registry.ini",
        false });
    subsystems.setServiceForm([&viewer] { return viewer.service(); });
    ASSERT_TRUE(viewer.start());
    for (int i = 0; i < 100 && !viewer.ended(); ++i) {
        auto* loading = viewer.loadingForm();
        if (!loading || loading->LoadingStep() == 0)
            break;
        loading->Timer100_Timer();
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(viewer.ended());
    ASSERT_NE(viewer.service(), nullptr);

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

    viewer.service()->SetCloseSystem();
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.service()->ended(); }, 20000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    db::ReleaseDB();
}

} // namespace
