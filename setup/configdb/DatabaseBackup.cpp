/*
 * Keeps two rotating copies of the configuration database. RotateBackups opens it read-only with
 * the database password and requires the integrity check to answer "ok". It copies it through the
 * connection's back-up into Database_Backup1.mdb.new, and only then moves Backup1 to Backup2 and
 * renames the copy to Backup1. Each failure before the renames returns early with the existing
 * back-ups untouched.
 */
#include "setup/configdb/DatabaseBackup.h"

#include "common/log/Module_Log.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabasePassword.h"

#include <system_error>

namespace setup::configdb {
namespace {

constexpr const char* kLabel = "Form_Initial - Form_QueryUnload";

// Deletes a database file with its "-wal" and "-shm" companions; errors, such as a missing file,
// go into ec and are not checked.
void removeWithSides(const std::filesystem::path& file)
{
    std::error_code ec;
    for (const char* side : { "", "-wal", "-shm" }) {
        auto p = file;
        p += side;
        std::filesystem::remove(p, ec);
    }
}

} // namespace

BackupOutcome RotateBackups(const std::filesystem::path& database)
{
    const auto folder = database.parent_path();
    const auto backup1 = folder / "Database_Backup1.mdb";
    const auto backup2 = folder / "Database_Backup2.mdb";
    const auto temp = folder / "Database_Backup1.mdb.new";
    const std::string key = platform::db::DatabasePassword();
    platform::db::Connection source;
    try {
        source.open(database, key, platform::db::OpenMode::ReadOnly);
        if (source.check() != "ok")
            throw std::runtime_error("Database.mdb is damaged");
    } catch (const std::exception& e) {
        Module_Log::LogError(kLabel, std::string("back-ups left as they are: ") + e.what());
        return BackupOutcome::DatabaseUnreadable;
    }
    try {
        // A temporary copy left from an earlier run is cleared first, so the back-up starts on an
        // empty file.
        removeWithSides(temp);
        source.backupTo(temp, key);
        source.close();
    } catch (const std::exception& e) {
        removeWithSides(temp);
        Module_Log::LogError(kLabel, std::string("back-up failed, back-ups left as they are: ") + e.what());
        return BackupOutcome::CopyFailed;
    }
    std::error_code ec;
    if (std::filesystem::exists(backup1, ec)) {
        removeWithSides(backup2);
        std::filesystem::rename(backup1, backup2, ec);
    }
    // Clears Backup1 and its side files so the rename has a free target and no stale -wal or -shm
    // file sits beside the new copy.
    removeWithSides(backup1);
    std::filesystem::rename(temp, backup1, ec);
    // ec here holds the outcome of the rename into Backup1.
    if (ec) {
        Module_Log::LogError(kLabel, "cannot name the new back-up: " + ec.message());
        return BackupOutcome::CopyFailed;
    }
    return BackupOutcome::Rotated;
}

} // namespace setup::configdb
