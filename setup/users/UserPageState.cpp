/*
 * Counts the listed users and the administrators in the working user list and decides what a
 * delete click leads to. Every count goes through IsListed, so a user with an empty or "Empty"
 * name is never counted as an administrator.
 */
#include "setup/users/UserPageState.h"

#include <algorithm>

namespace setup::users {

bool IsListed(const Module_DB_Access::UserInfo& user)
{
    return !user.sUser.empty() && user.sUser != "Empty";
}

int ListedUsers(const grids::TmpUserList& users)
{
    return static_cast<int>(std::ranges::count_if(users, IsListed));
}

int32_t AdminCount(const grids::TmpUserList& users)
{
    return static_cast<int32_t>(std::ranges::count_if(
        users, [](const Module_DB_Access::UserInfo& u) { return IsListed(u) && u.iGroup == 0; }));
}

bool OnlyAdminSelected(const grids::TmpUserList& users, int index)
{
    if (index < 0 || index >= static_cast<int>(users.size()))
        return false;
    return AdminCount(users) == 1 && IsListed(users[index]) && users[index].iGroup == 0;
}

DeleteStep DeleteDecision(const grids::TmpUserList& users, int index)
{
    // The only administrator is refused only while another user is listed: one administrator and
    // two others gives 3 listed and Refuse, while a lone administrator gives Ask.
    return OnlyAdminSelected(users, index) && ListedUsers(users) > 1 ? DeleteStep::Refuse : DeleteStep::Ask;
}

} // namespace setup::users
