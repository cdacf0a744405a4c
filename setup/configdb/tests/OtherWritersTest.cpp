/*
 * Exercises the configdb writers for notification servers, event handling, group and recorder
 * rights, the account book and system-log queries against the fixture's database. Most tests set
 * the in-memory globals and save. They check the rows with shell, then call ResetGlobals and read
 * everything back to prove a round trip. The failure tests arm probeInserts to fail the Nth
 * insert. They then check that every table equals its snapshot and count the error records logged
 * under each writer's label.
 */
#include "common/db/Globals.h"
#include "common/eventdb/EventHandling.h"
#include "common/syslog/SystemLog.h"
#include "setup/configdb/AccountBook.h"
#include "setup/configdb/NotifyWriter.h"
#include "setup/configdb/PrivilegeWriter.h"
#include "setup/configdb/SystemLogQueries.h"
#include "setup/configdb/tests/WriterFixture.h"

namespace {

using namespace Module_DB_Access;

class OtherWriters : public configdbtest::WriterFixture { };

TEST_F(OtherWriters, NotificationServersAndEventHandlingRoundTrip)
{
    GetListenServer();
    ListenServerList()[1].sMailServer = "smtp.example.org";
    ListenServerList()[1].lMailPort = 587;
    // The comma and semicolon in the password must come back unchanged after the reload.
    ListenServerList()[1].sFTPPassword = "p,w;d";
    ASSERT_TRUE(SaveMyListenServer());
    ASSERT_TRUE(SaveMyListenServer()); // twice is the same as once
    auto& e = EventHandlingInfo();
    e.bConfigModify = true;
    e.bTriActMail = true;
    e.strMailAddress = "a@b,c@d";
    // A row already exists, with bSystemStartup set, so the save has to replace it: the count
    // stays 1 and the flag reads back false.
    DBConnection()->execute("INSERT INTO EventHandling (bSystemStartup) VALUES (1)");
    ASSERT_TRUE(SaveEventHandling());
    EXPECT_EQ(shell(db(), "SELECT COUNT(*) FROM EventHandling;"), "1\n");
    ResetGlobals();
    // Clearing the struct as well means every value checked below comes from the database.
    e = {};
    GetListenServer();
    GetEventHandling();
    EXPECT_EQ(ListenServerList()[1].sMailServer, "smtp.example.org");
    EXPECT_EQ(ListenServerList()[1].lMailPort, 587);
    EXPECT_EQ(ListenServerList()[1].sFTPPassword, "p,w;d");
    EXPECT_TRUE(EventHandlingInfo().bConfigModify);
    EXPECT_FALSE(EventHandlingInfo().bSystemStartup);
    EXPECT_EQ(EventHandlingInfo().strMailAddress, "a@b,c@d");
}

TEST_F(OtherWriters, NotificationServersFollowTheirIdsAndAMissingRowIsMade)
{
    // An old database: row 2 missing, the others stored out of order.
    DBConnection()->execute("DELETE FROM ListenServer");
    // Rows land in the list by aID, not by storage order: aID 1 goes to index 0 and aID 3 to index
    // 2.
    DBConnection()->execute("INSERT INTO ListenServer (aID, sAlertIP) VALUES (3, 'third')");
    DBConnection()->execute("INSERT INTO ListenServer (aID, sAlertIP) VALUES (1, 'first')");
    GetListenServer();
    EXPECT_EQ(ListenServerList()[0].sAlertIP, "first");
    EXPECT_EQ(ListenServerList()[2].sAlertIP, "third");
    ListenServerList()[1].sFTPserverIP = "second";
    ASSERT_TRUE(SaveMyListenServer());
    ASSERT_TRUE(SaveMyListenServer());
    // Empty columns show as nothing between the bars; row 2 now exists, and the second save added
    // no duplicate.
    EXPECT_EQ(shell(db(), "SELECT aID, sFTPserverIP, sAlertIP FROM ListenServer ORDER BY aID;"),
        "1||first\n2|second|\n3||third\n");
    ResetGlobals();
    GetListenServer();
    EXPECT_EQ(ListenServerList()[1].sFTPserverIP, "second");
    EXPECT_EQ(ListenServerList()[2].sAlertIP, "third");
}

TEST_F(OtherWriters, GroupsAndRecorderRightsRoundTripAndFailTogether)
{
    GetGroupPrivilege();
    GroupList()[3].Setting = 0;
    GroupList()[3].Export = 1;
    GroupList()[3].Name = "Night";
    GroupList()[0].CHPrivilege[1] = "1:15,15";
    GroupList()[0].CHPrivilege[4] = "";
    // Only recorders 1 and 4 have an address; the expected rows show the index plus one stored as
    // NVRID, and group 0 stored as GroupID 1.
    KDTArray recorders {};
    recorders[1].sKDT_IP = "10.0.0.2";
    recorders[4].sKDT_IP = "10.0.0.5";
    ASSERT_TRUE(SaveGroupAndRecorderPrivileges(recorders));
    EXPECT_EQ(shell(db(), "SELECT COUNT(*) FROM NVRPrivilege;"), "14\n");
    // An empty privilege string is still written as a row.
    EXPECT_EQ(shell(db(), "SELECT GroupID, NVRID, CHPrivilege FROM NVRPrivilege ORDER BY rowid LIMIT 2;"),
        "1|2|1:15,15\n1|5|\n");
    ResetGlobals();
    GetGroupPrivilege();
    GetNVRPrivilege();
    EXPECT_EQ(GroupList()[3].Name, "Night");
    EXPECT_EQ(GroupList()[3].Export, 1);
    EXPECT_EQ(GroupList()[0].CHPrivilege[1], "1:15,15");

    const auto before = shell(db(), "SELECT * FROM GroupPrivilege; SELECT * FROM NVRPrivilege;");
    GroupList()[3].Name = "Changed";
    int inserts = 0;
    // The first four NVRPrivilege inserts pass and the fifth fails; the rename of group 3 must be
    // rolled back with them.
    probeInserts("NVRPrivilege", [&] { return ++inserts < 5; });
    EXPECT_FALSE(SaveGroupAndRecorderPrivileges(recorders));
    EXPECT_EQ(shell(db(), "SELECT * FROM GroupPrivilege; SELECT * FROM NVRPrivilege;"), before);
    // The failure is logged once, under the group label only.
    EXPECT_EQ(errorRecords("Module_DB_Access - SaveGroupPrivilege"), 1);
    EXPECT_EQ(errorRecords("Module_DB_Access - SaveNVRPrivilege"), 0);
}

TEST_F(OtherWriters, TheAccountBookSkipsFreeElementsAndLoadsInBookOrder)
{
    ASSERT_TRUE(GetMyAccount());
    // An empty table reads as a book holding one default entry.
    EXPECT_EQ(NVRAccountBook(), std::vector<NVRAccountInfo>(1));
    NVRAccountBook() = { { "Admin", " pass " }, {}, { "b", "x" } };
    ASSERT_TRUE(SaveMyAccount());
    // The free middle element is skipped and iIndex counts only stored entries; the spaces around
    // the password are kept.
    EXPECT_EQ(shell(db(), "SELECT iIndex, sUser, sPass FROM NVRAccount;"), "1|Admin| pass \n2|b|x\n");
    NVRAccountBook().clear();
    ASSERT_TRUE(GetMyAccount());
    EXPECT_EQ(NVRAccountBook(), (std::vector<NVRAccountInfo> { { "Admin", " pass " }, { "b", "x" } }));
}

TEST_F(OtherWriters, AFailedAccountBookWriteKeepsTheOldRowsAndLogsNoSecret)
{
    NVRAccountBook() = { { "old", "old-secret" }, { "two", "x" } };
    ASSERT_TRUE(SaveMyAccount());
    const auto before = shell(db(), "SELECT iIndex, sUser, sPass FROM NVRAccount;");
    NVRAccountBook() = { { "new", "new-secret-1" }, { "two", "x" }, { "three", "y" } };
    int inserts = 0;
    probeInserts("NVRAccount", [&] { return ++inserts < 2; }); // the old rows are gone by then
    // The second insert fails, so both the first new row and the deleted old rows must be rolled
    // back.
    EXPECT_FALSE(SaveMyAccount());
    EXPECT_EQ(shell(db(), "SELECT iIndex, sUser, sPass FROM NVRAccount;"), before);
    EXPECT_EQ(errorRecords("Module_DB_Access - SaveMyAccount"), 1);
    EXPECT_EQ(errorRecords("new-secret-1"), 0);
    EXPECT_EQ(errorRecords("old-secret"), 0);
}

TEST_F(OtherWriters, SystemLogQueriesAreBoundedNewestFirstAndLeaveListsOnEmptyAnswers)
{
    SaveSystemLog(100, "admin", "Open Prelune");
    SaveSystemLog(200, "op", "Modify Setting of NVR");
    SaveSystemLog(300, "admin", "Close Prelune");
    // Both time bounds are inclusive: the entries at 100 and 300 are returned, newest first.
    EXPECT_EQ(GetSystemLog("", 100, 300), 100);
    ASSERT_EQ(SystemLogList().size(), 3u);
    EXPECT_EQ(SystemLogList()[0].Description, "Close Prelune");
    EXPECT_EQ(GetSystemLog("admin' OR '1'='1", 0, 1000), 0); // a name, never SQL
    // An answer with no rows leaves the previous list in place.
    EXPECT_EQ(SystemLogList().size(), 3u);
    EXPECT_EQ(GetSystemLog("op", 0, 1000), 200);
    ASSERT_EQ(SystemLogList().size(), 1u);
    EXPECT_EQ(GetSystemLogUser(), 1);
    EXPECT_EQ(SystemLogUserList().size(), 2u);
    SystemLogConnection()->execute("DELETE FROM SystemLog");
    EXPECT_EQ(GetSystemLogUser(), 0);
    EXPECT_EQ(SystemLogUserList().size(), 2u); // left as it was
}

} // namespace
