#pragma once
// The recorder account book dialog: a thin widget over AccountEditState. Every stored
// change is written at once through the save port.
#include "setup/users/AccountBookEdit.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace common::login {
class MessageBoxSink;
}
namespace platform::flexgrid {
class FlexGrid;
}

namespace setup::users {

struct AccountBookPorts {
    common::login::MessageBoxSink* messages = nullptr;
    std::vector<Module_DB_Access::NVRAccountInfo>* book = nullptr; // the program's book
    std::function<bool()> save; // writes the book to its table
};

class Form_AccountEdit : public QDialog {
    Q_OBJECT
public:
    Form_AccountEdit(AccountBookPorts ports, QWidget* owner = nullptr);

    void lbAccountApply_Click(int index); // 0 Add, 1 OK, 2 Cancel
    // A left click on the grid: column 1 edits, column 2 deletes the row's account.
    void Grid_Account_Click(int row, int col);
    void Grid_Account_Draw();
    Q_INVOKABLE void ChangeLanguage();

    const AccountEditState& state() const { return state_; }
    QLineEdit* userField() const { return user_; }
    QLineEdit* passwordField() const { return password_; }
    QCheckBox* maskBox() const { return mask_; }
    platform::flexgrid::FlexGrid* grid() const { return grid_; }

private:
    void present(const AccountEditState& s);
    void saveAndRedraw();

    AccountBookPorts ports_;
    AccountEditState state_;
    bool filling_ = false;
    platform::flexgrid::FlexGrid* grid_ = nullptr;
    QLabel* userCaption_ = nullptr;
    QLabel* passwordCaption_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* mask_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace setup::users
