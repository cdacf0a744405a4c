#pragma once
// The program-wide records that every module of both programs reads: the application
// folder and the logged-in user. Set once at start-up (and at each login), read after.
#include <filesystem>
#include <span>
#include <string>

namespace common::app {

// The running program's application folder: `--app-folder DIR` on the command line,
// else the DRUMVANE_APP_FOLDER environment variable, else the executable's folder.
std::filesystem::path resolveAppFolder(std::span<char* const> args);

const std::filesystem::path& AppFolder();
void setAppFolder(std::filesystem::path folder);

// The session user: the owner key of per-user settings and a field of every log record.
const std::string& LoginUserName();
void setLoginUserName(std::string name);

// The session user when no user account is configured.
inline constexpr const char* kAnonymousUser = "Anonymous_Freeuser";

// The application name both programs write into their log records.
inline constexpr const char* kAppName = "Tarvex";

} // namespace common::app
