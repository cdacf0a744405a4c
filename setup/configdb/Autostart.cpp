/*
 * Turns autostart of the viewer on or off through desktop entries in the XDG autostart folders.
 * DefaultAutostartPlaces finds the user folder and the machine folders from the XDG environment.
 * AutostartEntry builds the entry text, with the viewer path quoted by DesktopExecArgument.
 * ApplyAutostart writes or removes the user entry and then removes machine-wide copies in folders
 * the account can write.
 */
#include "setup/configdb/Autostart.h"

#include "common/log/Module_Log.h"

#include <cstdlib>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace setup::configdb {
namespace {

constexpr const char* kLabel = "Module_PublicFunction - StartUp_Reg";

std::filesystem::path homeConfig()
{
    // XDG_CONFIG_HOME is used only when set and non-empty. Otherwise the result is $HOME/.config,
    // or a relative ".config" when HOME is unset.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return xdg;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "") / ".config";
}

} // namespace

AutostartPlaces DefaultAutostartPlaces()
{
    AutostartPlaces p { homeConfig() / "autostart", {} };
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    // An unset or empty XDG_CONFIG_DIRS falls back to /etc/xdg.
    std::string_view list = dirs && *dirs ? dirs : "/etc/xdg";
    while (!list.empty()) {
        const auto colon = list.find(':');
        const auto dir = list.substr(0, colon);
        // Empty segments are skipped, so "/a::/b" gives /a/autostart and /b/autostart.
        if (!dir.empty())
            p.machineFolders.push_back(std::filesystem::path(dir) / "autostart");
        list = colon == std::string_view::npos ? std::string_view {} : list.substr(colon + 1);
    }
    return p;
}

// For example, a"b%c is quoted as "a\"b%%c" and then stored as "a\\"b%%c".
std::string DesktopExecArgument(std::string_view argument)
{
    // Inside a quoted argument ", `, $ and \ take a backslash; a literal % is doubled.
    std::string quoted = "\"";
    for (const char ch : argument) {
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\')
            quoted += '\\';
        if (ch == '%')
            quoted += '%';
        quoted += ch;
    }
    quoted += '"';
    // The key's value is a string: every backslash is escaped once more.
    std::string value;
    for (const char ch : quoted) {
        if (ch == '\\')
            value += '\\';
        value += ch;
    }
    return value;
}

std::string AutostartEntry(const std::filesystem::path& viewer)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tarvex\n"
           "Exec="
        + DesktopExecArgument(viewer.string())
        + "\n"
          "Terminal=false\n"
          "X-GNOME-Autostart-enabled=true\n";
}

bool ApplyAutostart(bool on, const std::filesystem::path& viewer, const AutostartPlaces& places)
{
    std::error_code ec;
    bool ok = true;
    const auto entry = places.userFolder / kAutostartFile;
    if (on) {
        std::filesystem::create_directories(places.userFolder, ec);
        // Writing to a .new file and then renaming it means a failed write never replaces an
        // existing entry.
        const auto temp = places.userFolder / (std::string(kAutostartFile) + ".new");
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << AutostartEntry(viewer);
            out.flush();
            // The stream state after the flush shows whether any write failed.
            ok = static_cast<bool>(out);
        }
        if (ok) {
            std::filesystem::rename(temp, entry, ec);
            ok = !ec;
        }
        if (!ok) {
            std::filesystem::remove(temp, ec);
            Module_Log::LogError(kLabel, "cannot write " + entry.string());
        }
    } else {
        // Removing an entry that does not exist sets no error, so an absent entry still counts as
        // success.
        std::filesystem::remove(entry, ec);
        if (ec) {
            ok = false;
            Module_Log::LogError(kLabel, "cannot remove " + entry.string() + ": " + ec.message());
        }
    }
    // Machine-wide entries are only ever removed, and only where the account may.
    for (const auto& folder : places.machineFolders) {
        const auto machine = folder / kAutostartFile;
        // Errors while removing machine entries are ignored and do not change the result.
        if (std::filesystem::exists(machine, ec) && ::access(folder.c_str(), W_OK) == 0)
            std::filesystem::remove(machine, ec);
    }
    return ok;
}

} // namespace setup::configdb
