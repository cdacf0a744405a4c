/*
 * Builds each test's database folder inside a temporary application folder. Both templates are
 * created from the schema with the fixture key and copied to the live file names. The globals are
 * then reset and the database is opened through InitialDB.
 */
#include "common/db/tests/DbFixture.h"

#include "common/app/AppGlobals.h"
#include "common/db/Schema.h"
#include "platform/db/DatabasePassword.h"
#include "tests/support/ProcessRunner.h"

#include <cstdlib>

namespace dbtest {

void DbFixture::SetUp()
{
    ::unsetenv(platform::db::kDatabasePasswordVariable);
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1); // no settings file of the user
    common::app::setAppFolder(dir.path());
    std::filesystem::create_directories(folder());
    common::db::CreateDatabase(folder() / "Database.mdb.tmp", "Database.mdb", kKey);
    common::db::CreateDatabase(folder() / "SystemLog.mdb.tmp", "SystemLog.mdb", kKey);
    std::filesystem::copy_file(folder() / "Database.mdb.tmp", db());
    std::filesystem::copy_file(folder() / "SystemLog.mdb.tmp", Module_DB_Access::SystemLogFile());
    Module_DB_Access::ResetGlobals();
    ASSERT_EQ(Module_DB_Access::InitialDB(), 1);
}

void DbFixture::TearDown()
{
    Module_DB_Access::ReleaseDB();
}

platform::db::Connection DbFixture::open(const std::filesystem::path& file) const
{
    platform::db::Connection c;
    c.open(file, kKey);
    return c;
}

std::string DbFixture::shell(const std::filesystem::path& file, const std::string& sql) const
{
    // The key goes in through -cmd so the shell applies it before running sql on the encrypted
    // file; only the output text is returned.
    return dv::test::runProcess(
        { "sqlcipher", "-cmd", std::string("PRAGMA key = '") + kKey + "'", file.string(), sql })
        .output;
}

} // namespace dbtest
