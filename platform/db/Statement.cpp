/*
 * Wraps one sqlite3_stmt. The constructor prepares it against a shared database handle, bind and
 * bindAll set its 1-based parameters from Value, step walks its rows, and column turns each result
 * cell back into a Value. The shared_ptr keeps the database handle alive as long as the statement,
 * and the Finalize deleter finalizes the statement when stmt_ goes.
 */
#include "platform/db/Statement.h"

#include "platform/db/DbError.h"

#include <sqlite3.h>

namespace platform::db {

void Statement::Finalize::operator()(sqlite3_stmt* s) const
{
    sqlite3_finalize(s);
}

Statement::Statement(std::shared_ptr<sqlite3> db, std::string_view sql)
    : db_(std::move(db))
{
    if (!db_)
        throw DbError("the connection is closed", SQLITE_MISUSE);
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    // The handle is stored before rc is checked, so stmt_ still finalizes it when preparation
    // fails.
    stmt_.reset(raw);
    if (rc != SQLITE_OK)
        throw DbError(sqlite3_errmsg(db_.get()), rc);
    // Text holding only whitespace or comments prepares with SQLITE_OK but yields no statement,
    // which is reported separately.
    if (!raw)
        throw DbError("empty SQL statement", SQLITE_MISUSE);
}

void Statement::bind(int index, const Value& value)
{
    sqlite3_stmt* s = stmt_.get();
    int rc = SQLITE_OK;
    // The variant's alternative picks the bind call; text and blob use SQLITE_TRANSIENT, so SQLite
    // copies the bytes and the Value need not outlive the statement.
    const auto& v = value.storage();
    if (std::holds_alternative<std::monostate>(v))
        rc = sqlite3_bind_null(s, index);
    else if (const auto* i = std::get_if<int64_t>(&v))
        rc = sqlite3_bind_int64(s, index, *i);
    else if (const auto* d = std::get_if<double>(&v))
        rc = sqlite3_bind_double(s, index, *d);
    else if (const auto* t = std::get_if<std::string>(&v))
        rc = sqlite3_bind_text64(s, index, t->data(), t->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    else if (const auto* b = std::get_if<Value::Blob>(&v))
        rc = sqlite3_bind_blob64(s, index, b->data(), b->size(), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        throw DbError("cannot bind parameter " + std::to_string(index) + ": " + sqlite3_errstr(rc), rc);
}

void Statement::bindAll(std::span<const Value> values)
{
    // The count must match exactly, so a missing value is reported instead of the statement
    // running with an unbound Null.
    if (static_cast<int>(values.size()) != sqlite3_bind_parameter_count(stmt_.get()))
        throw DbError("parameter count does not match the statement", SQLITE_RANGE);
    for (size_t i = 0; i < values.size(); ++i)
        bind(static_cast<int>(i + 1), values[i]);
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message is copied before sqlite3_reset, which can replace the connection's error text.
    const std::string msg = sqlite3_errmsg(db_.get());
    sqlite3_reset(stmt_.get());
    throw DbError(msg, rc);
}

void Statement::reset()
{
    sqlite3_reset(stmt_.get());
    // A reset alone keeps bound values; clearing them leaves every parameter Null until bound
    // again.
    sqlite3_clear_bindings(stmt_.get());
}

int Statement::columnCount() const
{
    return sqlite3_column_count(stmt_.get());
}

std::string Statement::columnName(int index) const
{
    const char* n = sqlite3_column_name(stmt_.get(), index);
    return n ? n : "";
}

std::string Statement::columnTable(int index) const
{
    const char* n = sqlite3_column_table_name(stmt_.get(), index);
    return n ? n : "";
}

Value Statement::column(int index) const
{
    sqlite3_stmt* s = stmt_.get();
    switch (sqlite3_column_type(s, index)) {
    case SQLITE_INTEGER:
        return Value(static_cast<long long>(sqlite3_column_int64(s, index)));
    case SQLITE_FLOAT:
        return Value(sqlite3_column_double(s, index));
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, index));
        // The length comes from sqlite3_column_bytes, so text with embedded NUL bytes is kept
        // whole.
        return Value(std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, index))));
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, index));
        const int n = sqlite3_column_bytes(s, index);
        return Value(Value::Blob(p, p + n));
    }
    default:
        // SQLITE_NULL falls here and reads as a Null Value.
        return Value();
    }
}

} // namespace platform::db
