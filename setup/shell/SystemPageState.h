#pragma once
// The System page's decisions without widgets: what its controls show for the working
// system defaults, and what OK makes of the controls.
#include "common/db/Records.h"

#include <cstdint>
#include <optional>
#include <string>

namespace setup::shell {

inline constexpr int kSystemNameMaxLength = 50;
inline constexpr int16_t kLanguageCount = 14;

// What the page's controls hold.
struct SystemPageControls {
    std::string name;
    int16_t language = 1; // 1-14
    int snapIndex = -1; // 0-2 for "1".."3"; -1 none selected
    int startupOption = 0; // 0 manual, 1 with the login, 2 hidden in the tray
    bool operator==(const SystemPageControls&) const = default;
};

// 0 manual; 1 with the login; 2 hidden (bStartupToHide alone also gives 2).
int StartupOptionOf(bool startup, bool toHide);

// The controls for the working record; a language below 1 is raised to 1 in the record.
SystemPageControls FillSystemPage(Module_DB_Access::BasicDefaultRecord& edit);

// OK: the record the controls make, or nothing when the name is empty (focus to it, nothing
// stored). An unselected snapshot count stores 1.
std::optional<Module_DB_Access::BasicDefaultRecord> ApplySystemPage(
    const Module_DB_Access::BasicDefaultRecord& edit, const SystemPageControls& controls);

// The name box takes backspace and printable ASCII only.
bool NameKeyAllowed(int key);

} // namespace setup::shell
