#pragma once
// Creating the kernel control and registering the library. A host either links the
// library or loads it by file and looks up DllGetClassObject; both give the class
// factory of a class id, whose CreateControl makes a control owned by the caller.
//
//   drumvane_nb::ClassFactory* f = nullptr;
//   if (DllGetClassObject(drumvane_nb::kDrumvaneClassId, &f) == 0) {
//       auto control = f->CreateControl();
//       control->SetEventSink(&events);   // then call control->OnTimer() every 10 ms
//   }
//
// DllRegisterServer / DllUnregisterServer write and remove the library's records in the
// user's registry store (the same file the programs use).
#include <cstdint>
#include <memory>
#include <string_view>

#include "drumvane_nb/Drumvane.h"
#include "drumvane_nb/Exports.h"

namespace drumvane_nb {

inline constexpr const char* kDrumvaneClassId = "{A8095B60-A624-425F-9DBF-C9BA937FA018}";
inline constexpr const char* kDrumvanePropPageClassId = "{93485A89-0C95-40DC-B610-661F235DA6B0}";
inline constexpr const char* kDrumvaneProgId = "DRUMVANE.DrumvaneCtrl.1";
inline constexpr const char* kDrumvanePropPageProgId = "DRUMVANE.DrumvanePropPage.1";
inline constexpr const char* kDrumvaneLibId = "{5C41A8EF-F90E-4B3B-A876-034EF20D9C27}";
inline constexpr const char* kDrumvaneLibName = "DrumvaneLib";
inline constexpr const char* kDrumvaneLibVersion = "1.0";
inline constexpr const char* kDDrumvaneIid = "{01E832B0-3E80-4BBB-9395-E219A39B2C3C}";
inline constexpr const char* kDDrumvaneEventsIid = "{3ACC4781-C5B7-4F55-8AE2-7C53C00AFBBB}";
// The late-bound name the programs create the control by.
inline constexpr const char* kDrumvaneLateBoundName = "DrumvaneLib.Drumvane";

inline constexpr int32_t kSOk = 0;
inline constexpr int32_t kClassNotAvailable = static_cast<int32_t>(0x80040111u);
inline constexpr int32_t kSelfRegTypeLibFailed = static_cast<int32_t>(0x80040200u);
inline constexpr int32_t kSelfRegClassFailed = static_cast<int32_t>(0x80040201u);

// The control's one property page: an empty page with a caption.
class DrumvanePropPage {
public:
    virtual ~DrumvanePropPage() = default;
    virtual std::string_view Caption() const = 0;
};

class ClassFactory {
public:
    ClassFactory() = default;
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    // The control, or null from the property page's factory (or when it cannot be made).
    virtual std::unique_ptr<IDrumvaneControl> CreateControl() = 0;
    // The property page, or null from the control's factory.
    virtual std::unique_ptr<DrumvanePropPage> CreatePropertyPage() = 0;
    // Keeps the library loaded while locked (counted).
    virtual int32_t LockServer(bool lock) = 0;

protected:
    ~ClassFactory() = default;
};

// The property pages a host asks the control for (class ids, in order): one.
inline constexpr const char* kDrumvanePropertyPages[] = { kDrumvanePropPageClassId };

} // namespace drumvane_nb

// The factory of `classId` (the text form with braces, any letter case); kSOk, or
// kClassNotAvailable with *factory null. The factories live as long as the library.
DRUMVANE_API int32_t DllGetClassObject(const char* classId, drumvane_nb::ClassFactory** factory);
// kSOk, kSelfRegTypeLibFailed or kSelfRegClassFailed (stops at the first failure).
DRUMVANE_API int32_t DllRegisterServer();
DRUMVANE_API int32_t DllUnregisterServer();
// Objects (controls, pages) alive plus server locks; DllCanUnloadNow answers from it.
DRUMVANE_API int32_t Drumvane_LiveObjectCount();
