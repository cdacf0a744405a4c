/*
 * Holds one shared connection and one recordset for the main database, and the same pair for the
 * system log. Their files come from the application folder. InitialDB creates and opens them, and
 * must come before OpenRecset. OpenRecset reuses the single recordset, so opening a table closes
 * the one opened before. CloseDB closes the recordset and connection but keeps the objects, and
 * OpenRecset can then reopen from the stored path. ReleaseDB destroys them.
 * OpenDatabasesWithRestore handles files that do not open by setting them aside and copying in a
 * backup or template. These calls also return 1 or 0 and log failures, instead of throwing.
 */
#include "common/app/AppGlobals.h"
#include "common/db/Module_DB_Access.h"
#include "common/db/internal/DbSteps.h"
#include "platform/db/DatabasePassword.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"

#include <chrono>
#include <optional>
#include <system_error>

namespace Module_DB_Access {
namespace {

using platform::db::Connection;
using platform::db::Recordset;

struct Shared {
    std::optional<Connection> db;
    std::optional<Recordset> dbRecordset;
    std::optional<Connection> systemLog;
    std::optional<Recordset> systemLogRecordset;
    std::filesystem::path dbPath; // kept so that OpenRecset can reopen after CloseDB
};

Shared& shared()
{
    static Shared s;
    return s;
}

constexpr const char* kLabelInitialDB = "Module_DB_Access - InitialDB";
constexpr const char* kLabelOpenRecset = "Module_DB_Access - OpenRecset";

} // namespace

std::filesystem::path DatabaseFolder()
{
    return common::app::AppFolder() / "Database";
}
std::filesystem::path DatabaseFile()
{
    return DatabaseFolder() / "Database.mdb";
}
std::filesystem::path SystemLogFile()
{
    return DatabaseFolder() / "SystemLog.mdb";
}

// This is null before InitialDB and after ReleaseDB. The three accessors below work the same way.
Connection* DBConnection()
{
    return shared().db ? &*shared().db : nullptr;
}
Recordset* DBRecordset()
{
    return shared().dbRecordset ? &*shared().dbRecordset : nullptr;
}
Connection* SystemLogConnection()
{
    return shared().systemLog ? &*shared().systemLog : nullptr;
}
Recordset* SystemLogRecordset()
{
    return shared().systemLogRecordset ? &*shared().systemLogRecordset : nullptr;
}

int16_t InitialDB()
{
    auto& s = shared();
    try {
        // Emplacing replaces any objects from an earlier call, so each InitialDB starts from new,
        // unopened objects.
        s.db.emplace();
        s.dbRecordset.emplace();
        s.systemLog.emplace();
        s.systemLogRecordset.emplace();
        const std::string key = platform::db::DatabasePassword();
        s.dbPath = DatabaseFile();
        s.db->open(s.dbPath, key);
        // A file cut short still opens; its missing pages show up here.
        if (const auto problems = s.db->check(); problems != "ok") {
            s.db->close();
            throw platform::db::DbError("Database.mdb is damaged: " + problems.substr(0, 200));
        }
        s.systemLog->open(SystemLogFile(), key);
        return 1;
    } catch (const std::exception& e) {
        Module_Log::LogError(kLabelInitialDB, e.what());
        return 0;
    }
}

int32_t OpenRecset(std::string_view table)
{
    auto& s = shared();
    try {
        if (!s.db || !s.dbRecordset)
            throw platform::db::DbError("the database objects do not exist");
        // This reopens after CloseDB from dbPath, which InitialDB stored.
        if (!s.db->isOpen())
            s.db->open(s.dbPath, platform::db::DatabasePassword());
        s.dbRecordset->close();
        s.dbRecordset->openTable(*s.db, table);
        return 1;
    } catch (const std::exception& e) {
        // The recordset is closed on failure too, so no earlier table stays open under the shared
        // recordset.
        if (s.dbRecordset)
            s.dbRecordset->close();
        Module_Log::LogError(kLabelOpenRecset, e.what());
        return 0;
    }
}

void CloseDB()
{
    auto& s = shared();
    detail::step("Module_DB_Access - CloseDB", [&] {
        if (s.dbRecordset)
            s.dbRecordset->close();
    });
    detail::step("Module_DB_Access - CloseDB", [&] {
        if (s.db)
            s.db->close();
    });
}

void ReleaseDB()
{
    auto& s = shared();
    s.db.reset();
    s.dbRecordset.reset();
    s.systemLog.reset();
    s.systemLogRecordset.reset();
}

// GetZeroString(3) gives "000". Zero or a negative count gives an empty text.
std::string GetZeroString(int16_t count)
{
    return count > 0 ? std::string(static_cast<size_t>(count), '0') : std::string();
}

void ClearReset()
{
    auto& s = shared();
    detail::step("Module_DB_Access - ClearReset", [&] {
        if (!s.db || !s.dbRecordset)
            throw platform::db::DbError("the database objects do not exist");
        s.dbRecordset->close();
        s.dbRecordset->openQuery(*s.db, "SELECT * FROM EventLog WHERE bReset = False");
        // The query only counts the unreset rows, and with none there is no transaction. The
        // recordset is left open on this query.
        if (s.dbRecordset->recordCount() == 0)
            return;
        platform::db::Transaction t(*s.db);
        s.db->execute("UPDATE EventLog SET bReset = True WHERE bReset = False");
        t.commit();
    });
}

// ---- Restore ----
namespace {

int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A file name in the folder that does not exist yet: "<seconds>.<name><suffix>".
std::filesystem::path freeName(
    const std::filesystem::path& folder, const std::string& name, const std::string& suffix)
{
    const auto base = std::to_string(nowSeconds()) + "." + name + suffix;
    std::filesystem::path p = folder / base;
    // If "<secs>.Database.mdb.damaged" exists, ".1" is added, then ".2", and so on, until a name
    // is free.
    for (int n = 1; std::filesystem::exists(p); ++n)
        p = folder / (base + "." + std::to_string(n));
    return p;
}

bool opensWithKey(const std::filesystem::path& file)
{
    // Opens the file with the database key on a temporary connection. It answers true only when
    // the integrity check returns "ok", and false on any exception.
    try {
        Connection c;
        c.open(file, platform::db::DatabasePassword());
        return c.check() == "ok";
    } catch (const std::exception&) {
        return false;
    }
}

// Puts a readable copy of source in the place of target (through a temporary file, so
// target is never half written). False when source is missing or unreadable.
bool restoreFrom(const std::filesystem::path& source, const std::filesystem::path& target)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(source, ec))
        return false;
    auto temp = target;
    temp += ".restoring";
    // A leftover temporary file from an earlier attempt is removed before copying.
    std::filesystem::remove(temp, ec);
    if (!std::filesystem::copy_file(source, temp, std::filesystem::copy_options::overwrite_existing, ec)
        || !opensWithKey(temp)) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    // The -wal and -shm side files of both the target and the temporary file are removed, so old
    // side files are not paired with the copied file.
    for (const char* side : { "-wal", "-shm" }) {
        auto p = target;
        p += side;
        std::filesystem::remove(p, ec);
        auto t = temp;
        t += side;
        std::filesystem::remove(t, ec);
    }
    // Rename puts the checked copy in place in one step. False comes only from a failed rename.
    std::filesystem::rename(temp, target, ec);
    return !ec;
}

void setAside(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return;
    std::filesystem::rename(file, freeName(file.parent_path(), file.filename().string(), ".damaged"), ec);
    // If the rename fails, the unreadable file stays where it was, and the restore that follows
    // copies over it.
    if (ec)
        Module_Log::LogError(
            kLabelInitialDB, "cannot keep the unreadable " + file.filename().string() + ": " + ec.message());
}

} // namespace

int16_t OpenDatabasesWithRestore(RestoredFrom* restoredFrom)
{
    // The report starts as Nothing. It changes only if the main database itself has to be
    // replaced, and a restored system log is never reported.
    if (restoredFrom)
        *restoredFrom = RestoredFrom::Nothing;
    if (InitialDB() == 1)
        return 1;
    // The shared objects are dropped before files are tested, moved or replaced.
    ReleaseDB();
    const auto folder = DatabaseFolder();
    if (!opensWithKey(DatabaseFile())) {
        setAside(DatabaseFile());
        // The sources are tried in order, and the first one that copies and passes the check wins.
        // If none works, the report is NoSource and the final InitialDB returns 0.
        const std::pair<const char*, RestoredFrom> sources[] = {
            { "Database_Backup1.mdb", RestoredFrom::Backup1 },
            { "Database_Backup2.mdb", RestoredFrom::Backup2 },
            { "Database.mdb.tmp", RestoredFrom::Template },
        };
        RestoredFrom from = RestoredFrom::NoSource;
        for (const auto& [name, kind] : sources) {
            if (restoreFrom(folder / name, DatabaseFile())) {
                from = kind;
                break;
            }
        }
        if (restoredFrom)
            *restoredFrom = from;
    }
    if (!opensWithKey(SystemLogFile())) {
        setAside(SystemLogFile());
        restoreFrom(folder / "SystemLog.mdb.tmp", SystemLogFile());
    }
    // A second InitialDB gives the result, so a restored file still has to open and pass the
    // check.
    return InitialDB();
}

} // namespace Module_DB_Access
