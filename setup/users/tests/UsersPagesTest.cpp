// The Users page's dialogs on a database: what OK stores, read back by the sqlcipher shell
// and by the viewer's own readers (its login check and its channel-right check).
#include "setup/users/Form_AccountEdit.h"
#include "setup/users/Form_GroupPrivilege.h"
#include "setup/users/Form_UserPass.h"
#include "setup/users/Form_UserSetting.h"
#include "setup/users/UsersPage.h"

#include "common/app/AppGlobals.h"
#include "common/db/CheckPrivilege.h"
#include "common/db/tests/DbFixture.h"
#include "common/lang/LangText.h"
#include "common/login/LoginCheck.h"
#include "common/login/MessageBoxSink.h"
#include "platform/flexgrid/FlexGrid.h"
#include "setup/configdb/SaveSteps.h"
#include "setup/configdb/WorkingCopies.h"
#include "tests/support/QtApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <sstream>

namespace setup::users {
namespace {

namespace db = Module_DB_Access;

// Records each message text in shown and returns answer, which starts as Yes; a case declines a
// question by changing it.
class Messages : public common::login::MessageBoxSink {
public:
    int32_t Show(QWidget*, const QString& text, const QString&, int32_t) override
    {
        shown.push_back(text);
        return answer;
    }
    std::vector<QString> shown;
    int32_t answer = common::login::kAnswerYes;
};

// Returns "1:" followed by 64 entries of 15 joined by commas: "1:15,15,…,15".
std::string allRights()
{
    std::string text = "1:";
    for (int i = 0; i < 64; ++i)
        text += i ? ",15" : "15";
    return text;
}

class UsersDb : public dbtest::DbFixture {
protected:
    // Creates the Qt application before the database. It reads users and privileges, makes
    // recorder 0 a four-channel recorder, and gives every group allRights with Live_all set before
    // InitialSetValue runs. saveCheck calls the routine that AddSaveSteps filled, so OK in a
    // dialog reaches the database.
    void SetUp() override
    {
        dv::test::qtApp();
        dbtest::DbFixture::SetUp();
        db::GetUser();
        db::GetGroupPrivilege();
        db::GetNVRPrivilege();
        auto& r = db::KDTList()[0];
        r.sKDT_IP = "127.0.0.1";
        r.iKDT_Num = 1;
        r.sKDT_Name = "Yard";
        r.iKDT_Maxchannel = 4;
        for (int c = 0; c < 4; ++c)
            r.sSub_CH_IP[c] = "10.0.0." + std::to_string(c + 1);
        for (auto& g : db::GroupList()) {
            g.CHPrivilege[0] = allRights();
            g.Live_all = 1;
        }
        db::InitialSetValue();
        setup::configdb::AddSaveSteps(routine, {});
        ports.messages = &messages;
        ports.saveCheck = [this] { routine.SaveCheck(); };
    }

    // Leaves the photo chooser empty, so no file dialog opens.
    UserSettingPorts userPorts()
    {
        return { .messages = &messages,
            .users = &db::UserEditList(),
            .loaded = &db::UserList(),
            .groups = &db::GroupList(),
            .saveCheck = ports.saveCheck,
            .choosePhoto = {} };
    }
    // Returns the first user in the edit list with that name, or -1 when there is none.
    int16_t indexOf(const std::string& name) const
    {
        const auto& users = db::UserEditList();
        for (size_t i = 0; i < users.size(); ++i)
            if (users[i].sUser == name)
                return static_cast<int16_t>(i);
        return -1;
    }
    // Adds or modifies through the dialog; empty password texts leave the boxes empty.
    void userDialog(int16_t chosen, const std::string& name, const std::string& password, int group = -1,
        const std::string& company = {})
    {
        // Boxes 0, 1, 7 and 2 are name, password, confirm and company. The name is typed only for
        // a new user, because modify locks it. Both password boxes get the same text, so an empty
        // password leaves both empty and keeps the stored hash. lbUserApply_Click(0) presses OK.
        Form_UserSetting form(userPorts(), chosen);
        if (chosen < 0)
            form.box(0)->setText(QString::fromStdString(name));
        form.box(1)->setText(QString::fromStdString(password));
        form.box(7)->setText(QString::fromStdString(password));
        if (!company.empty())
            form.box(2)->setText(QString::fromStdString(company));
        if (group >= 0)
            form.groupList()->setCurrentIndex(group);
        form.lbUserApply_Click(0);
    }
    // Reads every file under the program's log folder, recursively, looking for the text; returns
    // false when the folder is missing.
    bool logsHold(const std::string& text) const
    {
        const auto logs = common::app::AppFolder() / "log";
        if (!std::filesystem::exists(logs))
            return false;
        for (const auto& f : std::filesystem::recursive_directory_iterator(logs)) {
            std::ifstream in(f.path());
            std::stringstream all;
            all << in.rdbuf();
            if (all.str().find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    common::login::LoginOutcome viewerLogin(const std::string& name, const std::string& password)
    {
        // Reloading here makes the check see what was written to the database rather than the edit
        // list.
        db::GetUser(); // as the viewer reads the table
        return common::login::CheckCredentials(db::UserList(), name, password,
            [](std::size_t i, std::string_view p) { return db::CheckUserPassword(i, p); })
            .outcome;
    }

    setup::shell::SaveRoutine routine;
    Messages messages;
    UsersPorts ports;
};

TEST_F(UsersDb, RefusingOneLiveRightStoresTheTextAndClearsLiveAll)
{
    Form_GroupPrivilege dialog({ .working = &db::GroupEditList(),
        .saved = &db::GroupList(),
        .recorders = &db::KDTList(),
        .saveCheck = ports.saveCheck });
    // Group index 1 is stored as GroupID 2. While "All" is ticked, OK stays off and a recorder
    // click keeps page 0.
    dialog.SetGroup(1);
    dialog.LoadFrame(0);
    EXPECT_FALSE(dialog.ok(0)->isEnabled());
    dialog.Grid_NVRList_Click(1, 2);
    EXPECT_EQ(dialog.page(), 0); // "All" locks the recorder list
    // Unticking All turns OK on, and the same recorder click then opens page 1.
    dialog.Chk_GroupPrivilege_Click(BoxLiveAll, false);
    EXPECT_TRUE(dialog.ok(0)->isEnabled());
    dialog.Grid_NVRList_Click(1, 2);
    ASSERT_EQ(dialog.page(), 1);
    EXPECT_TRUE(dialog.channelAllBox()->isChecked());
    EXPECT_FALSE(dialog.ok(1)->isEnabled());
    // One click on row 1, column 4 clears channel "All" and makes the second stored value 0;
    // lbNVRPrivilege_Click(0) stores the change and returns to page 0.
    dialog.Grid_ChannelPrivilege_Click(1, 4); // the live mark of channel 2
    EXPECT_FALSE(dialog.channelAllBox()->isChecked());
    dialog.lbNVRPrivilege_Click(0);
    EXPECT_EQ(dialog.page(), 0);
    EXPECT_EQ(shell(db(),
                  "SELECT CHPrivilege FROM NVRPrivilege WHERE GroupID = 2 AND NVRID = 1;"
                  "SELECT Live_all FROM GroupPrivilege WHERE GroupID = 2;"),
        "0:15,0,15,15\n0\n");

    db::GetGroupPrivilege();
    db::GetNVRPrivilege();
    using Module_PublicFunction::CheckPrivilege;
    using Module_PublicFunction::RightLive;
    // After the reload, group 1 allows channel 0 but not channel 1, while the untouched group 2
    // still allows channel 1.
    EXPECT_TRUE(CheckPrivilege(1, 0, 0, RightLive));
    EXPECT_FALSE(CheckPrivilege(1, 0, 1, RightLive));
    EXPECT_TRUE(CheckPrivilege(2, 0, 1, RightLive));
}

TEST_F(UsersDb, TheFirstGroupIsShownLocked)
{
    Form_GroupPrivilege dialog({ .working = &db::GroupEditList(),
        .saved = &db::GroupList(),
        .recorders = &db::KDTList(),
        .saveCheck = ports.saveCheck });
    // In group 0 every right box is disabled, and unticking All leaves OK off.
    dialog.SetGroup(0);
    for (int box = 0; box < kRightBoxes; ++box)
        EXPECT_FALSE(dialog.rightBox(box)->isEnabled());
    dialog.Chk_GroupPrivilege_Click(BoxLiveAll, false);
    EXPECT_FALSE(dialog.ok(0)->isEnabled());
}

TEST_F(UsersDb, AnAddedUserIsStoredAsAHashThatTheViewerAccepts)
{
    // Group 3 is asked for, but with no administrator yet the new user is put into group 0.
    userDialog(grids::kNewUser, "ann", "Secret-Word-42", 3, "Acme");
    const int16_t ann = indexOf("ann");
    ASSERT_GE(ann, 0);
    EXPECT_EQ(db::UserEditList()[ann].iGroup, 0); // nobody administers yet
    const auto row = shell(db(), "SELECT sUser, bEnable, iGroup, sPSWD FROM UserData;");
    // The password column starts with the argon2id prefix, and the plain text appears neither in a
    // full dump nor in any log.
    EXPECT_TRUE(row.starts_with("ann|1|0|$argon2id$")) << row;
    EXPECT_EQ(shell(db(), ".dump").find("Secret-Word-42"), std::string::npos);
    EXPECT_FALSE(logsHold("Secret-Word-42"));
    EXPECT_EQ(viewerLogin("ann", "Secret-Word-42"), common::login::LoginOutcome::Accepted);
    EXPECT_EQ(viewerLogin("ann", "secret-word-42"), common::login::LoginOutcome::WrongPassword);

    const auto hash = shell(db(), "SELECT sPSWD FROM UserData;");
    Form_UserSetting modify(userPorts(), ann);
    // In modify mode the password box opens empty and the name box is locked; changing only the
    // company keeps the hash.
    EXPECT_TRUE(modify.box(1)->text().isEmpty()); // never shown
    EXPECT_FALSE(modify.box(0)->isEnabled());
    modify.box(2)->setText("Other");
    modify.lbUserApply_Click(0);
    // The shell output ends in a newline, which substr drops before "|Other\n" is added.
    EXPECT_EQ(
        shell(db(), "SELECT sPSWD, sCorp FROM UserData;"), hash.substr(0, hash.size() - 1) + "|Other\n");

    // A new password replaces the old one, which is refused afterwards.
    userDialog(ann, "ann", "Next-Word-7");
    EXPECT_EQ(viewerLogin("ann", "Secret-Word-42"), common::login::LoginOutcome::WrongPassword);
    EXPECT_EQ(viewerLogin("ann", "Next-Word-7"), common::login::LoginOutcome::Accepted);
    EXPECT_FALSE(logsHold("Next-Word-7"));
}

TEST_F(UsersDb, RefusedInputKeepsTheDialogAndStoresNothing)
{
    userDialog(grids::kNewUser, "ann", "pw");
    messages.shown.clear();
    Form_UserSetting form(userPorts(), grids::kNewUser);
    form.box(0)->setText("Empty");
    form.box(1)->setText("pw");
    form.box(7)->setText("pw");
    // Two OK presses are refused: "Empty" gets text 653, then an empty name gets 606 and empties
    // the password boxes; the table still holds only ann.
    form.lbUserApply_Click(0);
    form.box(0)->setText("");
    form.lbUserApply_Click(0);
    EXPECT_TRUE(form.box(1)->text().isEmpty()); // an empty name also empties the passwords
    EXPECT_EQ(messages.shown,
        (std::vector<QString> {
            Module_PublicFunction::GetLangText(653), Module_PublicFunction::GetLangText(606) }));
    EXPECT_EQ(shell(db(), "SELECT COUNT(*) FROM UserData;"), "1\n");
}

TEST_F(UsersDb, TheLastAdministratorStaysUntilHeIsTheLastUser)
{
    // root, the first user, lands in group 0; op asks for group 2 and keeps it, which leaves one
    // administrator.
    userDialog(grids::kNewUser, "root", "pw-root");
    userDialog(grids::kNewUser, "op", "pw-op", 2);
    const int16_t root = indexOf("root"), op = indexOf("op");
    EXPECT_EQ(db::UserEditList()[op].iGroup, 2);
    UsersPage page(ports, nullptr);
    EXPECT_EQ(page.adminCount(), 1);

    Form_UserSetting modify(userPorts(), root);
    EXPECT_FALSE(modify.groupList()->isEnabled());

    const auto before = shell(db(), "SELECT sUser, iGroup FROM UserData ORDER BY sUser;");
    // Deleting the only administrator while another user exists is refused with 502 and changes no
    // row.
    page.DeleteUser(root);
    EXPECT_EQ(messages.shown, std::vector<QString> { Module_PublicFunction::GetLangText(502) });
    EXPECT_EQ(shell(db(), "SELECT sUser, iGroup FROM UserData ORDER BY sUser;"), before);

    // Declining keeps op. Accepting removes op, after which root, now the last user, can be
    // deleted after question 501.
    messages.answer = common::login::kAnswerNo;
    page.DeleteUser(op);
    EXPECT_EQ(shell(db(), "SELECT COUNT(*) FROM UserData;"), "2\n");
    messages.answer = common::login::kAnswerYes;
    page.DeleteUser(op);
    page.DeleteUser(root);
    EXPECT_EQ(messages.shown.back(), Module_PublicFunction::GetLangText(501));
    EXPECT_EQ(shell(db(), "SELECT COUNT(*) FROM UserData;"), "0\n");
    // One row is left: the header only.
    EXPECT_EQ(page.userGrid()->Rows(), 1);
    db::GetUser(); // the viewer starts without a login on an empty user table
    EXPECT_TRUE(db::UserList().empty() || db::UserList().front().sUser.empty());
}

TEST_F(UsersDb, TheAccountBookDialogSavesEveryChangeAndNeverShowsAPassword)
{
    // The book starts with one default entry, and the fields stay disabled until Add (button 0).
    std::vector<db::NVRAccountInfo> book(1);
    int saves = 0;
    Form_AccountEdit dialog({ .messages = &messages, .book = &book, .save = [&] {
                                 ++saves;
                                 return true;
                             } });
    EXPECT_FALSE(dialog.userField()->isEnabled());
    dialog.lbAccountApply_Click(0);
    EXPECT_TRUE(dialog.userField()->isEnabled());
    EXPECT_EQ(dialog.passwordField()->echoMode(), QLineEdit::Password);
    QTest::keyClicks(dialog.userField(), "admin");
    QTest::keyClicks(dialog.passwordField(), "dev-secret");
    // Button 1 is OK. The first OK saves once; a second "admin" is refused with 620 and not saved.
    dialog.lbAccountApply_Click(1);
    EXPECT_EQ(saves, 1);
    dialog.lbAccountApply_Click(0);
    QTest::keyClicks(dialog.userField(), "admin");
    QTest::keyClicks(dialog.passwordField(), "dev-secret");
    dialog.lbAccountApply_Click(1);
    EXPECT_EQ(messages.shown, std::vector<QString> { Module_PublicFunction::GetLangText(620) });
    EXPECT_EQ(saves, 1);
    // The grid holds the header plus one account, and no cell shows the typed password.
    ASSERT_EQ(dialog.grid()->Rows(), 2);
    for (int c = 0; c < dialog.grid()->Cols(); ++c)
        EXPECT_NE(dialog.grid()->TextMatrix(1, c), QStringLiteral("dev-secret"));
    // Column 1 edits: the mask box is disabled and the password stays masked. Column 2 removes,
    // saves a second time and leaves the book as one default entry.
    dialog.Grid_Account_Click(1, 1);
    EXPECT_FALSE(dialog.maskBox()->isEnabled());
    EXPECT_EQ(dialog.passwordField()->echoMode(), QLineEdit::Password);
    dialog.Grid_Account_Click(1, 2);
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(book, std::vector<db::NVRAccountInfo>(1));
    EXPECT_EQ(dialog.grid()->Rows(), 1);
}

TEST(UserPassPrompt, EnterConfirmsOnlyFromThePasswordBoxAndClosingLeavesTheLogin)
{
    dv::test::qtApp();
    DecoderLogin login { "before", "old", false };
    {
        Form_UserPass prompt(login);
        prompt.show();
        QTest::keyClicks(prompt.userBox(), "admin");
        // Return in the user box neither confirms nor closes; closing the prompt leaves the login
        // as it was.
        QTest::keyClick(prompt.userBox(), Qt::Key_Return);
        EXPECT_TRUE(prompt.isVisible());
        EXPECT_FALSE(login.bUserPassOK);
        prompt.close();
        EXPECT_FALSE(login.bUserPassOK);
        EXPECT_EQ(login.sKDVLoginUser, "before");
    }
    Form_UserPass again(login);
    // A new prompt opens with empty boxes, although the login holds "before" and "old".
    EXPECT_TRUE(again.userBox()->text().isEmpty());
    EXPECT_TRUE(again.passwordBox()->text().isEmpty());
    again.show();
    QTest::keyClicks(again.userBox(), "admin");
    QTest::keyClicks(again.passwordBox(), " pw ");
    // Enter in the password box confirms, and the password keeps its spaces.
    QTest::keyClick(again.passwordBox(), Qt::Key_Enter);
    EXPECT_TRUE(login.bUserPassOK);
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(login.sKDVLoginUser, "admin");
    EXPECT_EQ(login.sKDVLoginPSWD, " pw ");

    DecoderLogin empty;
    Form_UserPass blank(empty);
    // OK with both boxes empty still sets bUserPassOK, with an empty user.
    blank.lbOK_Click();
    EXPECT_TRUE(empty.bUserPassOK);
    EXPECT_TRUE(empty.sKDVLoginUser.empty());
}

} // namespace
} // namespace setup::users
