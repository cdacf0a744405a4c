// The library's class factories and its exported registration entry points.
#include "drumvane_nb/ControlFactory.h"

#include "kernel/control/CDrumvaneCtrl.h"
#include "kernel/control/ControlRegistration.h"
#include "kernel/control/LiveObjects.h"
#include "kernel/control/RegistryFile.h"

#include <cctype>
#include <string_view>

namespace kernel::control {

// Hands out the library's two class factories by case-insensitive class id, exports registration
// and unregistration against the per-user registry file, and reports a process-wide live object
// count. That count is one static atomic reached only through this function; LockServer raises and
// lowers it and Drumvane_LiveObjectCount reads it. Both factories are static objects inside
// DllGetClassObject, so callers get a pointer they do not own that stays valid for the life of the
// process.
std::atomic<int32_t>& liveObjects()
{
    static std::atomic<int32_t> count { 0 };
    return count;
}

namespace {

using namespace drumvane_nb;

class PropPage final : public DrumvanePropPage {
public:
    std::string_view Caption() const override { return "一般"; }

private:
    LiveObjectMark live_;
};

class Factory final : public ClassFactory {
public:
    explicit Factory(bool control)
        : control_(control)
    {
    }

    std::unique_ptr<IDrumvaneControl> CreateControl() override
    {
        // One Factory type serves both classes: the control factory returns null from
        // CreatePropertyPage and the page factory returns null here, so asking the wrong factory
        // yields no object.
        if (control_)
            return std::make_unique<CDrumvaneCtrl>();
        return nullptr;
    }
    std::unique_ptr<DrumvanePropPage> CreatePropertyPage() override
    {
        return control_ ? nullptr : std::make_unique<PropPage>();
    }
    int32_t LockServer(bool lock) override
    {
        // Unlocking only decrements when the count read is above zero, so an unmatched unlock
        // leaves the count at zero instead of taking it negative.
        if (lock)
            liveObjects().fetch_add(1);
        else if (liveObjects().load() > 0)
            liveObjects().fetch_sub(1);
        return kSOk;
    }

private:
    bool control_;
};

bool sameId(std::string_view a, std::string_view b)
{
    // Differing lengths fail at once; otherwise bytes are compared after upper-casing, so "abc"
    // and "ABC" match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace
} // namespace kernel::control

DRUMVANE_API int32_t DllGetClassObject(const char* classId, drumvane_nb::ClassFactory** factory)
{
    using namespace kernel::control;
    static Factory controlFactory(true);
    static Factory pageFactory(false);
    if (!factory)
        return drumvane_nb::kClassNotAvailable;
    *factory = nullptr;
    // The caller's pointer was cleared just above, so this and every later failure leave it null.
    if (!classId)
        return drumvane_nb::kClassNotAvailable;
    if (sameId(classId, drumvane_nb::kDrumvaneClassId))
        *factory = &controlFactory;
    else if (sameId(classId, drumvane_nb::kDrumvanePropPageClassId))
        *factory = &pageFactory;
    else
        return drumvane_nb::kClassNotAvailable;
    return drumvane_nb::kSOk;
}

DRUMVANE_API int32_t DllRegisterServer()
{
    using namespace kernel::control;
    // When the library's own file cannot be found, an empty Path value is recorded.
    return RegisterServer(UserRegistryFile(), ThisLibraryFile());
}

DRUMVANE_API int32_t DllUnregisterServer()
{
    using namespace kernel::control;
    return UnregisterServer(UserRegistryFile());
}

DRUMVANE_API int32_t Drumvane_LiveObjectCount()
{
    return kernel::control::liveObjects().load();
}
