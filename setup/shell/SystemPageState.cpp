/*
 * Converts between the working system defaults record and the System page's control values.
 * FillSystemPage reads the record into controls, ApplySystemPage builds a new record from them,
 * and NameKeyAllowed screens name keys.
 */
#include "setup/shell/SystemPageState.h"

namespace setup::shell {

int StartupOptionOf(bool startup, bool toHide)
{
    // Hide wins over startup: (false, true) and (true, true) both give 2.
    if (toHide)
        return 2;
    return startup ? 1 : 0;
}

SystemPageControls FillSystemPage(Module_DB_Access::BasicDefaultRecord& edit)
{
    // This writes back into the caller's record, so a language of 0 becomes 1 there before it is
    // shown.
    if (edit.iLanguage < 1)
        edit.iLanguage = 1;
    SystemPageControls c;
    c.name = edit.sSystemName;
    c.language = edit.iLanguage;
    // Snap counts 1-3 map to indices 0-2; any other count, such as 0 or 4, shows no selection.
    c.snapIndex = edit.iSnapCount >= 1 && edit.iSnapCount <= 3 ? edit.iSnapCount - 1 : -1;
    c.startupOption = StartupOptionOf(edit.bStartup, edit.bStartupToHide);
    return c;
}

std::optional<Module_DB_Access::BasicDefaultRecord> ApplySystemPage(
    const Module_DB_Access::BasicDefaultRecord& edit, const SystemPageControls& controls)
{
    if (controls.name.empty())
        return std::nullopt;
    auto out = edit;
    // A 60-character name keeps its first 50.
    out.sSystemName = controls.name.substr(0, kSystemNameMaxLength);
    out.iLanguage = controls.language;
    out.iSnapCount = static_cast<int16_t>(controls.snapIndex >= 0 ? controls.snapIndex + 1 : 1);
    // Option 0 sets neither flag, option 1 sets startup only, and option 2 sets both.
    out.bStartup = controls.startupOption >= 1;
    out.bStartupToHide = controls.startupOption == 2;
    return out;
}

bool NameKeyAllowed(int key)
{
    // Anything above 126 is refused, so non-ASCII letters cannot be typed.
    return key == 8 || (key >= 32 && key <= 126);
}

} // namespace setup::shell
