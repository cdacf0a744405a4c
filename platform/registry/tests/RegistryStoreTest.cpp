/*
 * Checks RegistryStore against files in a temporary folder: values survive a new instance, a
 * missing parent folder is created on the first write, a backslash key reads back under slashes,
 * and text with '=', ';' and quotes round-trips. It also checks that deleting a key removes
 * everything under it and that the default store follows XDG_CONFIG_HOME.
 */
#include "platform/registry/RegistryStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using platform::registry::RegistryStore;

TEST(RegistryStore, ValuesPersistAcrossInstancesAndCanBeRemoved)
{
    dv::test::TempDir dir;
    const auto file = dir / "sub" / "registry.ini";
    {
        RegistryStore r(file);
        EXPECT_FALSE(r.GetValue("Controls/Drumvane", "Path"));
        ASSERT_TRUE(r.SetValue("Controls/Drumvane", "Path", "/opt/app/libdrumvane_nb.so"));
        ASSERT_TRUE(r.SetValue("Controls\\Tessaline", "Path", "with = and ; and \"quotes\""));
    }
    RegistryStore r(file);
    EXPECT_EQ(r.GetValue("Controls/Drumvane", "Path"), "/opt/app/libdrumvane_nb.so");
    EXPECT_EQ(r.GetValue("Controls/Tessaline", "Path"), "with = and ; and \"quotes\"");
    ASSERT_TRUE(r.DeleteValue("Controls/Drumvane", "Path"));
    EXPECT_FALSE(r.GetValue("Controls/Drumvane", "Path"));
    // Deleting the parent key also removes "Controls/Tessaline/Path".
    ASSERT_TRUE(r.DeleteKey("Controls"));
    EXPECT_FALSE(r.GetValue("Controls/Tessaline", "Path"));
}

TEST(RegistryStore, UserStoreFollowsTheConfigurationFolder)
{
    dv::test::TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(platform::registry::DefaultStoreFile(), dir / "drumvane" / "registry.ini");
    RegistryStore r;
    ASSERT_TRUE(r.SetValue("Software/Test", "Value", "1"));
    EXPECT_TRUE(std::filesystem::exists(dir / "drumvane" / "registry.ini"));
}

} // namespace
