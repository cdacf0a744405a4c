/*
 * Builds the Users page from the layout table and opens its dialogs. A left click in the group
 * grid's modify column opens Form_GroupPrivilege; a click in the user grid's modify or delete
 * column opens Form_UserSetting or deletes that user; Add opens the setting dialog for a new user.
 * The dialogs work on the edit lists in db, and after each one the grids are refilled from those
 * lists. Writes go through ports_.saveCheck.
 */
#include "setup/users/UsersPage.h"

#include "common/app/AppGlobals.h"
#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "common/login/MessageBoxSink.h"
#include "platform/flexgrid/FlexGrid.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/grids/FileChooser.h"
#include "setup/grids/Overviews.h"
#include "setup/nvr/Artwork.h"
#include "setup/users/Form_GroupPrivilege.h"
#include "setup/users/Form_UserSetting.h"
#include "setup/users/UserPageState.h"
#include "setup/users/UsersLayout.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace setup::users {

namespace db = Module_DB_Access;
using Module_PublicFunction::GetLangText;
using platform::flexgrid::FlexGrid;
namespace L = Layout::UsersPage;

namespace {

// Grid column numbers of the modify and delete marks; a click elsewhere in a row does nothing.
constexpr int kGroupModifyColumn = 5;
constexpr int kUserModifyColumn = 3, kUserDeleteColumn = 4;

} // namespace

QString ChoosePhotoFile(QWidget* owner)
{
    QString chosen;
    grids::Form_OpenFile chooser(owner);
    chooser.setWindowTitle(GetLangText(643));
    // The chooser opens in the Images folder under the program folder and offers four picture
    // types; chosen starts empty and is returned after exec.
    chooser.GetFileSelect(&chosen, QString::fromStdString((common::app::AppFolder() / "Images").string()),
        QStringLiteral("*.bmp;*.jpg;*.gif;*.png"));
    chooser.exec();
    return chosen;
}

UsersPage::UsersPage(UsersPorts& ports, QWidget* parent)
    : QFrame(parent)
    , ports_(ports)
{
    setObjectName(QStringLiteral("Frame_Setting3"));
    Layout::Make<QLabel>(this, L::GroupTitle);
    groups_ = Layout::Make<FlexGrid>(this, L::Groups);
    connect(groups_, &FlexGrid::MouseDown, this, [this](int button, int, int, int) {
        const int row = groups_->MouseRow();
        // Row 0 is the header, so grid row r is group r - 1; rows at or past Rows() and other
        // columns are ignored.
        if (button == 1 && row >= 1 && row < groups_->Rows() && groups_->MouseCol() == kGroupModifyColumn)
            ModifyGroup(static_cast<int16_t>(row - 1));
    });
    Layout::Make<QLabel>(this, L::UserTitle);
    auto* add = Layout::Make<QPushButton>(this, L::Add);
    add->setCursor(Qt::PointingHandCursor);
    connect(add, &QPushButton::clicked, this, &UsersPage::lbUserAdd_Click);
    users_ = Layout::Make<FlexGrid>(this, L::Users);
    connect(users_, &FlexGrid::MouseDown, this, [this](int button, int, int, int) {
        if (button == 1)
            Grid_UsersList_Click(users_->MouseRow(), users_->MouseCol());
    });
    // Runs after every Make, so each tagged control exists when the captions are loaded.
    Module_PublicFunction::LoadFormCaptions(*this);
    Group_Table_Set();
    // Nothing in this class assigns adminCount_ after its initialiser; it is handed to
    // UserOverview here, and adminCount() reads 0 until this call.
    User_Table_Set();
}

void UsersPage::Group_Table_Set()
{
    grids::FillGrid(
        *groups_, grids::GroupOverview(db::GroupList(), L::Groups.rect.width), &setup::nvr::RecorderArtwork);
}

void UsersPage::User_Table_Set()
{
    grids::FillGrid(*users_,
        grids::UserOverview(db::UserEditList(), db::GroupList(), L::Users.rect.width, adminCount_),
        &setup::nvr::RecorderArtwork);
}

void UsersPage::ModifyGroup(int16_t group)
{
    Form_GroupPrivilege dialog({ .working = &db::GroupEditList(),
                                   .saved = &db::GroupList(),
                                   .recorders = &db::KDTList(),
                                   .saveCheck = ports_.saveCheck },
        window());
    dialog.SetGroup(group);
    dialog.LoadFrame(0);
    dialog.exec();
    Group_Table_Set();
    // The user overview is also built from GroupList, so it is refilled after group changes too.
    User_Table_Set();
}

void UsersPage::lbUserAdd_Click()
{
    chosen_ = grids::kNewUser;
    ModifyUser(grids::kNewUser);
}

void UsersPage::Grid_UsersList_Click(int row, int col)
{
    if (row < 1 || row >= users_->Rows())
        return;
    // The user's index comes from the text in column 0 of the row, not from the row number.
    chosen_ = static_cast<int16_t>(users_->TextMatrix(row, 0).toInt());
    if (col == kUserModifyColumn)
        ModifyUser(chosen_);
    else if (col == kUserDeleteColumn)
        DeleteUser(chosen_);
}

void UsersPage::ModifyUser(int16_t index)
{
    // An empty choosePhoto port falls back to ChoosePhotoFile.
    Form_UserSetting dialog({ .messages = ports_.messages,
                                .users = &db::UserEditList(),
                                .loaded = &db::UserList(),
                                .groups = &db::GroupList(),
                                .saveCheck = ports_.saveCheck,
                                .choosePhoto = ports_.choosePhoto ? ports_.choosePhoto : ChoosePhotoFile },
        index, window());
    dialog.exec();
    User_Table_Set();
}

void UsersPage::DeleteUser(int16_t index)
{
    const auto style = [](bool question) {
        const int16_t language = Module_PublicFunction::CurrentLanguage();
        return question ? common::login::QuestionBoxStyleFor(language)
                        : common::login::InfoBoxStyleFor(language);
    };
    // Both ways out restore the cursor: the early return on a declined question and the end of the
    // method.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A refusal shows text 502 and still runs saveCheck and the refill below.
    if (DeleteDecision(db::UserEditList(), index) == DeleteStep::Refuse) {
        if (ports_.messages)
            ports_.messages->Show(this, GetLangText(502), GetLangText(570), style(false));
    } else {
        // Without a message sink the answer is kAnswerNo, so nothing is deleted.
        const int32_t answer = ports_.messages
            ? ports_.messages->Show(this, GetLangText(501), GetLangText(570), style(true))
            : common::login::kAnswerNo;
        if (answer != common::login::kAnswerYes) {
            QApplication::restoreOverrideCursor();
            return;
        }
        grids::SetUser_Delete(db::UserEditList(), index);
    }
    ports_.saveCheck();
    User_Table_Set();
    QApplication::restoreOverrideCursor();
}

} // namespace setup::users
