#pragma once
// The user setting dialog: a thin widget over UserSettingState. OK stores into the working
// user list and runs the save routine; Cancel and the close box discard every edit.
#include "setup/users/UserSetting.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace common::login {
class MessageBoxSink;
}

namespace setup::users {

struct UserSettingPorts {
    common::login::MessageBoxSink* messages = nullptr;
    grids::TmpUserList* users = nullptr; // the working list
    std::vector<Module_DB_Access::UserInfo>* loaded = nullptr; // the saved list, grown with it
    const std::array<Module_DB_Access::GroupInfo, Module_DB_Access::kGroupCount>* groups = nullptr; // saved
    std::function<void()> saveCheck;
    // The photo chooser: the chosen path, empty when cancelled.
    std::function<QString(QWidget* owner)> choosePhoto;
};

class Form_UserSetting : public QDialog {
    Q_OBJECT
public:
    // chosen: User_seled, -3 adds a user.
    Form_UserSetting(UserSettingPorts ports, int16_t chosen, QWidget* owner = nullptr);

    void lbUserApply_Click(int index); // 0 OK, 1 Cancel
    void lbUserCheck_Click();
    void Image1_DblClick();
    // A chosen photo file: refused over 10,000,000 bytes, else shown and remembered.
    void SetPhoto(const QString& path);
    Q_INVOKABLE void ChangeLanguage();

    const UserSettingState& state() const { return state_; }
    QLineEdit* box(int index) const { return boxes_[index]; } // the txtUser array
    QComboBox* groupList() const { return group_; }
    QPushButton* okButton() const { return ok_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fill();
    void readInput();
    void focus(UserBox box);
    void inform(int16_t text);

    UserSettingPorts ports_;
    UserSettingState state_;
    bool filling_ = false;
    std::array<QLineEdit*, 8> boxes_ {};
    QComboBox* group_ = nullptr;
    QLabel* photo_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace setup::users
