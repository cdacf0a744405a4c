#pragma once
// The credential check of the login dialog, without widgets: the first account that
// carries the typed name decides; names are compared exactly (case, blanks).
#include "common/db/Records.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

namespace common::login {

enum class LoginOutcome {
    Accepted,
    BlankUser, // text 42, focus to the name
    BlankPassword, // text 43, focus to the password
    WrongPassword, // text 44, password emptied, focus to the password
    UnknownUser, // text 44, both emptied, focus to the name
    Disabled, // text 44 like an unknown user: a disabled account cannot log in
};

struct LoginResult {
    LoginOutcome outcome = LoginOutcome::UnknownUser;
    std::ptrdiff_t userIndex = -1; // set when Accepted
};

// passwordMatches(index, typed): the stored-hash check (Module_DB_Access::CheckUserPassword).
using PasswordCheck = std::function<bool(std::size_t, std::string_view)>;

LoginResult CheckCredentials(std::span<const Module_DB_Access::UserInfo> users, std::string_view name,
    std::string_view password, const PasswordCheck& passwordMatches);

// The text number the dialog shows for an outcome; 0 for Accepted.
int TextOf(LoginOutcome outcome);

// The unlock check of the password dialog: some account named `userName` (the logged-in
// user) that is enabled and whose password is `password`.
bool CheckUnlockPassword(std::span<const Module_DB_Access::UserInfo> users, std::string_view userName,
    std::string_view password, const PasswordCheck& passwordMatches);

} // namespace common::login
