/*
 * Reads and replaces the one stored default recorder login in the configuration database. Reading
 * starts from the delivered value and keeps it when the database is missing or closed, when the
 * table has no row, or when a std::exception is thrown. Saving runs in one transaction: it creates
 * the table if it is absent, deletes every row and inserts the new pair, so the table ends with
 * one row.
 */
#include "setup/nvr/DefaultLogin.h"

#include "common/db/Module_DB_Access.h"
#include "setup/configdb/WriteTransaction.h"

namespace setup::nvr {

RecorderLogin ReadDefaultLogin()
{
    RecorderLogin login { kDeliveredDefaultLogin, kDeliveredDefaultLogin };
    try {
        const auto* db = Module_DB_Access::DBConnection();
        if (!db || !db->isOpen())
            return login;
        // When the table holds several rows, ORDER BY rowid with LIMIT 1 takes the oldest.
        auto row = db->prepare("SELECT sUser, sPass FROM NVRDefaultLogin ORDER BY rowid LIMIT 1");
        if (row.step())
            login = { row.column(0).textOrEmpty(), row.column(1).textOrEmpty() };
    } catch (const std::exception&) {
        // An older database without the table keeps the delivered value.
    }
    return login;
}

bool SaveDefaultLogin(const RecorderLogin& login)
{
    return Module_DB_Access::InOneTransaction(
        "setup::nvr - SaveDefaultLogin", [&login](const platform::db::Connection& db) {
            // The CREATE lets a save work on a database that lacks the table, and the DELETE
            // before the INSERT keeps a single row however many there were.
            db.execute("CREATE TABLE IF NOT EXISTS \"NVRDefaultLogin\" (\"sUser\" TEXT, \"sPass\" TEXT)");
            db.execute("DELETE FROM NVRDefaultLogin");
            db.execute("INSERT INTO NVRDefaultLogin (sUser, sPass) VALUES (?, ?)",
                { platform::db::Value(login.user), platform::db::Value(login.password) });
        });
}

} // namespace setup::nvr
