#pragma once
// The DatabasePassword setting: the key of every database file of the system.
// Looked up each time it is asked for, so a change needs no rebuild:
//   1. the environment variable DRUMVANE_DB_PASSWORD, when set and not empty;
//   2. the line "DatabasePassword=<value>" in <config>/drumvane/database.conf, where
//      <config> is $XDG_CONFIG_HOME, else $HOME/.config;
//   3. the default "50391462".
#include <filesystem>
#include <string>

namespace platform::db {

inline constexpr const char* kDefaultDatabasePassword = "50391462";
inline constexpr const char* kDatabasePasswordVariable = "DRUMVANE_DB_PASSWORD";

std::string DatabasePassword();

// The settings file the password is read from (it may not exist).
std::filesystem::path databaseSettingsFile();

} // namespace platform::db
