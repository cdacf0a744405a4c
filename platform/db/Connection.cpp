/*
 * Implements Connection on SQLite built with the SQLCipher codec. open checks the file, opens it,
 * sets the key and busy timeout, proves the key by reading the schema, and switches writable
 * connections to WAL. Every prepared statement goes through translateJetSql, but executeScript
 * does not. The handle is a shared_ptr with a close_v2 deleter, so Statements built by prepare
 * share it with the connection.
 */
#include "platform/db/Connection.h"

#include "platform/db/DbError.h"
#include "platform/db/JetSql.h"

// Must come before sqlite3.h so the header declares sqlite3_key.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace platform::db {
namespace {

struct CloseDb {
    // close_v2 defers the real close until every statement on the handle is finalized.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

} // namespace

// Embedded quotes are doubled: a"b becomes "a""b".
std::string quoteName(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

void Connection::open(const std::filesystem::path& file, std::string_view key, OpenMode mode)
{
    // Closing first means a failed open leaves the connection closed, never on the old file.
    close();
    std::error_code ec;
    const bool exists = std::filesystem::is_regular_file(file, ec);
    // Existing and ReadOnly need the file to exist; CreateIfMissing checks only a file that is
    // already there.
    if (mode != OpenMode::CreateIfMissing || exists) {
        if (!exists)
            throw DbError("database file not found: " + file.string(), SQLITE_CANTOPEN);
        // SQLite takes an empty file for an empty database; for us it is a damaged one.
        if (std::filesystem::file_size(file, ec) == 0 || ec)
            throw DbError("database file is empty or unreadable: " + file.string(), SQLITE_NOTADB);
    }
    int flags = SQLITE_OPEN_NOMUTEX;
    flags |= mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (mode == OpenMode::CreateIfMissing)
        flags |= SQLITE_OPEN_CREATE;

    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    // Wrapped at once because SQLite may return a handle even when the open failed, and every
    // throw below must close it.
    std::shared_ptr<sqlite3> db(raw, CloseDb {});
    if (rc != SQLITE_OK)
        throw DbError(
            std::string("cannot open database: ") + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)), rc);
    if (sqlite3_key(raw, key.data(), static_cast<int>(key.size())) != SQLITE_OK)
        throw DbError("cannot set the database key", SQLITE_ERROR);
    sqlite3_busy_timeout(raw, static_cast<int>(kBusyTimeout.count()));
    // 0 keeps result codes primary, so DbError codes compare with the plain SQLITE_ constants.
    sqlite3_extended_result_codes(raw, 0);

    // Set before scalar, because prepare refuses a closed connection.
    db_ = db;
    path_ = file;
    try {
        // Reading the schema proves the key: a wrong key or garbage reads as "not a database".
        scalar("SELECT count(*) FROM sqlite_master");
        if (mode != OpenMode::ReadOnly) {
            // ReadOnly connections skip this because they cannot change the journal; others switch
            // only when the mode is not already WAL.
            const auto journal = upper(scalar("PRAGMA journal_mode").textOrEmpty());
            if (journal != "WAL")
                scalar("PRAGMA journal_mode=WAL");
        }
    } catch (const DbError& e) {
        // Undoes the assignment above so a wrong key leaves the object closed; the new error keeps
        // the original code.
        db_.reset();
        path_.clear();
        throw DbError("cannot read database " + file.filename().string() + ": " + e.what(), e.code());
    }
}

void Connection::close()
{
    db_.reset();
    path_.clear();
}

Statement Connection::prepare(std::string_view sql) const
{
    if (!db_)
        throw DbError("the connection is closed", SQLITE_MISUSE);
    return Statement(db_, translateJetSql(sql));
}

int Connection::execute(std::string_view sql, std::initializer_list<Value> params) const
{
    return execute(sql, std::span<const Value>(params.begin(), params.size()));
}

int Connection::execute(std::string_view sql, std::span<const Value> params) const
{
    auto st = prepare(sql);
    st.bindAll(params);
    // Steps until the statement has no more rows; any rows are discarded.
    while (st.step()) { }
    // Counts the rows changed by the most recent statement on this handle, which is the one just
    // run.
    return sqlite3_changes(db_.get());
}

void Connection::executeScript(std::string_view sql) const
{
    if (!db_)
        throw DbError("the connection is closed", SQLITE_MISUSE);
    const std::string text(sql);
    char* err = nullptr;
    // Runs every statement in the text, with no Jet translation.
    const int rc = sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw DbError(msg, rc);
    }
}

Value Connection::scalar(std::string_view sql, std::initializer_list<Value> params) const
{
    auto st = prepare(sql);
    st.bindAll(std::span<const Value>(params.begin(), params.size()));
    return st.step() ? st.column(0) : Value();
}

std::vector<std::string> Connection::tableNames() const
{
    std::vector<std::string> names;
    // The ESCAPE makes the underscore literal, so only names starting with sqlite_ are left out;
    // rowid order is creation order.
    auto st = prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                      "ESCAPE '\\' ORDER BY rowid");
    while (st.step())
        names.push_back(st.column(0).textOrEmpty());
    return names;
}

bool Connection::hasTable(std::string_view table) const
{
    // COLLATE NOCASE lets "Users" find a table created as users.
    return !scalar(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE", { Value(table) })
                .isNull();
}

std::vector<ColumnInfo> Connection::columns(std::string_view table) const
{
    std::vector<ColumnInfo> cols;
    // The engine's SQLite has no table-valued pragmas; the name is quoted, not bound.
    auto st = prepare("PRAGMA table_info(" + quoteName(table) + ")");
    int pkCount = 0;
    int pkIndex = -1;
    while (st.step()) {
        ColumnInfo c;
        c.name = st.column(1).textOrEmpty();
        c.declaredType = st.column(2).textOrEmpty();
        c.notNull = st.column(3).toInt64() != 0;
        c.hasDefault = !st.column(4).isNull();
        // Column 5 is the column's place in the primary key, 0 when not in it. Only a one-column
        // INTEGER key is marked; with two key columns, pkCount is 2 and none is. pkIndex is valid
        // whenever pkCount is 1.
        if (st.column(5).toInt64() > 0) {
            ++pkCount;
            pkIndex = static_cast<int>(cols.size());
        }
        cols.push_back(std::move(c));
    }
    if (pkCount == 1 && upper(cols[pkIndex].declaredType) == "INTEGER")
        cols[pkIndex].autoIncrement = true;
    return cols;
}

int64_t Connection::lastInsertRowId() const
{
    return db_ ? sqlite3_last_insert_rowid(db_.get()) : 0;
}

std::string Connection::check(bool full) const
{
    auto st = prepare(full ? "PRAGMA integrity_check" : "PRAGMA quick_check");
    std::string out;
    while (st.step()) {
        if (!out.empty())
            out += '\n';
        out += st.column(0).textOrEmpty();
    }
    return out;
}

void Connection::backupTo(const std::filesystem::path& target, std::string_view key) const
{
    if (!db_)
        throw DbError("the connection is closed", SQLITE_MISUSE);
    Connection dest;
    // An existing target must already open with this key; dest closes when the function returns.
    dest.open(target, key, OpenMode::CreateIfMissing);
    sqlite3_backup* b = sqlite3_backup_init(dest.db_.get(), "main", db_.get(), "main");
    if (!b)
        throw DbError(std::string("cannot start the copy: ") + sqlite3_errmsg(dest.db_.get()));
    int rc = SQLITE_OK;
    do {
        // -1 copies all remaining pages in one step; on BUSY or LOCKED it sleeps 20 ms and
        // retries. Any other code ends the loop.
        rc = sqlite3_backup_step(b, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(20);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    // Called before the result check, so the copy is released on failure too.
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        throw DbError(std::string("copy failed: ") + sqlite3_errstr(rc), rc);
}

} // namespace platform::db
