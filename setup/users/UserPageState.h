#pragma once
// The decisions of the user half of the Users page: who is listed, who the administrators
// are (the users of the first group) and what a delete click leads to.
#include "setup/grids/Overviews.h"

#include <cstdint>

namespace setup::users {

// Listed: a name that is neither empty nor "Empty".
bool IsListed(const Module_DB_Access::UserInfo& user);
int ListedUsers(const grids::TmpUserList& users);
// The listed users of group index 0.
int32_t AdminCount(const grids::TmpUserList& users);
// The chosen user is the only administrator and sits in the first group.
bool OnlyAdminSelected(const grids::TmpUserList& users, int index);

enum class DeleteStep : uint8_t {
    Refuse, // 502: the only administrator while others are listed
    Ask, // 501, then delete on Yes
};
DeleteStep DeleteDecision(const grids::TmpUserList& users, int index);

} // namespace setup::users
