// The library is loaded the way a host loads it: by file, with its C entry points.
#include "drumvane_nb/ControlFactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

TEST(KernelExports, LoadsAndAnswersUnloadQuery)
{
    const std::string lib = std::string(std::getenv("DV_BINARY_DIR")) + "/bin/libdrumvane_nb.so";
    void* handle = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    using CanUnload = int32_t (*)();
    auto canUnload = reinterpret_cast<CanUnload>(::dlsym(handle, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), 0);

    // A live control or a server lock keeps the library loaded.
    using GetClassObject = int32_t (*)(const char*, drumvane_nb::ClassFactory**);
    auto getClassObject = reinterpret_cast<GetClassObject>(::dlsym(handle, "DllGetClassObject"));
    ASSERT_NE(getClassObject, nullptr);
    drumvane_nb::ClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(drumvane_nb::kDrumvaneClassId, &factory), drumvane_nb::kSOk);
    {
        auto control = factory->CreateControl();
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(canUnload(), 1);
    }
    EXPECT_EQ(canUnload(), 0);
    factory->LockServer(true);
    EXPECT_EQ(canUnload(), 1);
    factory->LockServer(false);
    EXPECT_EQ(canUnload(), 0);
    EXPECT_EQ(::dlclose(handle), 0);
}
