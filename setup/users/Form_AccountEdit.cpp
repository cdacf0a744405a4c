/*
 * Dialog for the recorder account book: a widget layer over an `AccountEditState`. The line edits
 * write into the state as the operator types. `present()` pushes the state back into the widgets,
 * and `filling_` keeps that push from re-entering the mask handler. Add, OK and Cancel share
 * `lbAccountApply_Click` by index. Grid clicks edit an account from column 1 and delete it from
 * column 2. Each stored change or deletion is written at once through the save port and the grid
 * is redrawn.
 */
#include "setup/users/Form_AccountEdit.h"

#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "common/login/MessageBoxSink.h"
#include "platform/flexgrid/FlexGrid.h"
#include "setup/nvr/Artwork.h"
#include "setup/users/UsersGrids.h"
#include "setup/users/UsersLayout.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace setup::users {

using Module_PublicFunction::GetLangText;
namespace L = Layout::Account;

Form_AccountEdit::Form_AccountEdit(AccountBookPorts ports, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ports_(std::move(ports))
{
    setObjectName(QStringLiteral("Form_AccountEdit"));
    setModal(true);
    setFixedSize(Layout::SizeOf(L::Window));
    grid_ = Layout::Make<platform::flexgrid::FlexGrid>(this, L::Grid);
    // Only button 1 reacts; the row and column come from the grid's last mouse position.
    connect(grid_, &platform::flexgrid::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
        if (button == 1)
            Grid_Account_Click(grid_->MouseRow(), grid_->MouseCol());
    });
    userCaption_ = Layout::Make<QLabel>(this, L::UserCaption);
    passwordCaption_ = Layout::Make<QLabel>(this, L::PasswordCaption);
    user_ = Layout::Make<QLineEdit>(this, L::User);
    password_ = Layout::Make<QLineEdit>(this, L::Password);
    for (QLineEdit* field : { user_, password_ })
        field->setMaxLength(kAccountFieldLength);
    // `textEdited` fires only for the operator's typing, not for `setText`, so `present()` does
    // not write back into the state.
    connect(user_, &QLineEdit::textEdited, this, [this](const QString& t) { state_.user = t.toStdString(); });
    connect(password_, &QLineEdit::textEdited, this,
        [this](const QString& t) { state_.password = t.toStdString(); });
    mask_ = Layout::Make<QCheckBox>(this, L::Mask);
    // `present()` calls `setChecked`, which emits `toggled`; `filling_` keeps that from being
    // taken as the operator's click.
    connect(mask_, &QCheckBox::toggled, this, [this](bool ticked) {
        if (filling_)
            return;
        SetMask(state_, ticked);
        present(state_);
    });
    add_ = Layout::Make<QPushButton>(this, L::Add);
    ok_ = Layout::Make<QPushButton>(this, L::Ok);
    auto* cancel = Layout::Make<QPushButton>(this, L::Cancel);
    // The loop order gives Add index 0, OK 1 and Cancel 2, matching the cases in
    // `lbAccountApply_Click`.
    int index = 0;
    for (QPushButton* b : { add_, ok_, cancel }) {
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, index] { lbAccountApply_Click(index); });
        ++index;
    }
    ChangeLanguage();
    present(state_);
    Grid_Account_Draw();
}

void Form_AccountEdit::ChangeLanguage()
{
    Module_PublicFunction::LoadFormCaptions(*this);
    setWindowTitle(GetLangText(831));
}

void Form_AccountEdit::present(const AccountEditState& s)
{
    filling_ = true;
    for (QWidget* w : std::initializer_list<QWidget*> { userCaption_, passwordCaption_, user_, password_ })
        w->setEnabled(s.typing);
    // The mask box can be changed only while typing a new account; while a stored account is
    // edited it stays locked and masked.
    mask_->setEnabled(s.typing && s.maskEnabled);
    mask_->setChecked(s.masked);
    password_->setEchoMode(s.masked ? QLineEdit::Password : QLineEdit::Normal);
    // Text is replaced only when it differs, so a field the operator is typing in is not reset.
    if (user_->text().toStdString() != s.user)
        user_->setText(QString::fromStdString(s.user));
    if (password_->text().toStdString() != s.password)
        password_->setText(QString::fromStdString(s.password));
    add_->setEnabled(!s.typing);
    ok_->setEnabled(s.typing);
    filling_ = false;
}

void Form_AccountEdit::Grid_Account_Draw()
{
    // With no book port nothing is drawn.
    if (ports_.book)
        grids::FillGrid(*grid_, AccountGrid(*ports_.book, L::Grid.rect.width), &setup::nvr::RecorderArtwork);
}

void Form_AccountEdit::saveAndRedraw()
{
    // A failed write is logged by the writer; the book in memory keeps the change.
    if (ports_.save)
        ports_.save();
    Grid_Account_Draw();
}

void Form_AccountEdit::Grid_Account_Click(int row, int col)
{
    // Row 0 and columns other than 1 and 2 are ignored; row r is the r-th listed account, which
    // may sit at a different book position when empty entries exist.
    if (!ports_.book || row < 1 || (col != 1 && col != 2))
        return;
    const auto rows = ListedAccounts(*ports_.book);
    if (row > static_cast<int>(rows.size()))
        return;
    const int position = rows[row - 1];
    if (col == 1) {
        EditAccount(state_, *ports_.book, position);
        present(state_);
        user_->setFocus();
        return;
    }
    // Deletion needs no OK: the book is changed, saved and redrawn at once.
    DeleteAccount(state_, *ports_.book, position);
    present(state_);
    saveAndRedraw();
}

void Form_AccountEdit::lbAccountApply_Click(int index)
{
    switch (index) {
    case 0:
        AddAccount(state_);
        present(state_);
        user_->setFocus();
        return;
    case 1: {
        if (!ports_.book)
            return;
        const AccountOk result = OkAccount(state_, *ports_.book);
        // Any refusal shows its text and leaves the state in typing, so the operator can correct
        // the fields.
        if (const auto text = AccountOkText(result)) {
            const bool duplicate = result == AccountOk::Duplicate;
            if (ports_.messages)
                ports_.messages->Show(this, GetLangText(*text),
                    duplicate ? GetLangText(570) : QStringLiteral("Notice"),
                    common::login::InfoBoxStyleFor(Module_PublicFunction::CurrentLanguage()));
            if (duplicate)
                user_->setFocus();
            return;
        }
        // On success the state is already back to viewing, so the widgets are refreshed before the
        // book is saved and redrawn.
        present(state_);
        saveAndRedraw();
        return;
    }
    case 2:
        // Cancel only closes; changes already stored were written when they were made.
        reject();
        return;
    default:
        return;
    }
}

} // namespace setup::users
