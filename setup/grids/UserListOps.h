#pragma once
// The operations on the working user list: count, name check, delete (blank in place, so
// every other index stays valid) and the add-or-modify of the user dialog.
#include "setup/grids/Overviews.h"

#include <array>
#include <string>
#include <string_view>

namespace setup::grids {

inline constexpr int16_t kNewUser = -3;

struct UserEditState {
    int16_t editIndex = kNewUser; // iEditUserIndex (also called iUserEditIndex)
    bool modifying = false; // iTmpchk = 1
};

// The fields the user dialog hands over, in its order. sPSWD is the stored form of the
// password (its hash), or empty to keep the password the user has.
struct UserFields {
    std::string sUser, sPSWD, sCorp, sPhone, sMainEmail, sSubEmail, sMobile;
    int16_t iGroup = 0;
    std::string sPhoto;
};

int16_t SetUser_TotalNum(const TmpUserList& users);
bool SetUser_CheckName(const TmpUserList& users, const UserEditState& state, std::string_view name);
void SetUser_Delete(TmpUserList& users, int index);
// A new user takes slot 0 of a list of one blank record, else a new last slot; the loaded
// list grows with it so the save can copy the record to the same index. A new user is
// enabled; a modified one keeps its flag. Gives the slot written, -1 for none.
int16_t SetUser_Modify(TmpUserList& users, std::vector<Module_DB_Access::UserInfo>& loaded,
    UserEditState& state, const UserFields& fields);
// The seven group names into a list of exactly seven slots; false (nothing written) otherwise.
bool MyGroup_GetList(
    std::vector<std::string>& names, const std::array<Module_DB_Access::GroupInfo, 7>& groups);

} // namespace setup::grids
