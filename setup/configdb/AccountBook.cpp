/*
 * Keeps the recorder account book in one process-wide vector and moves it to and from the
 * NVRAccount table. GetMyAccount builds a new vector from the rows and swaps it in only after a
 * full read. SaveMyAccount deletes the table and inserts the named accounts inside
 * InOneTransaction. Callers edit NVRAccountBook() between a load and a save.
 */
#include "setup/configdb/AccountBook.h"

#include "common/db/Module_DB_Access.h"
#include "common/log/Module_Log.h"
#include "setup/configdb/WriteTransaction.h"

namespace Module_DB_Access {

std::vector<NVRAccountInfo>& NVRAccountBook()
{
    // A function-local static: one book for the process, created on the first call.
    static std::vector<NVRAccountInfo> book;
    return book;
}

bool GetMyAccount()
{
    constexpr const char* label = "Module_DB_Access - GetMyAccount";
    try {
        const auto* db = DBConnection();
        if (!db || !db->isOpen())
            throw std::runtime_error("the configuration database is not open");
        std::vector<NVRAccountInfo> book;
        // rowid breaks ties between equal iIndex values.
        auto rows = db->prepare("SELECT sUser, sPass FROM NVRAccount ORDER BY iIndex, rowid");
        while (rows.step())
            book.push_back({ rows.column(0).textOrEmpty(), rows.column(1).textOrEmpty() });
        // An empty table still gives the book one free element.
        if (book.empty())
            book.emplace_back();
        // Assigned only after every row is read, so a thrown error leaves the old book in place.
        NVRAccountBook() = std::move(book);
        return true;
    } catch (const std::exception& e) {
        Module_Log::LogError(label, e.what());
        return false;
    }
}

bool SaveMyAccount()
{
    return InOneTransaction("Module_DB_Access - SaveMyAccount", [](const platform::db::Connection& db) {
        db.execute("DELETE FROM NVRAccount");
        const auto& book = NVRAccountBook();
        // The size check runs after the delete but throws before any insert.
        if (book.size() > 32767)
            throw std::runtime_error("the account book holds more than 32767 accounts");
        auto insert = db.prepare("INSERT INTO NVRAccount (iIndex, sUser, sPass) VALUES (?,?,?)");
        // For a book {a, "", b}, account a is stored as 1 and b as 2.
        int index = 0; // the stored accounts are numbered 1..n, free elements leave no gap
        for (const auto& account : book) {
            if (account.sUser.empty())
                continue;
            const platform::db::Value row[] = { ++index, account.sUser, account.sPass };
            // Reset before rebinding, so the one prepared statement runs once per account.
            insert.reset();
            insert.bindAll(row);
            insert.step();
        }
    });
}

} // namespace Module_DB_Access
