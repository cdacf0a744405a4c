/*
 * Stores the user list in one transaction: passwords become hashes, UserData is rewritten, and the
 * start-up and pattern rows of removed owners are purged. The hashes are computed into a side
 * vector. They are written back into UserList() only after the transaction succeeded, so a failed
 * save leaves the list untouched.
 */
#include "setup/configdb/UserWriter.h"

#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/db/Module_DB_Access.h"
#include "common/db/internal/FieldIO.h"
#include "common/views/DefaultStart.h"
#include "setup/configdb/WriteTransaction.h"

#include <algorithm>
#include <set>

namespace Module_DB_Access {
namespace {

constexpr const char* kLabel = "Module_DB_Access - SaveUser";

// Rows of `table` whose owner is neither a user nor the anonymous user go (names compare exactly).
void purgeOwners(const platform::db::Connection& db, const char* table, const std::set<std::string>& keep)
{
    std::vector<int64_t> gone;
    // All rowids are collected before any delete, so no row is deleted while the select is still
    // stepping through the same table.
    auto rows = db.prepare(std::string("SELECT rowid, sOwner FROM \"") + table + "\"");
    while (rows.step()) {
        // Owner names compare exactly, so a name differing only in case is removed.
        if (!keep.contains(rows.column(1).textOrEmpty()))
            gone.push_back(rows.column(0).toInt64());
    }
    for (const int64_t rowid : gone)
        db.execute(std::string("DELETE FROM \"") + table + "\" WHERE rowid = ?", { rowid });
}

} // namespace

std::string StoredPassword(const UserInfo& user)
{
    // A newly typed password wins over whatever sPSWD holds.
    if (!user.sTypedPassword.empty())
        return HashUserPassword(user.sTypedPassword);
    // An empty sPSWD stays empty rather than becoming a hash.
    if (IsPasswordHash(user.sPSWD) || user.sPSWD.empty())
        return user.sPSWD;
    return HashUserPassword(user.sPSWD);
}

int AdministratorCount(std::span<const UserInfo> users)
{
    return static_cast<int>(
        std::ranges::count_if(users, [](const UserInfo& u) { return !u.sUser.empty() && u.iGroup == 0; }));
}

bool SaveUsers(int16_t monitors)
{
    auto& users = UserList();
    // hashes is indexed like users; unnamed entries leave an empty slot that is never read.
    std::vector<std::string> hashes(users.size());
    const bool ok = InOneTransaction(kLabel, [&](const platform::db::Connection& db) {
        for (size_t i = 0; i < users.size(); ++i)
            if (!users[i].sUser.empty())
                hashes[i] = StoredPassword(users[i]);
        // An empty user table keeps its owners' rows: they belong to the anonymous start.
        const bool hadUsers = db.scalar("SELECT COUNT(*) FROM UserData").toInt64() > 0;
        // The count is taken before this delete; taken after it, the count would always be 0 and
        // the purge would never run.
        db.execute("DELETE FROM UserData");
        // The anonymous user is always in the set, so its rows survive every purge.
        std::set<std::string> keep { common::app::kAnonymousUser };
        for (const auto& u : users)
            if (!u.sUser.empty())
                keep.insert(u.sUser);
        if (hadUsers) {
            purgeOwners(db, "DefaultStart", keep);
            purgeOwners(db, "Pattern", keep);
        }
        auto insert = db.prepare("INSERT INTO UserData (sUser, sPSWD, bEnable, sCorp, sPhone, sMainEmail, "
                                 "sSubEmail, sMobile, sPhoto, iGroup) VALUES (?,?,?,?,?,?,?,?,?,?)");
        for (size_t i = 0; i < users.size(); ++i) {
            const auto& u = users[i];
            if (u.sUser.empty())
                continue;
            const platform::db::Value row[] = { u.sUser, hashes[i], u.bEnable, u.sCorp, u.sPhone,
                u.sMainEmail, u.sSubEmail, u.sMobile, u.sPhoto, detail::toValue(u.iGroup) };
            insert.reset();
            insert.bindAll(row);
            insert.step();
            // The start row is added only where the user owns none, so an existing user's start-up
            // settings stay; it is added in the same transaction as the user row.
            if (db.scalar("SELECT COUNT(*) FROM DefaultStart WHERE sOwner = ?", { u.sUser }).toInt64() == 0)
                AddNewUserDefaultStart(db, u.sUser, monitors);
        }
    });
    // On failure the list keeps its previous sPSWD and typed password, so the next save hashes the
    // same input again.
    if (ok) {
        for (size_t i = 0; i < users.size(); ++i) {
            if (users[i].sUser.empty())
                continue;
            users[i].sPSWD = hashes[i];
            users[i].sTypedPassword.clear();
        }
    }
    return ok;
}

} // namespace Module_DB_Access
