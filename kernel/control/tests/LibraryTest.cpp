// The control as a host reaches it: the library loaded by file, the factory looked up by
// name, the control made, called by dispatch id and released, and the library registered
// into the user's registry store and removed again.
#include "drumvane_nb/ControlFactory.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace drumvane_nb;

// Loads the built library from DV_BINARY_DIR/bin with RTLD_NOW, so any unresolved symbol fails the
// load here rather than at first call, and with RTLD_LOCAL, so its symbols stay out of the global
// namespace; the handle is closed on destruction.
struct Library {
    void* handle = nullptr;
    Library()
    {
        const std::string lib = std::string(std::getenv("DV_BINARY_DIR")) + "/bin/libdrumvane_nb.so";
        handle = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ~Library()
    {
        if (handle)
            ::dlclose(handle);
    }
    // Casts the dlsym result to the function pointer type F; a name the library does not export
    // gives nullptr, which the test checks before any call.
    template <class F> F get(const char* name) const { return reinterpret_cast<F>(::dlsym(handle, name)); }
};

std::string readAll(const std::filesystem::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ControlLibrary, HostCreatesTheControlByClassIdAndRegistersTheLibrary)
{
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << ::dlerror();
    auto getClass = lib.get<int32_t (*)(const char*, ClassFactory**)>("DllGetClassObject");
    auto reg = lib.get<int32_t (*)()>("DllRegisterServer");
    auto unreg = lib.get<int32_t (*)()>("DllUnregisterServer");
    auto live = lib.get<int32_t (*)()>("Drumvane_LiveObjectCount");
    ASSERT_TRUE(getClass && reg && unreg && live);

    ClassFactory* factory = nullptr;
    ASSERT_EQ(getClass(kDrumvaneClassId, &factory), kSOk);
    {
        // The inner scope destroys the control before live() is read again, so the count must go
        // from 1 while it exists to 0 once it is released.
        auto control = factory->CreateControl();
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(live(), 1);
        DispArg out;
        // Calling by dispatch id with no arguments must give the same value as the direct call;
        // std::get throws if `out` holds a different type.
        ASSERT_EQ(control->Invoke(DISPID_GetRPMCount, InvokeKind::Method, {}, &out), kDispOk);
        EXPECT_EQ(std::get<int32_t>(out), control->GetRPMCount());
        for (int i = 0; i < 3; ++i)
            control->OnTimer();
    }
    EXPECT_EQ(live(), 0);

    dv::test::TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    ASSERT_EQ(reg(), kSOk);
    const auto file = dir / "drumvane" / "registry.ini";
    const std::string text = readAll(file);
    EXPECT_NE(text.find("[Controls]"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("Drumvane\\ProgId=") + kDrumvaneProgId), std::string::npos) << text;
    EXPECT_NE(text.find("libdrumvane_nb.so"), std::string::npos) << text;
    ASSERT_EQ(unreg(), kSOk);
    // After unregistering, the ProgId text must not appear anywhere in the file.
    EXPECT_EQ(readAll(file).find(kDrumvaneProgId), std::string::npos);
}

} // namespace
