#pragma once
// Starting the viewer when the user logs in: an XDG autostart entry
// (<config>/autostart/tarvex.desktop). It carries the viewer's path only, never a key or
// any other setting.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace setup::configdb {

struct AutostartPlaces {
    std::filesystem::path userFolder; // <config>/autostart
    std::vector<std::filesystem::path> machineFolders; // <dir>/autostart of each XDG config dir
};
// From XDG_CONFIG_HOME (else ~/.config) and XDG_CONFIG_DIRS (else /etc/xdg).
AutostartPlaces DefaultAutostartPlaces();

inline constexpr std::string_view kAutostartFile = "tarvex.desktop";

// One Exec argument quoted by the Desktop Entry rules, then escaped as a string value.
std::string DesktopExecArgument(std::string_view argument);
std::string AutostartEntry(const std::filesystem::path& viewer);

// On: writes the user's entry for `viewer` through a temporary file and a rename. Off:
// removes it and creates nothing. Either way the machine-wide entries are removed where
// the account may. False when the user's entry could not be written or removed.
bool ApplyAutostart(bool on, const std::filesystem::path& viewer, const AutostartPlaces& places);

} // namespace setup::configdb
