/*
 * Writes and removes the library's registration records in a registry store file, and finds the
 * path of the loaded library to record in them. Registration loads the store, then writes the type
 * library record, the control record and the property page record in that order, saving after each
 * one. A failure part way through therefore leaves the earlier records saved. Unregistration
 * deletes in the same order, saving once after the type library and once after both class records.
 */
#include "kernel/control/ControlRegistration.h"

#include "drumvane_nb/ControlFactory.h"
#include "kernel/control/RegistryFile.h"

#include <dlfcn.h>

#include <string>

namespace kernel::control {
namespace {

using namespace drumvane_nb;

constexpr const char* kTypeLibKey = "TypeLibs/DrumvaneLib";
constexpr const char* kControlKey = "Controls/Drumvane";
constexpr const char* kPageKey = "Controls/DrumvanePropPage";

// Recompose on resize, cannot link inside, inside-out, activate when visible, set client
// site first.
constexpr const char* kMiscStatus = "131473"; // 0x20191

// Stops at the first value SetValue rejects, leaving any values already set in the loaded store.
bool writeAll(
    RegistryFile& f, const char* key, std::initializer_list<std::pair<const char*, std::string>> values)
{
    for (const auto& [name, value] : values)
        if (!f.SetValue(key, name, value))
            return false;
    return true;
}

} // namespace

std::filesystem::path ThisLibraryFile()
{
    Dl_info info {};
    // dladdr on one of this library's own functions yields the file the dynamic loader mapped it
    // from; a failed lookup or a missing name gives an empty path.
    if (::dladdr(reinterpret_cast<void*>(&ThisLibraryFile), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code ec;
    auto p = std::filesystem::canonical(info.dli_fname, ec);
    // When canonicalization fails, the raw loader name is kept rather than returning empty.
    return ec ? std::filesystem::path(info.dli_fname) : p;
}

int32_t RegisterServer(const std::filesystem::path& store, const std::filesystem::path& libraryFile)
{
    const std::string lib = libraryFile.string();
    RegistryFile f(store);
    // A store that fails to load is reported as a type library failure, and nothing is written.
    if (!f.Load())
        return kSelfRegTypeLibFailed;
    if (!writeAll(f, kTypeLibKey,
            { { "Id", kDrumvaneLibId }, { "Version", kDrumvaneLibVersion }, { "Locale", "0" },
                { "HelpFile", "Drumvane.hlp" }, { "Path", lib }, { "DispatchInterface", kDDrumvaneIid },
                { "EventInterface", kDDrumvaneEventsIid }, { "ControlClass", kDrumvaneClassId },
                { "Name", kDrumvaneLateBoundName } })
        || !f.Save())
        return kSelfRegTypeLibFailed;
    if (!writeAll(f, kControlKey,
            { { "ClassId", kDrumvaneClassId }, { "ProgId", kDrumvaneProgId },
                { "TypeName", "Drumvane Control" }, { "ToolboxBitmap", "1" },
                { "ThreadingModel", "Apartment" }, { "MiscStatus", kMiscStatus },
                { "TypeLib", kDrumvaneLibId }, { "TypeLibVersion", kDrumvaneLibVersion }, { "Path", lib } })
        || !f.Save())
        return kSelfRegClassFailed;
    if (!writeAll(f, kPageKey,
            { { "ClassId", kDrumvanePropPageClassId }, { "ProgId", kDrumvanePropPageProgId },
                { "TypeName", "Drumvane Property Page" }, { "Path", lib } })
        || !f.Save())
        return kSelfRegClassFailed;
    return kSOk;
}

int32_t UnregisterServer(const std::filesystem::path& store)
{
    RegistryFile f(store);
    if (!f.Load())
        return kSelfRegTypeLibFailed;
    f.DeleteKey(kTypeLibKey);
    if (!f.Save())
        return kSelfRegTypeLibFailed;
    f.DeleteKey(kControlKey);
    f.DeleteKey(kPageKey);
    if (!f.Save())
        return kSelfRegClassFailed;
    return kSOk;
}

} // namespace kernel::control
