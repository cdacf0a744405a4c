#pragma once
// The Users page (menu row 3): the group overview, whose modify marks open the group rights
// dialog, and the user overview with Add, modify and delete.
#include <QFrame>
#include <QString>

#include <functional>

namespace common::login {
class MessageBoxSink;
}
namespace platform::flexgrid {
class FlexGrid;
}

namespace setup::users {

struct UsersPorts {
    common::login::MessageBoxSink* messages = nullptr;
    std::function<void()> saveCheck = [] {};
    std::function<QString(QWidget* owner)> choosePhoto; // none: the program's file chooser
};

class UsersPage : public QFrame {
    Q_OBJECT
public:
    UsersPage(UsersPorts& ports, QWidget* parent);

    void Group_Table_Set();
    void User_Table_Set();
    void ModifyGroup(int16_t group);
    void lbUserAdd_Click();
    // A left click on a user row: column 3 modifies, column 4 deletes the row's user.
    void Grid_UsersList_Click(int row, int col);
    void ModifyUser(int16_t index);
    void DeleteUser(int16_t index);

    int32_t adminCount() const { return adminCount_; }
    platform::flexgrid::FlexGrid* userGrid() const { return users_; }
    platform::flexgrid::FlexGrid* groupGrid() const { return groups_; }

private:
    UsersPorts& ports_;
    platform::flexgrid::FlexGrid* groups_ = nullptr;
    platform::flexgrid::FlexGrid* users_ = nullptr;
    int16_t chosen_ = -3; // User_seled
    int32_t adminCount_ = 0;
};

// The program's photo chooser: the set-up program's file chooser on the Images folder.
QString ChoosePhotoFile(QWidget* owner);

} // namespace setup::users
