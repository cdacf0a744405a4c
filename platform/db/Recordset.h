#pragma once
// The recordset the programs know from ADO, over one connection:
//  - openTable: a whole table with a keyset cursor. The row keys are fixed when it opens
//    (stored order, or sorted by one column); each row's values are read when the cursor
//    reaches it, so changes by other openers to those rows are seen. Rows can be added,
//    changed and deleted (optimistic: the row is written on update()).
//  - openQuery: a query with a static cursor: the result is read whole when it opens and
//    is read-only.
// Fields are found by name without regard to case; a value may be Null. Edits made with
// setField() are written by update(), or, as ADO does, when the cursor moves or addNew()
// starts another row.
#include "platform/db/Connection.h"
#include "platform/db/Value.h"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {

class Recordset {
public:
    Recordset() = default;

    void openTable(const Connection& connection, std::string_view table, std::string_view orderByColumn = {});
    void openQuery(const Connection& connection, std::string_view sql, std::span<const Value> params = {});
    void openQuery(const Connection& connection, std::string_view sql, std::initializer_list<Value> params)
    {
        openQuery(connection, sql, std::span<const Value>(params.begin(), params.size()));
    }
    void close();
    bool isOpen() const { return open_; }
    bool isTable() const { return !table_.empty(); }
    const std::string& tableName() const { return table_; }

    int64_t recordCount() const;
    bool eof() const;
    bool bof() const { return pos_ < 0; }
    void moveFirst();
    void moveNext();
    // Moves to row index (0-based) of the cursor's order.
    void moveTo(int64_t index);
    int64_t position() const { return pos_; }

    const std::vector<std::string>& fieldNames() const { return names_; }
    bool hasField(std::string_view name) const;
    Value field(std::string_view name) const;
    Value field(int index) const;

    // Keyset cursors only.
    void addNew();
    void setField(std::string_view name, Value value);
    void update();
    void cancelUpdate();
    void deleteRow();

private:
    int indexOf(std::string_view name) const;
    void requireOpen() const;
    void requireTable() const;
    void loadCurrent();
    void flushPending();

    bool open_ = false;
    Connection conn_;
    std::optional<Statement> fetch_;
    bool deletedCurrent_ = false;
    std::string table_;
    std::vector<std::string> names_;
    std::map<std::string, int, std::less<>> index_; // lower-case name -> column
    // Keyset: the keys and the current row's values. Static: every row.
    std::vector<int64_t> keys_;
    std::vector<std::vector<Value>> rows_;
    std::vector<Value> current_;
    bool currentValid_ = false;
    int64_t pos_ = -1;
    // Pending edit: the changed columns, and whether it is a new row.
    std::map<int, Value> pending_;
    bool adding_ = false;
};

} // namespace platform::db
