/*
 * Decides a login from the user table alone, with password matching passed in so the caller
 * chooses how stored passwords are compared. A blank name takes precedence over a blank password,
 * and then only the first account with the exact name is tried.
 */
#include "common/login/LoginCheck.h"

namespace common::login {

LoginResult CheckCredentials(std::span<const Module_DB_Access::UserInfo> users, std::string_view name,
    std::string_view password, const PasswordCheck& passwordMatches)
{
    if (name.empty())
        return { LoginOutcome::BlankUser };
    if (password.empty())
        return { LoginOutcome::BlankPassword };
    for (std::size_t i = 0; i < users.size(); ++i) {
        // Rows without a name are skipped.
        if (users[i].sUser.empty() || users[i].sUser != name)
            continue;
        // Returns at the first row with the name, so later rows with the same name are never
        // tried.
        if (!passwordMatches(i, password))
            return { LoginOutcome::WrongPassword };
        // Checked after the password, so a disabled account answers like a wrong one.
        if (!users[i].bEnable)
            return { LoginOutcome::Disabled };
        return { LoginOutcome::Accepted, static_cast<std::ptrdiff_t>(i) };
    }
    return { LoginOutcome::UnknownUser };
}

// WrongPassword, UnknownUser and Disabled share text 44, so the box reads the same for all three.
int TextOf(LoginOutcome outcome)
{
    switch (outcome) {
    case LoginOutcome::Accepted:
        return 0;
    case LoginOutcome::BlankUser:
        return 42;
    case LoginOutcome::BlankPassword:
        return 43;
    default:
        return 44;
    }
}

// Unlike CheckCredentials, every row with the name is tried. A disabled row is passed over before
// its password is checked, and an empty name never unlocks.
bool CheckUnlockPassword(std::span<const Module_DB_Access::UserInfo> users, std::string_view userName,
    std::string_view password, const PasswordCheck& passwordMatches)
{
    for (std::size_t i = 0; i < users.size(); ++i)
        if (!userName.empty() && users[i].sUser == userName && users[i].bEnable
            && passwordMatches(i, password))
            return true;
    return false;
}

} // namespace common::login
