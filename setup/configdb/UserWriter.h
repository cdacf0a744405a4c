#pragma once
// The writer of table UserData, with the purge of the start-up and pattern rows of owners
// that are no longer users.
#include "common/db/Records.h"

#include <cstdint>
#include <span>
#include <string>

namespace Module_DB_Access {

// What a user's sPSWD becomes when stored: the hash of a newly typed password; an existing
// hash unchanged; a password still held in the clear, hashed.
std::string StoredPassword(const UserInfo& user);

// Administrators are the named users of group 0.
int AdministratorCount(std::span<const UserInfo> users);

// Rewrites UserData from UserList() (named entries, list order) in one transaction with the
// purge of DefaultStart and Pattern rows whose owner is neither a user nor the anonymous user,
// and adds a new user's DefaultStart row (`monitors` full-screen entries) where one is
// missing. The stored hashes are put back into UserList() and the typed passwords cleared.
// False after a failure: every table keeps its rows, one error record is written.
bool SaveUsers(int16_t monitors);

} // namespace Module_DB_Access
