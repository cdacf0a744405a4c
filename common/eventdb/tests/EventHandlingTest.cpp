/*
 * Checks GetEventHandling against the fixture database, starting each test from a default record.
 * The tests UPDATE the table without inserting first, so they rely on the fixture already holding
 * a row there.
 */
#include "common/eventdb/EventHandling.h"
#include "common/db/tests/DbFixture.h"

namespace {

using namespace Module_DB_Access;

class EventHandling : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        dbtest::DbFixture::SetUp();
        // The record is a static that persists between tests, so each test resets it first.
        EventHandlingInfo() = {};
    }
    const platform::db::Connection& c() const { return *DBConnection(); }
};

TEST_F(EventHandling, FirstRowIsLoadedAndNullTextsAreEmpty)
{
    c().execute("UPDATE EventHandling SET bSystemStartup = 1, bTriActMail = 1, strMailAddress = NULL,"
                " strFTPUploadPath = '/Folder', bAttachSnapshot = 1");
    // This row comes later in rowid order, so none of its values may be loaded.
    c().execute("INSERT INTO EventHandling (bNVRTrigger, strHttpMsgContent) VALUES (1, 'second')");
    // A set bChanged and an old address must both be overwritten by the load.
    EventHandlingInfo().bChanged = true;
    EventHandlingInfo().strMailAddress = "old";
    GetEventHandling();
    const auto& r = EventHandlingInfo();
    EXPECT_TRUE(r.bSystemStartup);
    EXPECT_TRUE(r.bTriActMail);
    EXPECT_FALSE(r.bNVRTrigger); // only the first row counts
    EXPECT_EQ(r.strMailAddress, "");
    EXPECT_EQ(r.strFTPUploadPath, "/Folder");
    EXPECT_EQ(r.strHttpMsgContent, "");
    EXPECT_TRUE(r.bAttachSnapshot);
    EXPECT_FALSE(r.bChanged);
}

TEST_F(EventHandling, EmptyNullAndMissingTables)
{
    EventHandlingInfo().bSoftTrigger = true;
    EventHandlingInfo().strContentMsg = "x";
    c().execute("UPDATE EventHandling SET bConfigModify = NULL, bSoftTrigger = 1");
    EventHandlingInfo().bConfigModify = true;
    GetEventHandling();
    EXPECT_TRUE(EventHandlingInfo().bConfigModify); // a Null flag leaves the field
    // With every row deleted, the record must return to its full default, with bChanged cleared.
    c().execute("DELETE FROM EventHandling");
    GetEventHandling();
    EXPECT_EQ(EventHandlingInfo(), EventHandlingRecord {});
    EventHandlingInfo().bTriActFTP = true;
    // With the table dropped, the loader returns early, so the flag set just before must survive.
    c().execute("DROP TABLE EventHandling");
    GetEventHandling();
    EXPECT_TRUE(EventHandlingInfo().bTriActFTP);
}

} // namespace
