/*
 * Opens the configuration databases at start-up. When the normal open fails, it tells a locked
 * file apart before letting a restore replace anything.
 */
#include "common/startup/DatabaseOpen.h"

#include "common/log/Module_Log.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabasePassword.h"
#include "platform/db/DbError.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

namespace common::startup {

bool DatabaseIsBusy(const std::filesystem::path& file)
{
    try {
        platform::db::Connection c;
        c.open(file, platform::db::DatabasePassword());
        c.check();
        return false;
    } catch (const platform::db::DbError& e) {
        // Extended result codes keep the primary code in the low eight bits, so a busy or locked
        // variant reduces to SQLITE_BUSY or SQLITE_LOCKED.
        const int primary = e.code() & 0xff;
        return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    } catch (const std::exception&) {
        // Any other failure counts as not busy, which leaves the restore below free to run.
        return false;
    }
}

DatabaseOpenResult OpenConfigurationDatabase()
{
    DatabaseOpenResult r;
    if (Module_DB_Access::InitialDB() == 1) {
        r.opened = true;
        return r;
    }
    Module_DB_Access::ReleaseDB();
    // The first busy file stops the start-up before either file is restored.
    for (const auto& file : { Module_DB_Access::DatabaseFile(), Module_DB_Access::SystemLogFile() })
        if (DatabaseIsBusy(file)) {
            r.reason = file.filename().string()
                + " is in use by another program (busy or locked); it is left as it is.";
            return r;
        }
    // restoredFrom is filled through the pointer and stays Nothing unless the restore sets it.
    r.opened = Module_DB_Access::OpenDatabasesWithRestore(&r.restoredFrom) == 1;
    if (!r.opened)
        r.reason = Module_DB_Access::DatabaseFile().string()
            + " cannot be opened, and no back-up or template (Database.mdb.tmp) could take its place.";
    return r;
}

} // namespace common::startup
