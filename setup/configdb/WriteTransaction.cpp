#include "setup/configdb/WriteTransaction.h"

#include "common/db/Module_DB_Access.h"
#include "common/log/Module_Log.h"
#include "platform/db/DbError.h"

#include <sqlite3.h>

namespace Module_DB_Access {
namespace {

bool insideTransaction(const platform::db::Connection& c)
{
    return sqlite3_get_autocommit(c.handle().get()) == 0;
}

} // namespace

bool InOneTransaction(
    std::string_view label, const std::function<void(const platform::db::Connection&)>& work)
{
    const platform::db::Connection* db = DBConnection();
    if (!db || !db->isOpen()) {
        Module_Log::LogError(label, "the configuration database is not open");
        return false;
    }
    // The shared recordset may hold a pending edit of another writer; it must not be
    // flushed into this unit.
    if (auto* rs = DBRecordset())
        rs->close();
    const bool nested = insideTransaction(*db);
    try {
        db->execute(nested ? "SAVEPOINT writer" : "BEGIN IMMEDIATE");
    } catch (const std::exception& e) {
        Module_Log::LogError(label, e.what());
        return false;
    }
    try {
        work(*db);
        db->execute(nested ? "RELEASE writer" : "COMMIT");
        return true;
    } catch (const std::exception& e) {
        try {
            if (nested) {
                db->execute("ROLLBACK TO writer");
                db->execute("RELEASE writer");
            } else if (insideTransaction(*db)) {
                db->execute("ROLLBACK");
            }
        } catch (const std::exception&) {
        }
        // A nested unit's failure is the outer unit's failure too: the outer one logs it.
        if (nested)
            throw;
        Module_Log::LogError(label, e.what());
        return false;
    }
}

} // namespace Module_DB_Access
