// Record-sync completion storing through the default writer into a real database.
#include "common/db/tests/DbFixture.h"
#include "common/devicecmd/RequestControl.h"
#include "common/time/PublicFunctionTime.h"
#include "viewer/device/DeviceRecords.h"
#include "viewer/device/RecordSync.h"
#include "viewer/device/RecordingIndexWriter.h"

namespace viewer::device {
namespace {

struct Replies : RequestControl {
    int ReleaseRequest(int, int) override { return 0; }
    std::string GetRequestTag(int) override { return {}; }
    std::string GetCGIReply(int) override { return {}; }
    std::string GetXMLReply(int) override { return {}; }
    std::string GetCommandReply(int) override { return reply; }
    std::string reply;
};

class RecordIndexWriterTest : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        ResetDeviceGlobals();
        MyDeviceArray() = { DeviceArrayRec {
            .iServer = 2, .sDeviceType = "KDT", .sIP = "127.0.0.1", .iHttpPort = 80, .iSyncPending = 1 } };
        RecSyncRec& e = KDTGroupReturnArray()[0];
        e.lHandle = 7;
        e.lServer = 3;
        e.sCHList = "3";
        e.lSendTime = 100;
        e.lReturnTime = 110;
    }
    int64_t count(const std::string& where) const
    {
        return Module_DB_Access::DBConnection()
            ->scalar("SELECT count(*) FROM RecData0003 WHERE " + where)
            .toInt64();
    }
    Replies control;
    DbRecordingIndexWriter writer;
};

TEST_F(RecordIndexWriterTest, AnsweredHourIsStoredAndAFailureStampsItsRows)
{
    const int64_t begin = *Module_PublicFunction::NVRTimeToSeconds("2015:4:8:10:0:0");
    control.reply = "header\n3:2015:4:8:10:0:0:2015:4:8:11:0:0:" + std::string(360, '1') + "\n";
    Module_Parameter_Main::OnSyncRequestDone(control, 7, 0, 12, 0, 110, &writer);
    EXPECT_EQ(count("CH = 3 AND lBeginTime = " + std::to_string(begin)
                  + " AND lEndTime = " + std::to_string(begin + 3600) + " AND lReturnTime = 110"),
        1);
    EXPECT_EQ(KDTGroupReturnArray()[0].sSegData, std::string(360, '1'));
    EXPECT_EQ(MyDeviceArray()[0].lResponseTime, 10);

    RecSyncRec& e = KDTGroupReturnArray()[0];
    e.lResult = -1;
    e.lReturnTime = 4'000'000'000; // past 2038: times are 64-bit all the way
    Module_Parameter_Main::OnSyncRequestDone(control, 7, 0, 12, -1, e.lReturnTime, &writer);
    EXPECT_EQ(count("lReturnTime = 4000000000"), 1);
    EXPECT_EQ(MyDeviceArray()[0].lSyncStatus, -3);
}

TEST_F(RecordIndexWriterTest, ARefusedAnswerStoresNothingButEndsThePendingSync)
{
    control.reply = "Error: busy\n3:2015:4:8:10:0:0:2015:4:8:11:0:0:" + std::string(360, '1') + "\n";
    Module_Parameter_Main::OnSyncRequestDone(control, 7, 0, 12, 0, 110, &writer);
    EXPECT_EQ(count("1"), 0);
    EXPECT_EQ(MyDeviceArray()[0].iSyncPending, 0);
    EXPECT_EQ(MyDeviceArray()[0].lSyncStatus, -3);
    EXPECT_EQ(MyDeviceArray()[0].lResponseTime, 10);
}

TEST_F(RecordIndexWriterTest, NumbersBeyondTheWritersRangeAreRefused)
{
    EXPECT_EQ(writer.SaveRECSynctoDB(0, 70'003, "1"), 0); // not channel 4467
    EXPECT_EQ(writer.SaveProRECSynctoDB(40'000, 1, "1"), 0);
    EXPECT_EQ(writer.SaveRECSynctoDB(5, 1, "1"), 0); // outside the queue
    EXPECT_EQ(count("1"), 0);
}

} // namespace
} // namespace viewer::device
