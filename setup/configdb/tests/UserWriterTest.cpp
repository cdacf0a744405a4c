/*
 * Tests SaveUsers and its helpers. Typed passwords are stored as hashes and cleared from memory,
 * and each user gets a DefaultStart row. Removed users lose the rows they own. A failed save
 * leaves the tables and the in-memory list as they were, with failures injected through
 * probeInserts on UserData.
 */
#include "setup/configdb/UserWriter.h"
#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "setup/configdb/tests/WriterFixture.h"

namespace {

using namespace Module_DB_Access;

constexpr const char* kLabel = "Module_DB_Access - SaveUser";

// Builds an enabled user whose mail is the name plus "@site"; `typed` is the password the writer
// is to hash.
UserInfo user(std::string name, int16_t group, std::string typed = {})
{
    UserInfo u;
    u.sUser = std::move(name);
    u.iGroup = group;
    u.bEnable = true;
    u.sMainEmail = u.sUser + "@site";
    u.sTypedPassword = std::move(typed);
    return u;
}

class UserWriter : public configdbtest::WriterFixture {
protected:
    void addRow(const char* table, const std::string& owner)
    {
        // The owner is bound as a parameter, so any name is stored as it is.
        DBConnection()->execute(std::string("INSERT INTO ") + table + " (sOwner) VALUES (?)", { owner });
    }
    std::string owners(const char* table)
    {
        return shell(db(), std::string("SELECT sOwner FROM ") + table + " ORDER BY sOwner;");
    }
};

TEST_F(UserWriter, UsersRoundTripWithHashedPasswordsAndADefaultStartEach)
{
    UserList() = { user("admin", 0, "s3cret"), user("op", 2, "pw2") };
    ASSERT_TRUE(SaveUsers(3));
    const auto adminHash = UserList()[0].sPSWD;
    EXPECT_TRUE(IsPasswordHash(adminHash));
    EXPECT_TRUE(UserList()[0].sTypedPassword.empty());
    // The typed password must not appear in any stored hash.
    EXPECT_EQ(shell(db(), "SELECT COUNT(*) FROM UserData WHERE sPSWD LIKE '%s3cret%';"), "0\n");
    // Each saved user gets a default DefaultStart row.
    EXPECT_EQ(shell(db(), "SELECT sForm_FullScreen FROM DefaultStart WHERE sOwner = 'op';"), "0:0,0:0,0:0\n");

    // A second save without a new password keeps the stored hash as it is.
    UserList()[1].sCorp = "Night shift";
    ASSERT_TRUE(SaveUsers(3));
    EXPECT_EQ(UserList()[0].sPSWD, adminHash);
    ResetGlobals();
    GetUser();
    ASSERT_EQ(UserList().size(), 2u);
    EXPECT_EQ(UserList()[0].sPSWD, adminHash);
    EXPECT_EQ(UserList()[1].sCorp, "Night shift");
    EXPECT_EQ(UserList()[1].iGroup, 2);
    EXPECT_TRUE(CheckUserPassword(0, "s3cret"));
    EXPECT_TRUE(CheckUserPassword(1, "pw2"));
    // One row per user: the second save added none.
    EXPECT_EQ(shell(db(), "SELECT COUNT(*) FROM DefaultStart;"), "2\n");
}

TEST_F(UserWriter, RemovingAUserPurgesItsRowsButKeepsTheAnonymousOnesAndExactNames)
{
    UserList() = { user("a", 0, "1"), user("b", 1, "2"), user("c", 1, "3") };
    ASSERT_TRUE(SaveUsers(1));
    addRow("Pattern", "b");
    addRow("Pattern", common::app::kAnonymousUser);
    addRow("DefaultStart", common::app::kAnonymousUser);
    addRow("DefaultStart", "C"); // not "c": names compare exactly
    UserList()[1] = UserInfo {}; // removed: the entry stays with an empty name
    // After this save only a and c are users, so rows owned by b and by "C" go, while the
    // anonymous owner's rows stay.
    ASSERT_TRUE(SaveUsers(1));
    EXPECT_EQ(shell(db(), "SELECT sUser FROM UserData ORDER BY rowid;"), "a\nc\n");
    EXPECT_EQ(owners("Pattern"), std::string(common::app::kAnonymousUser) + "\n");
    EXPECT_EQ(owners("DefaultStart"), std::string(common::app::kAnonymousUser) + "\na\nc\n");
}

TEST_F(UserWriter, AFailureKeepsUsersAndTheirRows)
{
    UserList() = { user("a", 0, "1"), user("b", 1, "2") };
    ASSERT_TRUE(SaveUsers(1));
    addRow("Pattern", "b");
    const auto before
        = shell(db(), "SELECT * FROM UserData; SELECT * FROM DefaultStart; SELECT * FROM Pattern;");
    const auto hashes = UserList();
    UserList()[1] = UserInfo {};
    UserList().push_back(user("new", 1, "x"));
    int inserts = 0;
    // The first UserData insert passes and the second fails, partway through rewriting the table.
    probeInserts("UserData", [&] { return ++inserts < 2; });
    EXPECT_FALSE(SaveUsers(1));
    EXPECT_EQ(
        shell(db(), "SELECT * FROM UserData; SELECT * FROM DefaultStart; SELECT * FROM Pattern;"), before);
    EXPECT_EQ(errorRecords(kLabel), 1);
    // The in-memory list is neither rolled back nor compacted: the emptied entry and the new user
    // keep their indexes.
    EXPECT_EQ(UserList()[0].sPSWD, hashes[0].sPSWD);
    EXPECT_EQ(UserList()[2].sTypedPassword, "x"); // still to be stored on the next save
}

TEST_F(UserWriter, AdministratorsAreTheNamedUsersOfGroupZero)
{
    const std::vector<UserInfo> users { user("ADMIN", 1), user("boss", 0), user("", 0), user("chief", 0) };
    // ADMIN is excluded by its group and the empty name by its name, leaving boss and chief.
    EXPECT_EQ(AdministratorCount(users), 2);
}

TEST_F(UserWriter, APasswordStillInTheClearIsStoredAsItsHash)
{
    UserInfo u = user("old", 0);
    u.sPSWD = "plain";
    const auto stored = StoredPassword(u);
    EXPECT_TRUE(IsPasswordHash(stored));
    u.sPSWD = stored;
    // A value that is already a hash is returned unchanged.
    EXPECT_EQ(StoredPassword(u), stored);
}

} // namespace
