/*
 * Google Test cases that drive the setup program's start, menus, saving and exit against a fixture
 * database, checking results through the system log table, database files and widget state. Each
 * program is built by `program()` with three test doubles: the answering sink, the fake clock, and
 * a login callback that counts how often it is called and returns a preset answer. `SetUp`
 * releases the fixture's database before any start, because the program opens the files itself.
 * `exitThroughTheMenu` answers the exit confirmation and ticks the close timer until the close
 * machine is done.
 */
#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/db/tests/DbFixture.h"
#include "common/lang/LangText.h"
#include "common/login/MessageBoxSink.h"
#include "common/startup/SingleInstance.h"
#include "common/time/Clock.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/shell/Form_Initial.h"
#include "setup/shell/SystemPage.h"
#include "setup/startup/SetupProgram.h"
#include "tests/support/QtApp.h"

#include <QPushButton>

#include <fstream>
#include <sstream>

namespace {

using namespace setup::startup;
using Module_PublicFunction::GetLangText;
namespace db = Module_DB_Access;

// Message box double: records every text it is shown in order, and answers yes only to texts
// placed in `yesTo`; every other text gets no.
class AnsweringSink : public common::login::MessageBoxSink {
public:
    int32_t Show(QWidget*, const QString& text, const QString&, int32_t) override
    {
        shown.push_back(text);
        return yesTo.contains(text) ? common::login::kAnswerYes : common::login::kAnswerNo;
    }
    std::vector<QString> shown;
    QSet<QString> yesTo;
};

// Reads the whole file in binary mode, so a test can compare the raw bytes on disk.
std::string fileBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SetupStart : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        // The last start bound the language to the record the fixture is about to free.
        Module_PublicFunction::BindCurrentLanguage(nullptr);
        dbtest::DbFixture::SetUp();
        dv::test::qtApp();
        // The program opens the database files itself, so the fixture's connection is released
        // before any start.
        db::ReleaseDB(); // the program opens the files itself
        common::app::setLoginUserName(common::app::kAnonymousUser);
    }
    // The answer is captured by value, so every call returns the same answer; `loginShown` counts
    // the calls, so a test can tell whether the login was offered.
    std::unique_ptr<SetupProgram> program(std::optional<LoginAnswer> answer = std::nullopt)
    {
        return std::make_unique<SetupProgram>(sink, clock, [this, answer] {
            ++loginShown;
            return answer;
        });
    }
    // Returns each log row as "User:Description" in insertion order, so `back()` is the newest
    // entry.
    std::vector<std::string> systemLog()
    {
        auto c = open(db::SystemLogFile());
        std::vector<std::string> rows;
        auto st = c.prepare("SELECT User || ':' || Description FROM SystemLog ORDER BY rowid");
        while (st.step())
            rows.push_back(st.column(0).textOrEmpty());
        return rows;
    }
    // Runs the close sequence to its end, tick by tick.
    void exitThroughTheMenu(SetupProgram& p)
    {
        // Answering yes to the confirmation with text 509 lets the menu's exit go on instead of
        // being refused.
        sink.yesTo.insert(GetLangText(509));
        p.window()->lbMenu_Click(setup::shell::kExitEntry);
        // At most 50 ticks; the assertion after the loop fails the test if the close sequence has
        // not reached Done by then.
        for (int i = 0; i < 50 && p.window()->exitMachine().state() != setup::shell::CloseState::Done; ++i)
            p.window()->TimerCloseSystem_Timer();
        ASSERT_EQ(p.window()->exitMachine().state(), setup::shell::CloseState::Done);
    }

    void TearDown() override
    {
        // Cleared again so no language record outlives the fixture that owns it.
        Module_PublicFunction::BindCurrentLanguage(nullptr);
        dbtest::DbFixture::TearDown();
    }

    AnsweringSink sink;
    common::time::FakeClock clock;
    int loginShown = 0;
};

// With no users, the login is never called, the user index stays -1 and the anonymous name is
// kept.
TEST_F(SetupStart, AnEmptyUserTableStartsAnonymouslyOnTheFirstPageAndLogsOpenAndClose)
{
    auto p = program();
    ASSERT_TRUE(p->start());
    EXPECT_EQ(loginShown, 0);
    EXPECT_EQ(p->session().loginUserIndex, -1);
    EXPECT_EQ(common::app::LoginUserName(), common::app::kAnonymousUser);
    EXPECT_EQ(p->window()->currentPage(), setup::shell::kSystemPage);
    EXPECT_EQ(systemLog().back(), "Anonymous_Freeuser:Open Prelune");
    exitThroughTheMenu(*p);
    EXPECT_EQ(systemLog().back(), "Anonymous_Freeuser:Close Prelune");
    // Nothing saved: no back-up.
    EXPECT_FALSE(std::filesystem::exists(folder() / "Database_Backup1.mdb"));
}

TEST_F(SetupStart, AGroupWithoutTheSettingRightStartsOnTheStartupPage)
{
    {
        auto c = open(db());
        // User 'op' is put in group 3; the privilege row changed is GroupID 4, which is the row
        // the login's group index 3 reads in this test.
        c.execute("INSERT INTO UserData (sUser, sPSWD, bEnable, iGroup) VALUES ('op', 'x', 1, 3)");
        c.execute("UPDATE GroupPrivilege SET Setting = 0, Export = 1 WHERE GroupID = 4");
    }
    auto p = program(LoginAnswer { 0, "op" });
    ASSERT_TRUE(p->start());
    EXPECT_EQ(loginShown, 1);
    EXPECT_EQ(p->session().loginGroupIndex, 3);
    EXPECT_EQ(p->window()->currentPage(), setup::shell::kStartupPage);
    for (int row = 0; row < setup::shell::kMenuEntries; ++row) {
        // Only menu rows 8, 11 and 12 stay visible for this group; row 11 is the tools entry,
        // whose menu rule asks for the Export right.
        const bool shown = row == 8 || row == 11 || row == 12;
        EXPECT_EQ(p->window()->findChild<QPushButton*>(QString("lbMenu%1").arg(row))->isHidden(), !shown)
            << row;
    }
    EXPECT_EQ(systemLog().back(), "op:Open Prelune");
}

TEST_F(SetupStart, LeavingTheLoginEndsTheProgram)
{
    auto c = open(db());
    // A user exists, so the login is offered, and the null answer stands for leaving it.
    c.execute("INSERT INTO UserData (sUser, sPSWD, bEnable, iGroup) VALUES ('op', 'x', 1, 0)");
    auto p = program(std::nullopt);
    EXPECT_FALSE(p->start());
    EXPECT_EQ(p->endReason(), StartupEnd::LoginAbandoned);
    EXPECT_EQ(p->window(), nullptr);
}

TEST_F(SetupStart, ASecondInstanceLeavesTheDatabaseFileUntouched)
{
    // The test takes the single-instance lock first, so the program started below is the second
    // instance.
    common::startup::SingleInstance first(common::app::AppFolder(), kProgramName);
    ASSERT_TRUE(first.tryLock());
    // Damaged: a first instance would restore it; the second must not.
    for (const char* side : { "-wal", "-shm" })
        std::filesystem::remove(db().string() + side);
    // The database is truncated to a stub and a back-up is provided, so a restore would change
    // these bytes; the check below shows they are unchanged.
    std::ofstream(db(), std::ios::trunc) << "half written";
    std::filesystem::copy_file(folder() / "Database.mdb.tmp", folder() / "Database_Backup1.mdb");
    auto p = program();
    EXPECT_FALSE(p->start());
    EXPECT_EQ(p->endReason(), StartupEnd::SecondInstance);
    EXPECT_EQ(fileBytes(db()), "half written");
    ASSERT_FALSE(sink.shown.empty());
    EXPECT_EQ(sink.shown.back(), GetLangText(10));
}

TEST_F(SetupStart, WithoutADatabaseTheProgramShowsText12AndEnds)
{
    for (const auto& f : std::filesystem::directory_iterator(folder()))
        if (f.path().filename().string().starts_with("Database"))
            std::filesystem::remove(f.path());
    auto p = program();
    EXPECT_FALSE(p->start());
    EXPECT_EQ(p->endReason(), StartupEnd::NoDatabase);
    ASSERT_FALSE(sink.shown.empty());
    // A prefix match, because text 12 may be followed by further detail in the same message.
    EXPECT_TRUE(sink.shown.back().startsWith(GetLangText(12)));
}

TEST_F(SetupStart, SaveCheckWritesOnlyTheChangedAreasAndTheExitRotatesTheBackups)
{
    auto p = program();
    ASSERT_TRUE(p->start());
    // Snapshot of tables the recorder edit must not touch; they are compared after saving.
    const auto defaultsBefore = shell(db(), "SELECT * FROM BasicDefault; SELECT * FROM UserData;");
    // Marks recorder 0 as modified with a minimal valid entry: one channel with an address.
    auto& edit = db::KDTEditList()[0];
    edit.bModified = true;
    edit.iKDT_Num = 1;
    edit.iKDT_Maxchannel = 1;
    edit.sKDT_IP = "10.0.0.1";
    edit.sKDT_Name = "Gate";
    edit.sSub_CH_IP[0] = "10.0.0.1";
    edit.iSub_Channel[0] = 1;
    // Only the Recorders area is reported and written; the save routine has nothing pending
    // afterwards.
    EXPECT_EQ(p->SaveCheck(), std::vector { setup::shell::SettingsArea::Recorders });
    EXPECT_FALSE(p->saveRoutine().HasUnsavedChanges());
    EXPECT_EQ(shell(db(), "SELECT * FROM BasicDefault; SELECT * FROM UserData;"), defaultsBefore);
    EXPECT_EQ(systemLog().back(), "Anonymous_Freeuser:Modify Setting of NVR");
    EXPECT_TRUE(p->SaveCheck().empty()); // nothing pending any more

    exitThroughTheMenu(*p);
    const auto backup1 = folder() / "Database_Backup1.mdb";
    ASSERT_TRUE(std::filesystem::exists(backup1));
    // After one exit the first back-up holds the saved recorder name, and no second back-up has
    // been rotated in.
    EXPECT_EQ(shell(backup1, "SELECT sKDT_Name FROM KDT;"), "Gate\n");
    EXPECT_FALSE(std::filesystem::exists(folder() / "Database_Backup2.mdb"));
}

TEST_F(SetupStart, ARecorderOnlyMarkedForRewritingIsWrittenWithoutAnAnnouncement)
{
    auto p = program();
    ASSERT_TRUE(p->start());
    const auto logBefore = systemLog();
    auto& edit = db::KDTEditList()[1];
    // `bNeedSave` without `bModified`: the row is written, yet SaveCheck reports no area and the
    // system log gets no new row.
    edit.bNeedSave = true;
    edit.iKDT_Num = 2;
    edit.iKDT_Maxchannel = 1;
    edit.sKDT_IP = "10.0.0.2";
    edit.sSub_CH_IP[0] = "10.0.0.2";
    edit.iSub_Channel[0] = 1;
    EXPECT_TRUE(p->SaveCheck().empty());
    EXPECT_EQ(shell(db(), "SELECT COUNT(*) FROM KDT WHERE iKDT_Num = 2;"), "1\n");
    EXPECT_EQ(systemLog(), logBefore);
}

} // namespace

namespace {

TEST_F(SetupStart, TheSystemPageOkSavesTheDefaultsAndWritesTheAutostartEntry)
{
    ::setenv("XDG_CONFIG_DIRS", (dir.path() / "etc").c_str(), 1);
    // Relies on XDG_CONFIG_DIRS set above, so the autostart entry lands under the test directory.
    auto p = program();
    ASSERT_TRUE(p->start());
    // The page is looked up either as a child of the page widget or as the page widget itself.
    auto* page = p->window()->pageWidget(setup::shell::kSystemPage)->findChild<setup::shell::SystemPage*>();
    if (!page)
        page = qobject_cast<setup::shell::SystemPage*>(p->window()->pageWidget(setup::shell::kSystemPage));
    ASSERT_NE(page, nullptr);
    auto controls = page->controls();
    controls.name = "Gate house";
    controls.startupOption = 1;
    // A snap index of -1 is expected to end up as iSnapCount 1 in the stored row.
    controls.snapIndex = -1;
    page->setControls(controls);
    page->lbSystemApply_Click(0);
    EXPECT_EQ(shell(db(), "SELECT sSystemName, bStartup, iSnapCount FROM BasicDefault;"), "Gate house|1|1\n");
    // The desktop entry is expected in the autostart folder under the config dir set at the start
    // of the test.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "autostart" / "tarvex.desktop"));
    EXPECT_EQ(systemLog().back(), "Anonymous_Freeuser:Modify Setting of System");
    ::unsetenv("XDG_CONFIG_DIRS");
}

} // namespace
