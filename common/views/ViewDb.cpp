/*
 * Supplies the view readers with the shared connection, which opens on demand, a probe that checks
 * a table opens and then closes the shared recordset, and the prefix for log labels.
 */
#include "common/views/ViewDb.h"

#include "common/db/Module_DB_Access.h"
#include "platform/db/DatabasePassword.h"
#include "platform/db/DbError.h"

namespace Module_DB_Access::detail {

const platform::db::Connection& Database()
{
    auto* c = DBConnection();
    if (!c)
        throw platform::db::DbError("the database objects do not exist");
    if (!c->isOpen())
        c->open(DatabaseFile(), platform::db::DatabasePassword());
    return *c;
}

bool TableOpens(std::string_view table)
{
    // The recordset is closed whether or not the open succeeded, so only the answer is kept.
    const bool ok = OpenRecset(table) == 1;
    if (auto* rs = DBRecordset())
        rs->close();
    return ok;
}

std::string Label(std::string_view procedure)
{
    return "Module_DB_Access - " + std::string(procedure);
}

} // namespace Module_DB_Access::detail
