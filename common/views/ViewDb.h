#pragma once
// What every reader and writer of the view, event and log tables needs of the database
// core: the shared connection, reopened when it was closed, and the error trap.
#include "common/db/internal/DbSteps.h"
#include "common/db/internal/FieldIO.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <string>
#include <string_view>

namespace Module_DB_Access::detail {

// The shared configuration connection, reopened with the stored path when it is closed.
// Throws DbError when the database objects do not exist or the file does not open.
const platform::db::Connection& Database();

// OpenRecset's check that a table can be opened (its failure is logged by OpenRecset),
// without keeping the shared recordset open afterwards.
bool TableOpens(std::string_view table);

// Reads one column of the current row into a field; a failure (missing column, Null in a
// number or flag, unreadable text) is logged under label and leaves the field as it was.
template <class T>
bool read(std::string_view label, const platform::db::Recordset& rs, const char* column, T& field)
{
    return step(label, [&] {
        T value = field;
        assign(value, rs.field(column));
        field = std::move(value);
    });
}

// "Module_DB_Access - <procedure>".
std::string Label(std::string_view procedure);

} // namespace Module_DB_Access::detail
