/*
 * Counts, checks, blanks and writes records of the working user list, and copies the group names
 * out. A record whose sUser is empty is a free slot: deletion blanks it in place and keeps
 * bEnable, so the indices shared with the loaded list stay aligned. SetUser_Modify takes its
 * target from UserEditState.editIndex, where kNewUser means an add, and always sets it back to
 * kNewUser, so each dialog pass must set it again.
 */
#include "setup/grids/UserListOps.h"

#include <algorithm>

namespace setup::grids {

int16_t SetUser_TotalNum(const TmpUserList& users)
{
    return static_cast<int16_t>(std::count_if(
        users.begin(), users.end(), [](const Module_DB_Access::UserInfo& u) { return !u.sUser.empty(); }));
}

bool SetUser_CheckName(const TmpUserList& users, const UserEditState& state, std::string_view name)
{
    // While modifying, a negative index or the record's own unchanged name passes before the
    // duplicate search runs.
    if (state.modifying) {
        if (state.editIndex < 0)
            return true;
        if (state.editIndex < static_cast<int>(users.size()) && users[state.editIndex].sUser == name)
            return true;
    }
    // The match is exact and case-sensitive, so with "Bob" listed, "bob" passes.
    return std::none_of(
        users.begin(), users.end(), [name](const Module_DB_Access::UserInfo& u) { return u.sUser == name; });
}

void SetUser_Delete(TmpUserList& users, int index)
{
    if (index < 0 || index >= static_cast<int>(users.size()))
        return;
    auto& u = users[index];
    const bool enabled = u.bEnable;
    u = {};
    u.bEnable = enabled;
    u.bModified = true;
}

int16_t SetUser_Modify(TmpUserList& users, std::vector<Module_DB_Access::UserInfo>& loaded,
    UserEditState& state, const UserFields& f)
{
    bool added = false;
    if (state.editIndex == kNewUser) {
        added = true;
        // Only a list of exactly one blank record is reused. A blank left by a delete elsewhere is
        // not reused, so a new user then appends.
        if (users.size() == 1 && users[0].sUser.empty()) {
            state.editIndex = 0;
        } else {
            users.emplace_back();
            loaded.resize(std::max(loaded.size(), users.size()));
            state.editIndex = static_cast<int16_t>(users.size() - 1);
        }
    }
    int16_t written = -1;
    if (state.editIndex >= 0 && state.editIndex < static_cast<int>(users.size())) {
        auto& u = users[state.editIndex];
        u.sUser = f.sUser;
        if (!f.sPSWD.empty())
            u.sPSWD = f.sPSWD;
        u.sCorp = f.sCorp;
        u.sPhone = f.sPhone;
        u.sMainEmail = f.sMainEmail;
        u.sSubEmail = f.sSubEmail;
        u.sMobile = f.sMobile;
        u.iGroup = f.iGroup;
        u.sPhoto = f.sPhoto;
        // The login refuses disabled accounts: a new user must be able to log in.
        if (added)
            u.bEnable = true;
        u.bModified = true;
        written = state.editIndex;
    }
    state.editIndex = kNewUser;
    return written;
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
