#pragma once
// The group rights dialog: page 0 (the group's five rights and its recorder list) and page 1
// (the group's rights on one recorder's channels), thin widgets over GroupRightsState and
// ChannelPrivilegeState. Every OK stores into the working group and runs the save routine.
#include "setup/users/ChannelPrivilege.h"
#include "setup/users/GroupRights.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace platform::flexgrid {
class FlexGrid;
}

namespace setup::users {

using GroupArray = std::array<Module_DB_Access::GroupInfo, Module_DB_Access::kGroupCount>;

struct GroupPrivilegePorts {
    GroupArray* working = nullptr;
    const GroupArray* saved = nullptr;
    const Module_DB_Access::KDTArray* recorders = nullptr; // the saved server table
    std::function<void()> saveCheck;
};

class Form_GroupPrivilege : public QDialog {
    Q_OBJECT
public:
    Form_GroupPrivilege(GroupPrivilegePorts ports, QWidget* owner = nullptr);

    void SetGroup(int16_t group);
    void LoadFrame(int page);
    void Grid_NVRList_Draw();
    void Grid_ChannelPrivilege_Draw();
    // The operator's clicks.
    void Chk_GroupPrivilege_Click(int box, bool ticked);
    void Grid_NVRList_Click(int row, int col);
    void Grid_ChannelPrivilege_Click(int row, int col);
    void Chk_NVRPrivilege_Click(bool ticked);
    void lbGroupPrivilege_Click(int index); // 0 OK, 1 Cancel
    void lbNVRPrivilege_Click(int index);
    Q_INVOKABLE void ChangeLanguage();

    int page() const;
    const GroupRightsState& rights() const { return rights_; }
    const ChannelPrivilegeState& channels() const { return channels_; }
    QPushButton* ok(int page) const { return page == 0 ? ok0_ : ok1_; }
    QCheckBox* rightBox(int box) const { return boxes_[box]; }
    QCheckBox* channelAllBox() const { return channelAll_; }
    platform::flexgrid::FlexGrid* recorderGrid() const { return recorders_; }
    platform::flexgrid::FlexGrid* channelGrid() const { return channelGrid_; }

private:
    void SetNVR(int16_t slot);
    void showRights();
    void showChannelMarks();

    GroupPrivilegePorts ports_;
    GroupRightsState rights_;
    ChannelPrivilegeState channels_;
    QStackedWidget* pages_ = nullptr;
    QLabel* groupName_ = nullptr;
    std::array<QCheckBox*, kRightBoxes> boxes_ {};
    platform::flexgrid::FlexGrid* recorders_ = nullptr;
    QPushButton* ok0_ = nullptr;
    QLabel* recorderId_ = nullptr;
    QLabel* recorderName_ = nullptr;
    QCheckBox* channelAll_ = nullptr;
    platform::flexgrid::FlexGrid* channelGrid_ = nullptr;
    QPushButton* ok1_ = nullptr;
};

} // namespace setup::users
