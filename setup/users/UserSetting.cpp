/*
 * Holds the user setting dialog's logic without widgets. OpenUserSetting fills the state from the
 * working list or starts a new user, CheckUserInput and NameCheckText check the name and the
 * passwords, and StoreUser hashes the password and passes the fields to SetUser_Modify. The group
 * is forced to 0 when no administrator exists yet or when the chosen user is the only one.
 */
#include "setup/users/UserSetting.h"

#include "common/db/Module_DB_Access.h"
#include "setup/users/UserPageState.h"

#include <algorithm>
#include <system_error>

namespace setup::users {

namespace db = Module_DB_Access;

namespace {

// The lists hide this name, so such a user could log in but never be changed or deleted.
constexpr std::string_view kHiddenName = "Empty";

grids::UserEditState editState(const UserSettingState& s)
{
    return { s.chosen, s.modifying() };
}

} // namespace

UserSettingState OpenUserSetting(const grids::TmpUserList& users, int16_t chosen)
{
    UserSettingState s;
    // Any index outside the list, -3 included, becomes grids::kNewUser, the add case.
    s.chosen = chosen >= 0 && chosen < static_cast<int>(users.size()) ? chosen : grids::kNewUser;
    const int32_t admins = AdminCount(users);
    if (!s.modifying()) {
        // With no administrator yet the group list is locked, and StoreUser puts the new user into
        // group 0.
        s.groupEnabled = admins > 0;
        s.nameEnabled = true;
        return s;
    }
    const db::UserInfo& u = users[s.chosen];
    s.input.name = u.sUser;
    s.input.company = u.sCorp;
    s.input.phone = u.sPhone;
    s.input.mail1 = u.sMainEmail;
    s.input.mail2 = u.sSubEmail;
    s.input.mobile = u.sMobile;
    s.input.group = std::clamp<int16_t>(u.iGroup, 0, db::kGroupCount - 1);
    s.photoPath = u.sPhoto;
    // The only administrator cannot be moved out of group 0.
    s.groupEnabled = !(admins == 1 && u.iGroup == 0);
    s.nameEnabled = false;
    return s;
}

std::optional<Refusal> CheckUserInput(const UserSettingState& s, const grids::TmpUserList& users)
{
    const auto& in = s.input;
    if (in.name.empty())
        return Refusal { "save user error: no name", 606, UserBox::Name, true };
    if (!s.modifying()) {
        if (in.name == kHiddenName)
            return Refusal { "save user error: name reserved", 653, UserBox::Name };
        if (!grids::SetUser_CheckName(users, editState(s), in.name))
            return Refusal { "save user error: name duplicated", 653, UserBox::Name };
    }
    // In modify mode two empty boxes keep the stored password.
    const bool keep = s.modifying() && in.password.empty() && in.confirm.empty();
    // Modifying with both boxes empty passes; adding with both empty is refused with 607, and a
    // password "a" with an empty confirmation is refused with 359.
    if (in.password.empty() && !keep)
        return Refusal { "save user error: no pswd", 607, UserBox::Password };
    if (in.password != in.confirm)
        return Refusal { "save user error: pswd is not same", 359, UserBox::Confirm };
    return std::nullopt;
}

std::optional<int16_t> NameCheckText(const UserSettingState& s, const grids::TmpUserList& users)
{
    if (s.input.name.empty())
        return std::nullopt;
    const bool reserved = !s.modifying() && s.input.name == kHiddenName;
    return !reserved && grids::SetUser_CheckName(users, editState(s), s.input.name) ? int16_t { 652 }
                                                                                    : int16_t { 653 };
}

int16_t StoreUser(UserSettingState& s, grids::TmpUserList& users, std::vector<db::UserInfo>& loaded)
{
    grids::UserFields f;
    f.sUser = s.input.name;
    // An empty password, which is the keep case, goes through as an empty sPSWD rather than as a
    // hash of the empty string.
    f.sPSWD = s.input.password.empty() ? std::string() : db::HashUserPassword(s.input.password);
    // The plain texts are cleared from the state as soon as the hash is taken.
    s.input.password.clear();
    s.input.confirm.clear();
    f.sCorp = s.input.company;
    f.sPhone = s.input.phone;
    f.sMainEmail = s.input.mail1;
    f.sSubEmail = s.input.mail2;
    f.sMobile = s.input.mobile;
    f.iGroup = s.input.group;
    // The group list is locked in these cases; the store holds to it whatever the widget did.
    if (!s.modifying() && AdminCount(users) == 0)
        f.iGroup = 0;
    if (s.modifying() && OnlyAdminSelected(users, s.chosen))
        f.iGroup = 0;
    f.sPhoto = s.photoPath;
    grids::UserEditState edit = editState(s);
    return grids::SetUser_Modify(users, loaded, edit, f);
}

std::optional<int16_t> PhotoSizeRefusal(const std::filesystem::path& file)
{
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(file, ec);
    // A file whose size cannot be read is refused like an oversized one, both with text 640.
    if (ec || bytes > kMaxPhotoBytes)
        return int16_t { 640 };
    return std::nullopt;
}

} // namespace setup::users
