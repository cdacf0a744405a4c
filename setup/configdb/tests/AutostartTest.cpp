/*
 * Checks ApplyAutostart in a temporary home folder and machine folder. Turning it on writes a
 * desktop entry that desktop-file-validate accepts, and whose Exec value unescapes back to the
 * viewer path. Turning it off removes the entry from the user folder and every machine folder.
 * DesktopExecArgument is checked for how it quotes and escapes one path.
 */
#include "setup/configdb/Autostart.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace setup::configdb;

std::string readAll(const std::filesystem::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Autostart : public ::testing::Test {
protected:
    dv::test::TempDir dir;
    AutostartPlaces places() const
    {
        return { dir.path() / "home" / "autostart", { dir.path() / "etc" / "autostart" } };
    }
};

TEST_F(Autostart, TheEntryValidatesAndItsExecGivesTheViewerPath)
{
    // The folder names hold a dollar sign, a space and double quotes, so each escaping rule is
    // exercised.
    const auto viewer = dir.path() / "Station $HOME" / "bin \"x\"" / "tarvex";
    ASSERT_TRUE(ApplyAutostart(true, viewer, places()));
    const auto entry = places().userFolder / kAutostartFile;
    const auto text = readAll(entry);
    EXPECT_EQ(text.find("DRUMVANE"), std::string::npos); // no key, no setting
    const auto validate = dv::test::runProcess({ "desktop-file-validate", entry.string() });
    EXPECT_EQ(validate.exitCode, 0) << validate.output;
    // What a launcher runs: the Exec value unescaped, then split like a shell word.
    const auto exec = dv::test::runProcess({ "python3", "-c",
        "import configparser,re,sys\n"
        "c=configparser.RawConfigParser(); c.optionxform=str; c.read(sys.argv[1])\n"
        "v=re.sub(r'\\\\(.)', r'\\1', c['Desktop Entry']['Exec'])\n"
        "assert v[0]=='\"' and v[-1]=='\"'\n"
        "print(re.sub(r'\\\\(.)', r'\\1', v[1:-1]).replace('%%','%'), end='')",
        entry.string() });
    EXPECT_EQ(exec.output, viewer.string());
    // No temporary file is left beside the entry.
    EXPECT_FALSE(std::filesystem::exists(places().userFolder / "tarvex.desktop.new"));
}

TEST_F(Autostart, TurningItOffRemovesTheEntryAndCreatesNoFolder)
{
    // Turning it off with nothing to remove still succeeds and creates no user folder.
    EXPECT_TRUE(ApplyAutostart(false, "/opt/station/tarvex", places()));
    EXPECT_FALSE(std::filesystem::exists(places().userFolder));
    ASSERT_TRUE(ApplyAutostart(true, "/opt/station/tarvex", places()));
    // A machine-wide entry is also removed when autostart is turned off.
    std::filesystem::create_directories(places().machineFolders[0]);
    std::ofstream(places().machineFolders[0] / kAutostartFile) << "[Desktop Entry]\n";
    EXPECT_TRUE(ApplyAutostart(false, "/opt/station/tarvex", places()));
    EXPECT_FALSE(std::filesystem::exists(places().userFolder / kAutostartFile));
    EXPECT_FALSE(std::filesystem::exists(places().machineFolders[0] / kAutostartFile));
}

TEST_F(Autostart, ExecArgumentsAreQuotedAndEscaped)
{
    EXPECT_EQ(DesktopExecArgument("/a b/t"), "\"/a b/t\"");
    // The dollar sign gets a backslash inside the quotes, and the desktop entry's string escaping
    // doubles that backslash, giving the two seen here.
    EXPECT_EQ(DesktopExecArgument("/a$b/t"), "\"/a\\\\$b/t\"");
    // A percent sign is doubled so a launcher does not read it as a field code.
    EXPECT_EQ(DesktopExecArgument("/100%/t"), "\"/100%%/t\"");
}

} // namespace
