/*
 * Implements the recordset's two cursors over one connection. openTable reads the table's rowids
 * into keys_ once, and loadCurrent then re-reads the row at pos_ through the prepared fetch_
 * statement. openQuery instead copies the whole result into rows_. Each open first calls close(),
 * and names_ with index_ maps case-folded column names to positions. Edits collect in pending_
 * (adding_ marks a new row) and reach the table only through update(), which flushPending runs
 * before each move and before addNew.
 */
#include "platform/db/Recordset.h"

#include "platform/db/DbError.h"

#include <algorithm>
#include <cctype>

namespace platform::db {
namespace {

// Goes through unsigned char, so bytes above 127 never reach std::tolower as negative values.
std::string lower(std::string_view s)
{
    std::string out(s);
    std::transform(
        out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

} // namespace

// Returns every member to the unopened state, with pos_ at -1 so bof() is true; each open calls
// this first.
void Recordset::close()
{
    open_ = false;
    fetch_.reset();
    conn_.close();
    table_.clear();
    names_.clear();
    index_.clear();
    keys_.clear();
    rows_.clear();
    current_.clear();
    currentValid_ = false;
    deletedCurrent_ = false;
    pos_ = -1;
    pending_.clear();
    adding_ = false;
}

void Recordset::openTable(
    const Connection& connection, std::string_view table, std::string_view orderByColumn)
{
    // Because close() runs first, a throw anywhere below leaves the recordset closed, as the test
    // checks after opening a missing table.
    close();
    if (!connection.isOpen())
        throw DbError("the connection is closed");
    if (table.empty() || !connection.hasTable(table))
        throw DbError("table not found: " + std::string(table));
    // Positions follow the order of connection.columns; emplace keeps the first position if two
    // names differ only in case.
    for (const auto& c : connection.columns(table)) {
        index_.emplace(lower(c.name), static_cast<int>(names_.size()));
        names_.push_back(c.name);
    }
    // rowid breaks ties, so rows with equal sort values keep a fixed order; e.g. two rows with
    // iNum 3 come out by rowid.
    std::string keySql = "SELECT rowid FROM " + quoteName(table);
    if (!orderByColumn.empty()) {
        // An unknown sort column makes indexOf throw before any SQL runs.
        const int col = indexOf(orderByColumn);
        keySql += " ORDER BY " + quoteName(names_[col]) + ", rowid";
    } else {
        keySql += " ORDER BY rowid";
    }
    // The keyset is read only here. Rows others add later are not in keys_, but changes others
    // make to listed rows are seen when loadCurrent re-reads them.
    auto keys = connection.prepare(keySql);
    while (keys.step())
        keys_.push_back(keys.column(0).toInt64());
    conn_ = connection;
    table_ = std::string(table);
    fetch_.emplace(connection.prepare("SELECT * FROM " + quoteName(table) + " WHERE rowid = ?"));
    open_ = true;
    pos_ = 0;
    // Row 0 is loaded at once, so field() works without a move; on an empty table currentValid_
    // stays false.
    loadCurrent();
}

void Recordset::openQuery(const Connection& connection, std::string_view sql, std::span<const Value> params)
{
    close();
    // prepare or bindAll (on a parameter count mismatch) can throw here, which leaves the
    // recordset closed.
    auto st = connection.prepare(sql);
    st.bindAll(params);
    for (int i = 0; i < st.columnCount(); ++i) {
        index_.emplace(lower(st.columnName(i)), i);
        names_.push_back(st.columnName(i));
    }
    // Every row is stepped out now, so later changes to the table do not alter recordCount() or
    // field().
    while (st.step()) {
        std::vector<Value> row;
        row.reserve(names_.size());
        for (int i = 0; i < st.columnCount(); ++i)
            row.push_back(st.column(i));
        rows_.push_back(std::move(row));
    }
    conn_ = connection;
    open_ = true;
    pos_ = 0;
}

void Recordset::requireOpen() const
{
    if (!open_)
        throw DbError("operation is not allowed when the object is closed");
}

void Recordset::requireTable() const
{
    requireOpen();
    // A query cursor has an empty table_, and that is what makes it read-only.
    if (table_.empty())
        throw DbError("the recordset is read-only");
}

int64_t Recordset::recordCount() const
{
    requireOpen();
    // Table cursors count keys_, which shrinks on deleteRow and grows when update() inserts; query
    // cursors count the copied rows.
    return static_cast<int64_t>(table_.empty() ? rows_.size() : keys_.size());
}

bool Recordset::eof() const
{
    requireOpen();
    // While a new row is being built the cursor is never at EOF.
    if (adding_)
        return false;
    return pos_ >= recordCount();
}

void Recordset::loadCurrent()
{
    // Clearing first means a position outside keys_, or a row another opener deleted (step finds
    // nothing), leaves currentValid_ false, so field() throws.
    currentValid_ = false;
    current_.clear();
    if (table_.empty() || pos_ < 0 || pos_ >= static_cast<int64_t>(keys_.size()))
        return;
    // Reset before binding clears any earlier step; reset after reading so no read stays open
    // between moves.
    fetch_->reset();
    fetch_->bind(1, Value(static_cast<long long>(keys_[pos_])));
    if (fetch_->step()) {
        current_.reserve(names_.size());
        for (int i = 0; i < fetch_->columnCount(); ++i)
            current_.push_back(fetch_->column(i));
        currentValid_ = true;
    }
    fetch_->reset();
}

void Recordset::flushPending()
{
    // An addNew with no setField still inserts a row of defaults, because adding_ alone triggers
    // update().
    if (adding_ || !pending_.empty())
        update();
}

void Recordset::moveFirst()
{
    requireOpen();
    flushPending();
    deletedCurrent_ = false;
    pos_ = 0;
    loadCurrent();
}

void Recordset::moveNext()
{
    requireOpen();
    flushPending();
    // deleteRow erased the key, so pos_ already names the next row; e.g. keys [1,2,3] at pos_ 1
    // become [1,3] after a delete, and row 3 is now at pos_ 1.
    if (deletedCurrent_) {
        // The row after a deleted one has moved into its place.
        deletedCurrent_ = false;
        loadCurrent();
        return;
    }
    if (eof())
        throw DbError("either BOF or EOF is true, or the current record has been deleted");
    ++pos_;
    loadCurrent();
}

void Recordset::moveTo(int64_t index)
{
    requireOpen();
    flushPending();
    // Flushing comes before the range check, so a just-inserted row counts in recordCount() and
    // can be the target.
    if (index < 0 || index >= recordCount())
        throw DbError("row " + std::to_string(index) + " is outside the recordset");
    deletedCurrent_ = false;
    pos_ = index;
    loadCurrent();
}

int Recordset::indexOf(std::string_view name) const
{
    // Lower-case lookup matches the keys index_ was filled with.
    const auto it = index_.find(lower(name));
    if (it == index_.end())
        throw DbError("item cannot be found in the collection: " + std::string(name));
    return it->second;
}

bool Recordset::hasField(std::string_view name) const
{
    return index_.contains(lower(name));
}

Value Recordset::field(std::string_view name) const
{
    requireOpen();
    return field(indexOf(name));
}

Value Recordset::field(int index) const
{
    requireOpen();
    if (index < 0 || index >= static_cast<int>(names_.size()))
        throw DbError("field index outside the recordset");
    // Unsaved edits are read back before stored values; on a new row, fields not yet set read as
    // Null.
    if (const auto it = pending_.find(index); it != pending_.end())
        return it->second;
    if (adding_)
        return Value();
    if (table_.empty()) {
        // A position past the last copied row throws rather than indexing out of range.
        if (pos_ < 0 || pos_ >= static_cast<int64_t>(rows_.size()))
            throw DbError("either BOF or EOF is true, or the current record has been deleted");
        return rows_[pos_][index];
    }
    // On a table cursor, a position off the end or a just-deleted row throws here.
    if (!currentValid_ || deletedCurrent_)
        throw DbError("either BOF or EOF is true, or the current record has been deleted");
    return current_[index];
}

void Recordset::addNew()
{
    requireTable();
    // Saves any edit to the current row, or a previous new row, before the new one starts.
    flushPending();
    adding_ = true;
    pending_.clear();
}

void Recordset::setField(std::string_view name, Value value)
{
    requireTable();
    const int i = indexOf(name);
    // The name is checked first, so an unknown field throws even when the cursor is off the end.
    if (!adding_ && (!currentValid_ || deletedCurrent_))
        throw DbError("either BOF or EOF is true, or the current record has been deleted");
    // Setting the same column twice keeps the last value.
    pending_[i] = std::move(value);
}

void Recordset::cancelUpdate()
{
    pending_.clear();
    adding_ = false;
}

void Recordset::update()
{
    requireTable();
    // The edit is taken and cleared before any SQL runs, so if execute throws, the edit is dropped
    // and the next move does not retry it.
    auto pending = std::move(pending_);
    pending_.clear();
    const bool adding = adding_;
    adding_ = false;
    std::vector<Value> params;
    std::string sql;
    if (adding) {
        if (pending.empty()) {
            sql = "INSERT INTO " + quoteName(table_) + " DEFAULT VALUES";
        } else {
            std::string cols, marks;
            // std::map gives ascending column order; each column gets one ? and its value in that
            // same order, so values are bound rather than put into the text.
            for (auto& [col, v] : pending) {
                cols += (cols.empty() ? "" : ", ") + quoteName(names_[col]);
                marks += marks.empty() ? "?" : ", ?";
                params.push_back(std::move(v));
            }
            sql = "INSERT INTO " + quoteName(table_) + " (" + cols + ") VALUES (" + marks + ")";
        }
        conn_.execute(sql, params);
        // The new rowid joins the keyset and the cursor moves to it; e.g. with 3 keys the new row
        // is at pos_ 3.
        keys_.push_back(conn_.lastInsertRowId());
        pos_ = static_cast<int64_t>(keys_.size()) - 1;
        deletedCurrent_ = false;
        loadCurrent();
        return;
    }
    // Updating an existing row with no edits writes nothing.
    if (pending.empty())
        return;
    if (!currentValid_ || deletedCurrent_)
        throw DbError("either BOF or EOF is true, or the current record has been deleted");
    std::string sets;
    for (auto& [col, v] : pending) {
        sets += (sets.empty() ? "" : ", ") + quoteName(names_[col]) + " = ?";
        params.push_back(std::move(v));
    }
    // The row's key goes last, matching the WHERE rowid = ? after the SET list.
    params.emplace_back(static_cast<long long>(keys_[pos_]));
    conn_.execute("UPDATE " + quoteName(table_) + " SET " + sets + " WHERE rowid = ?", params);
    loadCurrent();
}

void Recordset::deleteRow()
{
    requireTable();
    // Pending edits are discarded, not written, before the delete.
    pending_.clear();
    adding_ = false;
    if (!currentValid_ || deletedCurrent_)
        throw DbError("either BOF or EOF is true, or the current record has been deleted");
    const std::vector<Value> key { Value(static_cast<long long>(keys_[pos_])) };
    conn_.execute("DELETE FROM " + quoteName(table_) + " WHERE rowid = ?", key);
    // pos_ stays put so the following key slides into it, which moveNext relies on.
    keys_.erase(keys_.begin() + pos_);
    currentValid_ = false;
    deletedCurrent_ = true;
}

} // namespace platform::db
