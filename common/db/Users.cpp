/*
 * Checks user passwords against libsodium Argon2 hash strings, turning a clear-text password into
 * a hash on its first successful check. It also loads the UserData, GroupPrivilege and
 * NVRPrivilege tables into the global user and group lists. Each loader opens its table through
 * OpenRecset and traps errors through detail::step, which logs them and lets the work go on.
 */
#include "common/db/Module_DB_Access.h"
#include "common/db/internal/DbSteps.h"
#include "common/db/internal/FieldIO.h"
#include "platform/db/DbError.h"

#include <sodium.h>

#include <stdexcept>

namespace Module_DB_Access {
namespace {

using platform::db::DbError;

void ensureSodium()
{
    // The function-local static runs sodium_init once, on the first call; a failure stays
    // recorded, so every later call throws again.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("the password library cannot start");
}

} // namespace

std::string HashUserPassword(std::string_view password)
{
    ensureSodium();
    // crypto_pwhash_str writes a zero-terminated text that fits in crypto_pwhash_STRBYTES, so
    // returning out builds the string up to that zero.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return out;
}

bool IsPasswordHash(std::string_view stored)
{
    return stored.starts_with("$argon2");
}

bool CheckUserPassword(size_t index, std::string_view typed)
{
    constexpr const char* label = "Module_DB_Access - CheckUserPassword";
    auto& users = UserList();
    if (index >= users.size())
        return false;
    UserInfo& user = users[index];
    try {
        ensureSodium();
        if (IsPasswordHash(user.sPSWD)) {
            const std::string stored = user.sPSWD; // crypto_pwhash_str_verify needs a terminated text
            return crypto_pwhash_str_verify(stored.c_str(), typed.data(), typed.size()) == 0;
        }
        // A password an older set-up program stored in the clear: compare in constant time,
        // then keep only its hash.
        const std::string& plain = user.sPSWD;
        // Different lengths fail at once. Equal lengths are compared by sodium_memcmp, whose
        // running time does not depend on where the bytes differ.
        if (plain.size() != typed.size() || sodium_memcmp(plain.data(), typed.data(), plain.size()) != 0)
            return false;
        const std::string hash = HashUserPassword(typed);
        // The WHERE on the old clear text rewrites the row only if it still holds that text. The
        // in-memory record takes the hash even when no connection is open.
        if (auto* db = DBConnection(); db && db->isOpen())
            db->execute(
                "UPDATE UserData SET sPSWD = ? WHERE sUser = ? AND sPSWD = ?", { hash, user.sUser, plain });
        user.sPSWD = hash;
        return true;
    } catch (const std::exception& e) {
        Module_Log::LogError(label, e.what());
        return false;
    }
}

// Reads every UserData row into UserList by position and counts the users of group 0 in
// FirstGroupUserCount. Returns the row count, or 0 when the table cannot be opened or is empty; an
// empty table leaves the list holding one empty record.
int32_t GetUser()
{
    constexpr const char* label = "Module_DB_Access - GetUser";
    if (OpenRecset("UserData") != 1)
        return 0;
    auto& rs = *DBRecordset();
    int64_t rows = 0;
    detail::step(label, [&] { rows = rs.recordCount(); });
    auto& users = UserList();
    if (rows == 0) {
        users.assign(1, UserInfo {});
        return 0;
    }
    users.assign(static_cast<size_t>(rows), UserInfo {});
    FirstGroupUserCount() = 0;
    detail::step(label, [&] { rs.moveFirst(); });
    for (int64_t i = 0; i < rows; ++i) {
        auto& u = users[static_cast<size_t>(i)];
        // Each column is read in its own step, so one bad value is logged and leaves only that
        // field at its default.
        const auto read = [&](const char* column, auto& field) {
            detail::step(label, [&] { detail::assign(field, rs.field(column)); });
        };
        read("sUser", u.sUser);
        read("sPSWD", u.sPSWD);
        read("bEnable", u.bEnable);
        read("sCorp", u.sCorp);
        read("sPhone", u.sPhone);
        read("sMainEmail", u.sMainEmail);
        read("sSubEmail", u.sSubEmail);
        read("sMobile", u.sMobile);
        read("sPhoto", u.sPhoto);
        read("iGroup", u.iGroup);
        if (u.iGroup == 0)
            ++FirstGroupUserCount();
        // The eof test keeps the loop from stepping past the last record when recordCount reports
        // more rows than are there.
        detail::step(label, [&] {
            if (!rs.eof())
                rs.moveNext();
        });
    }
    return static_cast<int32_t>(rows);
}

void GetGroupPrivilege()
{
    constexpr const char* label = "Module_DB_Access - GetGroupPrivilege";
    if (OpenRecset("GroupPrivilege") != 1)
        return;
    auto* db = DBConnection();
    auto& rs = *DBRecordset();
    // The first failure ends the loading; rows read before it stay loaded.
    detail::step(label, [&] {
        rs.openQuery(*db, "Select * From GroupPrivilege");
        for (; !rs.eof(); rs.moveNext()) {
            const int16_t id = rs.field("GroupID").toInt16();
            // GroupID 1 fills GroupList()[0]. An id outside 1..kGroupCount would index past the
            // list, so the throw ends the whole loop through the step.
            if (id < 1 || id > kGroupCount)
                throw DbError("GroupID " + std::to_string(id) + " is outside 1 to 7");
            GroupInfo& g = GroupList()[id - 1];
            g.GroupID = id;
            g.Name = rs.field("Name").toText();
            g.Setting = rs.field("Setting").toInt16();
            g.Export = rs.field("Export").toInt16();
            g.KDVControl = rs.field("KDVControl").toInt16();
            g.Live = rs.field("Live").toInt16();
            g.Live_all = rs.field("Live_all").toInt16();
            g.bModified = false;
        }
    });
    rs.close();
}

void GetNVRPrivilege()
{
    constexpr const char* label = "Module_DB_Access - GetNVRPrivilege";
    if (OpenRecset("NVRPrivilege") != 1)
        return;
    auto* db = DBConnection();
    auto& rs = *DBRecordset();
    detail::step(label, [&] {
        rs.openQuery(*db, "Select * From NVRPrivilege");
        for (; !rs.eof(); rs.moveNext()) {
            // Rows that name no group or recorder, or carry no text, are passed over.
            try {
                const int16_t group = rs.field("GroupID").toInt16();
                const int16_t nvr = rs.field("NVRID").toInt16();
                const auto text = rs.field("CHPrivilege");
                if (group < 1 || group > kGroupCount || nvr < 1 || nvr > kMaxKDT || text.isNull())
                    continue;
                // GroupID 2 with NVRID 3 lands in GroupList()[1].CHPrivilege[2].
                GroupList()[group - 1].CHPrivilege[nvr - 1] = text.toText();
            } catch (const DbError&) {
                continue;
            }
        }
    });
    rs.close();
}

} // namespace Module_DB_Access
