/*
 * Resolves the key from the environment, then the settings file, then the built-in default,
 * building the file path from XDG_CONFIG_HOME or HOME.
 */
#include "platform/db/DatabasePassword.h"

#include <cstdlib>
#include <fstream>

namespace platform::db {

std::filesystem::path databaseSettingsFile()
{
    std::filesystem::path base;
    // An empty variable counts as unset, and with neither variable set the path is empty.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".config";
    else
        return {};
    return base / "drumvane" / "database.conf";
}

std::string DatabasePassword()
{
    if (const char* env = std::getenv(kDatabasePasswordVariable); env && *env)
        return env;
    const auto file = databaseSettingsFile();
    if (!file.empty()) {
        std::ifstream in(file);
        std::string line;
        constexpr std::string_view key = "DatabasePassword=";
        while (std::getline(in, line)) {
            // Strips the CR of CRLF line endings so it does not end up in the password.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // The first line with a non-empty value wins; "DatabasePassword=" alone is skipped. A
            // missing file reads no lines and falls through to the default.
            if (line.starts_with(key) && line.size() > key.size())
                return line.substr(key.size());
        }
    }
    return kDefaultDatabasePassword;
}

} // namespace platform::db
