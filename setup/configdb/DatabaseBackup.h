#pragma once
// The back-ups kept beside the configuration database: Database_Backup1.mdb (newest) and
// Database_Backup2.mdb. Made through the database's online back-up, so pages still in the
// write-ahead log are in the copy.
#include <filesystem>

namespace setup::configdb {

enum class BackupOutcome { Rotated, DatabaseUnreadable, CopyFailed };

// Copies `database` into a temporary file, then Backup1 becomes Backup2 (the old Backup2
// goes) and the copy becomes Backup1. A database that does not open with the key, or a
// copy that fails, leaves the back-ups as they are.
BackupOutcome RotateBackups(const std::filesystem::path& database);

} // namespace setup::configdb
