#pragma once
// The database core of both programs: the connections to Database.mdb and SystemLog.mdb
// with the one shared recordset, the loaders of the system-wide tables, and the
// conversion of an older database. Everything runs on the user-interface thread; every
// procedure traps its own errors and writes them to the log (kind 1, "Module_DB_Access - <name>").
#include "common/db/Globals.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace Module_DB_Access {

// ---- Connections ----
// The files, under AppFolder()/Database.
std::filesystem::path DatabaseFolder();
std::filesystem::path DatabaseFile(); // Database.mdb
std::filesystem::path SystemLogFile(); // SystemLog.mdb

// 1 when both connections are open, 0 after an error (logged). Replaces all four objects.
int16_t InitialDB();
// 1 when the shared recordset is open on the table (keyset cursor), 0 after an error.
int32_t OpenRecset(std::string_view table);
void CloseDB();
void ReleaseDB();
std::string GetZeroString(int16_t count);
void ClearReset();

// The shared objects; null before InitialDB and after ReleaseDB.
platform::db::Connection* DBConnection();
platform::db::Recordset* DBRecordset();
platform::db::Connection* SystemLogConnection();
platform::db::Recordset* SystemLogRecordset();

// What the start-up of both programs does when InitialDB gives 0: Database.mdb is
// replaced by the first of Database_Backup1.mdb, Database_Backup2.mdb and the template
// Database.mdb.tmp that opens with the key, and InitialDB runs again. An unreadable
// Database.mdb is first kept as "<seconds>.Database.mdb.damaged"; a Database.mdb that
// opens is never replaced (a missing or unreadable SystemLog.mdb is made anew from
// SystemLog.mdb.tmp instead). Returns InitialDB's last result.
enum class RestoredFrom { Nothing, Backup1, Backup2, Template, NoSource };
int16_t OpenDatabasesWithRestore(RestoredFrom* restoredFrom = nullptr);

// ---- Server table ----
void GetKDTEx();
bool CheckInitialRun();
void FishEyeModeListPaser(std::vector<FisheyeModeInfo>& modes, const std::string& listText);
// The control host's reset of its protocol connection table (one entry, server -1, ...),
// run by GetKDTEx after it opened table KDT. Set by the host; empty by default.
void SetProConnectionTableReset(std::function<void()> reset);

// ---- System defaults ----
int32_t GetBasicDefault();

// ---- Users, groups and channel rights ----
int32_t GetUser();
void GetGroupPrivilege();
void GetNVRPrivilege();
// The stored form of a user password (libsodium crypto_pwhash_str, "$argon2id$...").
// Throws std::runtime_error when hashing fails (out of memory).
std::string HashUserPassword(std::string_view password);
bool IsPasswordHash(std::string_view stored);
// The login and unlock check: true when user index `index` of UserList has this password.
// A password still stored in the clear (an older database) is compared once and, when it
// matches, replaced by its hash in UserList and in table UserData.
bool CheckUserPassword(size_t index, std::string_view typed);

// ---- Notification servers ----
void GetListenServer();

// ---- Conversion ----
// What the conversion shows while it works: the program's progress dialog.
class ConversionProgress {
public:
    virtual ~ConversionProgress() = default;
    virtual void begin(const std::string& title) = 0;
    virtual void setCaption(const std::string& caption) = 0;
    virtual void pumpMessages() = 0;
    virtual void end() = 0;
};
inline constexpr const char* kCurrentDBVersion = "1.0.2.1";
// Compares dotted version texts number by number ("1.0.10.1" > "1.0.2.1");
// a component that is not a number sorts before every number. <0, 0, >0.
int CompareDBVersion(std::string_view a, std::string_view b);
// Replaces Database.mdb by a copy of the template, carrying the old rows over when
// convert is set, and keeps the old file as "<seconds>.Database.mdb". 1 done, -1 a file
// step failed or the database is newer than this program (refused, file kept), 0 the
// progress display failed.
int32_t UpdateDatabase(
    ConversionProgress* progress, bool convert, const std::string& title = "Update Database ...");

} // namespace Module_DB_Access
