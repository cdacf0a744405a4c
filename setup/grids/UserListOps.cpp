#include "setup/grids/UserListOps.h"

#include <algorithm>

namespace setup::grids {

int16_t SetUser_TotalNum(const TmpUserList& users)
{
    return static_cast<int16_t>(
        std::count_if(users.begin(), users.end(), [](const EditedUser& u) { return !u.user.sUser.empty(); }));
}

bool SetUser_CheckName(const TmpUserList& users, const UserEditState& state, std::string_view name)
{
    if (state.modifying) {
        if (state.editIndex < 0)
            return true;
        if (state.editIndex < static_cast<int>(users.size()) && users[state.editIndex].user.sUser == name)
            return true;
    }
    return std::none_of(
        users.begin(), users.end(), [name](const EditedUser& u) { return u.user.sUser == name; });
}

void SetUser_Delete(TmpUserList& users, int index)
{
    if (index < 0 || index >= static_cast<int>(users.size()))
        return;
    auto& u = users[index];
    const bool enabled = u.user.bEnable;
    u.user = {};
    u.user.bEnable = enabled;
    u.bModified = true;
}

void SetUser_Modify(TmpUserList& users, std::vector<Module_DB_Access::UserInfo>& loaded, UserEditState& state,
    const UserFields& f)
{
    if (state.editIndex == kNewUser) {
        if (users.size() == 1 && users[0].user.sUser.empty()) {
            state.editIndex = 0;
        } else {
            users.emplace_back();
            loaded.resize(std::max(loaded.size(), users.size()));
            state.editIndex = static_cast<int16_t>(users.size() - 1);
        }
    }
    if (state.editIndex >= 0 && state.editIndex < static_cast<int>(users.size())) {
        auto& u = users[state.editIndex];
        u.user.sUser = f.sUser;
        u.user.sPSWD = f.sPSWD;
        u.user.sCorp = f.sCorp;
        u.user.sPhone = f.sPhone;
        u.user.sMainEmail = f.sMainEmail;
        u.user.sSubEmail = f.sSubEmail;
        u.user.sMobile = f.sMobile;
        u.user.iGroup = f.iGroup;
        u.user.sPhoto = f.sPhoto;
        u.bModified = true;
    }
    state.editIndex = kNewUser;
}

bool MyGroup_GetList(
    std::vector<std::string>& names, const std::array<Module_DB_Access::GroupInfo, 7>& groups)
{
    if (names.size() != groups.size())
        return false;
    for (size_t g = 0; g < groups.size(); ++g)
        names[g] = groups[g].Name;
    return true;
}

} // namespace setup::grids
