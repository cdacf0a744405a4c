/*
 * Tests loading users, groups and per-recorder channel rights from the database, and how
 * CheckUserPassword and CheckPrivilege judge them by list index. Rows are inserted straight into
 * the tables, then the Get functions reload the in-memory lists the checks read.
 */
#include "common/db/CheckPrivilege.h"
#include "common/db/tests/DbFixture.h"

namespace {

using namespace Module_DB_Access;
using Module_PublicFunction::CheckPrivilege;

class Users : public dbtest::DbFixture { };

TEST_F(Users, LoadsUsersAndHashesAPlainPasswordOnFirstLogin)
{
    // With an empty table GetUser reports 0 users yet leaves one blank entry in the list.
    EXPECT_EQ(GetUser(), 0);
    ASSERT_EQ(UserList().size(), 1u);
    EXPECT_TRUE(UserList()[0].sUser.empty());

    const auto& c = *DBConnection();
    const std::string hashed = HashUserPassword("s3cret");
    c.execute("INSERT INTO UserData (sUser, sPSWD, bEnable, iGroup, sCorp) VALUES (?, ?, 1, 0, NULL)",
        { "admin", "plain pw" });
    c.execute("INSERT INTO UserData (sUser, sPSWD, bEnable, iGroup) VALUES (?, ?, 1, 0)", { "op", hashed });
    c.execute(
        "INSERT INTO UserData (sUser, sPSWD, bEnable, iGroup) VALUES (?, ?, 1, 3)", { "guest", hashed });
    c.execute(
        "INSERT INTO UserData (sUser, sPSWD, bEnable, iGroup) VALUES (?, ?, 1, NULL)", { "nogroup", hashed });
    // List order follows insertion, so admin is index 0 and guest index 2. The Null group of
    // 'nogroup' counts as group 0, making three in the first group, and a Null sCorp reads as
    // empty.
    EXPECT_EQ(GetUser(), 4);
    EXPECT_EQ(FirstGroupUserCount(), 3);
    EXPECT_EQ(UserList()[0].sCorp, "");
    EXPECT_EQ(UserList()[2].iGroup, 3);

    // A failed check leaves the plain password alone. The first successful check replaces it with
    // a hash, both in the list and in the table, and the same password still passes afterwards. A
    // trailing space fails, and an index past the list is refused.
    EXPECT_FALSE(CheckUserPassword(0, "wrong"));
    EXPECT_EQ(UserList()[0].sPSWD, "plain pw");
    EXPECT_TRUE(CheckUserPassword(0, "plain pw"));
    EXPECT_TRUE(IsPasswordHash(UserList()[0].sPSWD));
    EXPECT_TRUE(IsPasswordHash(c.scalar("SELECT sPSWD FROM UserData WHERE sUser = 'admin'").toText()));
    EXPECT_TRUE(CheckUserPassword(0, "plain pw"));
    EXPECT_TRUE(CheckUserPassword(1, "s3cret"));
    EXPECT_FALSE(CheckUserPassword(1, "s3cret "));
    EXPECT_FALSE(CheckUserPassword(9, "s3cret"));
}

TEST_F(Users, GroupsAndChannelRights)
{
    const auto& c = *DBConnection();
    c.execute("DELETE * FROM GroupPrivilege");
    // Group ids 1 and 2 land at indexes 0 and 1. NVRPrivilege rows hold group id, recorder number
    // and rights text, stored at index recorder - 1, so recorders 0 and 17 fall outside.
    c.execute("INSERT INTO GroupPrivilege VALUES (1, 'Admin', 1, 1, 1, 1, 1), (2, 'Ops', 0, 0, 0, 1, 0), (8, "
              "'Bad', 0, 0, 0, 1, 0), (3, 'After', 0, 0, 0, 1, 0)");
    c.execute("INSERT INTO NVRPrivilege VALUES (2, 1, '0:15,8,0'), (2, 2, '1:0,0,0'), (2, 3, 'x'), (2, 4, "
              "'0:12'), (2, 0, '1:'), (2, 17, '1:'),"
              " (4, 1, '0:3'), (2, 5, NULL), (2, 6, '0:15,8:1'), (2, 7, ':7')");
    GetGroupPrivilege();
    GetNVRPrivilege();
    EXPECT_EQ(GroupList()[0].Name, "Admin");
    EXPECT_EQ(GroupList()[2].GroupID, 0); // loading stopped at the row of group 8
    EXPECT_EQ(GroupList()[3].CHPrivilege[0], "0:3"); // a group without a row still takes rights

    struct Case {
        int16_t group, recorder, channel, right;
        bool allowed;
    };
    // Rights text is an all-flag, a colon, then one value per channel separated by ','. An
    // all-flag of 1 allows every channel and right; otherwise the channel's value decides. On
    // recorder 0, value 15 grants rights 0 and 3, while 8 grants right 0 but not 1. A channel past
    // the list, a text without a colon, an unknown right or an index out of range is refused.
    const Case cases[] = {
        { 0, 15, 63, 3, true }, // Live_all
        { 0, 4, 0, 0, true }, // Live_all even where the text is empty
        { 1, 0, 0, 0, true },
        { 1, 0, 0, 3, true },
        { 1, 0, 1, 0, true },
        { 1, 0, 1, 1, false },
        { 1, 0, 2, 0, false },
        { 1, 0, 3, 0, false }, // beyond the list
        { 1, 1, 40, 2, true }, // all-flag 1
        { 1, 2, 0, 0, false }, // no colon
        { 1, 3, 0, 1, true },
        { 1, 3, 0, 3, false },
        { 1, 4, 0, 0, false }, // Null text skipped
        { 1, 5, 1, 0, true }, // values end at the next colon
        { 1, 6, 0, 0, false }, // empty all-flag, value 7 has no live bit
        { 1, 6, 0, 1, true },
        { 1, 9, 0, 0, false }, // no text
        { 1, 0, 0, 4, false }, // unknown right
        { 7, 0, 0, 0, false },
        { -1, 0, 0, 0, false },
        { 1, 16, 0, 0, false },
        { 1, 0, -1, 0, false },
        { 3, 0, 0, 2, true },
        { 3, 0, 0, 0, false },
    };
    for (const auto& cs : cases)
        EXPECT_EQ(CheckPrivilege(cs.group, cs.recorder, cs.channel, cs.right), cs.allowed)
            << cs.group << "/" << cs.recorder << "/" << cs.channel << "/" << cs.right;
}

} // namespace
