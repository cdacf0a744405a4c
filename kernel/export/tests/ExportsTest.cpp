// The library is loaded the way a host loads it: by file, with its C entry points.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <cstdint>
#include <cstdlib>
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
    EXPECT_EQ(::dlclose(handle), 0);
}
