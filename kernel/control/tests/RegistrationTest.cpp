// Registration records: written in the programs' registry file format without Qt, read
// back with the programs' own store, removed and restored.
#include "drumvane_nb/ControlFactory.h"
#include "kernel/control/ControlRegistration.h"
#include "kernel/control/RegistryFile.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace drumvane_nb;
using kernel::control::RegisterServer;
using kernel::control::RegistryFile;
using kernel::control::UnregisterServer;
using platform::registry::RegistryStore;

// The store is seeded with another control and an unrelated value full of separators and quotes;
// registration must add both classes and the type library without disturbing either, unregistering
// must remove only its own keys, and registering again must bring them all back.
TEST(ControlRegistration, RecordsReadBackWithTheProgramsStoreAndKeepOtherValues)
{
    dv::test::TempDir dir;
    const auto file = dir / "cfg" / "registry.ini";
    {
        RegistryStore programs(file);
        ASSERT_TRUE(programs.SetValue("Controls/Tessaline", "Path", "/opt/my app/tarvex"));
        ASSERT_TRUE(programs.SetValue("Software/Other", "Note", "a, b; c = \"d\" \\ e"));
    }
    // The path contains a space, so the read-back below checks that it is stored and returned
    // verbatim.
    ASSERT_EQ(RegisterServer(file, "/opt/my app/libdrumvane_nb.so"), kSOk);

    RegistryStore r(file);
    EXPECT_EQ(r.GetValue("Controls/Drumvane", "ClassId"), kDrumvaneClassId);
    EXPECT_EQ(r.GetValue("Controls/Drumvane", "ProgId"), kDrumvaneProgId);
    EXPECT_EQ(r.GetValue("Controls/Drumvane", "MiscStatus"), "131473");
    EXPECT_EQ(r.GetValue("Controls/Drumvane", "ThreadingModel"), "Apartment");
    EXPECT_EQ(r.GetValue("Controls/Drumvane", "Path"), "/opt/my app/libdrumvane_nb.so");
    EXPECT_EQ(r.GetValue("Controls/DrumvanePropPage", "ProgId"), kDrumvanePropPageProgId);
    EXPECT_EQ(r.GetValue("Controls/DrumvanePropPage", "TypeName"), "Drumvane Property Page");
    EXPECT_EQ(r.GetValue("TypeLibs/DrumvaneLib", "Id"), kDrumvaneLibId);
    EXPECT_EQ(r.GetValue("TypeLibs/DrumvaneLib", "Version"), "1.0");
    EXPECT_EQ(r.GetValue("TypeLibs/DrumvaneLib", "Name"), "DrumvaneLib.Drumvane");
    EXPECT_EQ(r.GetValue("Controls/Tessaline", "Path"), "/opt/my app/tarvex");
    EXPECT_EQ(r.GetValue("Software/Other", "Note"), "a, b; c = \"d\" \\ e");

    ASSERT_EQ(UnregisterServer(file), kSOk);
    RegistryStore after(file);
    // GetValue yields something that tests false when a key is missing, so each removed key is
    // checked this way.
    EXPECT_FALSE(after.GetValue("Controls/Drumvane", "ClassId"));
    EXPECT_FALSE(after.GetValue("Controls/DrumvanePropPage", "ProgId"));
    EXPECT_FALSE(after.GetValue("TypeLibs/DrumvaneLib", "Id"));
    EXPECT_EQ(after.GetValue("Controls/Tessaline", "Path"), "/opt/my app/tarvex");

    // Registering again restores both classes and the type library.
    ASSERT_EQ(RegisterServer(file, "/opt/lib.so"), kSOk);
    RegistryStore again(file);
    EXPECT_EQ(again.GetValue("Controls/Drumvane", "ProgId"), kDrumvaneProgId);
    EXPECT_EQ(again.GetValue("Controls/DrumvanePropPage", "ClassId"), kDrumvanePropPageClassId);
    EXPECT_EQ(again.GetValue("TypeLibs/DrumvaneLib", "Id"), kDrumvaneLibId);
}

// Each value holds something the file format has to quote or escape: leading or trailing spaces,
// separators, a quote, a backslash, a leading @, the empty value and non-ASCII text. They are
// written with RegistryFile and must come back unchanged through RegistryStore.
TEST(ControlRegistration, ValuesTheFormatMustQuoteRoundTrip)
{
    dv::test::TempDir dir;
    const auto file = dir / "registry.ini";
    const std::string values[]
        = { "plain", " lead", "trail ", "a,b", "a;b", "a=b", "q\"q", "back\\slash", "@at", "", "ünïcode" };
    {
        RegistryFile f(file);
        ASSERT_TRUE(f.Load());
        int i = 0;
        for (const auto& v : values)
            ASSERT_TRUE(f.SetValue("Test/Values", "v" + std::to_string(i++), v)) << v;
        // A value name containing a space is refused, and so is a value containing a control
        // character such as a newline; neither may reach the file.
        EXPECT_FALSE(f.SetValue("Test/Values", "bad name", "x"));
        EXPECT_FALSE(f.SetValue("Test/Values", "ctl", "a\nb"));
        // The values are read back only after Save and after `f` has gone out of scope.
        ASSERT_TRUE(f.Save());
    }
    RegistryStore r(file);
    int i = 0;
    for (const auto& v : values)
        EXPECT_EQ(r.GetValue("Test/Values", "v" + std::to_string(i++)), v);
}

TEST(ControlRegistration, AnUnwritableStoreFailsWithTheTypeLibraryCode)
{
    dv::test::TempDir dir;
    // A folder where the file should be: it can be neither read nor replaced.
    std::filesystem::create_directories(dir / "registry.ini" / "x");
    // Both registering and unregistering report a storage failure as kSelfRegTypeLibFailed.
    EXPECT_EQ(RegisterServer(dir / "registry.ini", "/opt/lib.so"), kSelfRegTypeLibFailed);
    EXPECT_EQ(UnregisterServer(dir / "registry.ini"), kSelfRegTypeLibFailed);
}

} // namespace
