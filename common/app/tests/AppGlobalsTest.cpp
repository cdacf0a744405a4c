/*
 * Checks the order of the application-folder sources and the anonymous start value of the login
 * user.
 */
#include "common/app/AppGlobals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

std::filesystem::path resolve(std::vector<const char*> args)
{
    // resolveAppFolder takes a span of char*, so the literals are cast. The function only reads
    // through them.
    std::vector<char*> argv;
    for (const char* a : args)
        argv.push_back(const_cast<char*>(a));
    return common::app::resolveAppFolder(argv);
}

TEST(AppFolder, CommandLineThenEnvironmentThenExecutableFolder)
{
    ::unsetenv("DRUMVANE_APP_FOLDER");
    // With no option and no environment value, the answer is the executable's folder.
    EXPECT_EQ(resolve({ "prog" }), std::filesystem::read_symlink("/proc/self/exe").parent_path());

    ::setenv("DRUMVANE_APP_FOLDER", "/srv/station/", 1);
    EXPECT_EQ(resolve({ "prog" }), "/srv/station/");
    EXPECT_EQ(resolve({ "prog", "--app-folder", "/opt/a" }), "/opt/a");
    EXPECT_EQ(resolve({ "prog", "--app-folder=/opt/b" }), "/opt/b");
    // A dangling option without a value does not count.
    EXPECT_EQ(resolve({ "prog", "--app-folder" }), "/srv/station/");
    ::unsetenv("DRUMVANE_APP_FOLDER");
}

TEST(LoginUser, StartsAnonymous)
{
    EXPECT_EQ(common::app::LoginUserName(), "Anonymous_Freeuser");
    common::app::setLoginUserName("admin");
    EXPECT_EQ(common::app::LoginUserName(), "admin");
    // The login name is process-wide, so it goes back to the anonymous user for any later test.
    common::app::setLoginUserName(common::app::kAnonymousUser);
}

} // namespace
