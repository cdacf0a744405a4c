#pragma once
// A prepared SQL statement that owns its sqlite3_stmt. Outside values always go in
// as bound parameters (1-based), never into the SQL text.
#include "platform/db/Value.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::db {

class Statement {
public:
    // Prepares the text as SQLite SQL (no Jet translation here; Connection does that).
    Statement(std::shared_ptr<sqlite3> db, std::string_view sql);

    void bind(int index, const Value& value);
    void bindAll(std::span<const Value> values);
    // Runs one step: true when a row is ready.
    bool step();
    void reset();

    int columnCount() const;
    std::string columnName(int index) const;
    Value column(int index) const;
    // The table a result column comes from, empty for an expression.
    std::string columnTable(int index) const;

    sqlite3_stmt* handle() const { return stmt_.get(); }

private:
    struct Finalize {
        void operator()(sqlite3_stmt* s) const;
    };
    std::shared_ptr<sqlite3> db_;
    std::unique_ptr<sqlite3_stmt, Finalize> stmt_;
};

} // namespace platform::db
