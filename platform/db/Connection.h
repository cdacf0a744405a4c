#pragma once
// A connection to one SQLCipher database file, keyed with the database password.
// Several processes may open the same file: the journal is WAL and a busy connection
// waits up to busyTimeout before it gives up. Copies are shared handles: a recordset
// keeps the file open until it closes, even after the connection was closed.
#include "platform/db/Statement.h"
#include "platform/db/Value.h"

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace platform::db {

enum class OpenMode {
    Existing, // the file must exist and be a database readable with the key
    CreateIfMissing, // a missing file becomes a new empty database
    ReadOnly, // an existing file, no writes
};

struct ColumnInfo {
    std::string name;
    std::string declaredType;
    bool notNull = false;
    bool hasDefault = false;
    bool autoIncrement = false; // the table's INTEGER PRIMARY KEY: the engine numbers it
};

class Connection {
public:
    static constexpr std::chrono::milliseconds kBusyTimeout { 5000 };

    Connection() = default;

    // Opens (or with CreateIfMissing creates) the file with the key. Throws DbError when
    // the file is missing, empty, not a database or keyed with another password.
    void open(const std::filesystem::path& file, std::string_view key, OpenMode mode = OpenMode::Existing);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    const std::filesystem::path& path() const { return path_; }

    // Runs one statement written in Jet or SQLite SQL with bound parameters; returns the
    // number of rows changed.
    int execute(std::string_view sql, std::initializer_list<Value> params = {}) const;
    int execute(std::string_view sql, std::span<const Value> params) const;
    // Prepares one statement (Jet forms translated).
    Statement prepare(std::string_view sql) const;
    // Runs several statements without parameters (schema scripts).
    void executeScript(std::string_view sql) const;
    // First column of the first row, Null when there is no row.
    Value scalar(std::string_view sql, std::initializer_list<Value> params = {}) const;

    std::vector<std::string> tableNames() const; // user tables, in creation order
    bool hasTable(std::string_view table) const;
    std::vector<ColumnInfo> columns(std::string_view table) const;
    int64_t lastInsertRowId() const;

    // "ok" or the problems PRAGMA quick_check / integrity_check reports.
    std::string check(bool full = false) const;
    // Copies the whole database into another file keyed the same way (safe while others
    // write: it goes through the engine, not the file system).
    void backupTo(const std::filesystem::path& target, std::string_view key) const;

    std::shared_ptr<sqlite3> handle() const { return db_; }

private:
    std::shared_ptr<sqlite3> db_;
    std::filesystem::path path_;
};

// Double-quotes a table or column name for SQL text (names are never bound).
std::string quoteName(std::string_view name);

} // namespace platform::db
