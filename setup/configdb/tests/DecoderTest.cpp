/*
 * Checks the decoder texts and SaveMyKDV. A screen setting is stored as four ';'-separated parts:
 * resolution list, box, channel list and current resolution. A video list is stored as
 * ';'-separated "format,resolution" pairs. A saved unit with its channel rows must read back the
 * same through GetKDV.
 */
#include "setup/configdb/Decoder.h"
#include "setup/configdb/tests/WriterFixture.h"

namespace {

using namespace Module_DB_Access;

class Decoder : public configdbtest::WriterFixture {
protected:
    void SetUp() override
    {
        configdbtest::WriterFixture::SetUp();
        // Slot 0 starts empty in each test.
        KDVDeviceList()[0] = {};
    }
};

TEST(DecoderTexts, ScreenStringsParseAndCompose)
{
    KDVScreenSetting s;
    ParseKDVScreenString("1,2,5;0,0,0.5,0.5;1,2,-1,4;1", s);
    EXPECT_EQ(s.arrResolution, (std::vector<int16_t> { 1, 2, 5 }));
    EXPECT_FLOAT_EQ(s.BoxWidth, 0.5f);
    EXPECT_EQ(s.sCHList, "1,2,-1,4");
    EXPECT_EQ(s.iCurResolution, 1);
    EXPECT_EQ(KDVScreenString(s), "1,2,5;0,0,0.5,0.5;1,2,-1,4;1");
    s.arrResolution = { 0, 3 };
    s.BoxLeft = 0.3333f;
    // Zero entries are left out of the composed resolution list, and the box value is written as
    // given.
    EXPECT_EQ(KDVScreenString(s), "3;0.3333,0,0.5,0.5;1,2,-1,4;1");
    KDVScreenSetting empty;
    ParseKDVScreenString("", empty);
    // Empty text parses to a resolution list holding one zero, which composes as an empty first
    // part.
    EXPECT_EQ(empty.arrResolution, std::vector<int16_t> { 0 });
    EXPECT_EQ(KDVScreenString(empty), ";0,0,0,0;;0");
    EXPECT_EQ(ParseKDVVideoList("H264,1920x1080;MJPEG,640x480").size(), 2u);
    EXPECT_EQ(KDVVideoListString({ KDVVideoEntry {} }), ",");
    // An empty entry composes as a single comma, and that comma parses back to one empty entry.
    EXPECT_EQ(ParseKDVVideoList(","), std::vector<KDVVideoEntry>(1));
}

TEST_F(Decoder, UnitAndChannelsRoundTripAndAFailureKeepsBothTables)
{
    auto& u = KDVDeviceList()[0];
    u.iKDVIndex = 1;
    u.sIP = "10.0.0.9";
    u.sDevicetype = "KDV-4";
    u.lHttpPort = 8080;
    u.iMaxChSupport = 4;
    u.arrKDVScreen[0] = { 1, { 1, 2 }, 0, 0, 0.5f, 0.5f, "1,2,-1,4" };
    u.arrKDVScreen[1] = { 0, { 0 }, 0.5f, 0.5f, 0.25f, 0.25f, "" };
    for (int j : { 0, 2, 5 }) { // channel 6 lies beyond the unit's four
        u.iCamCH[j] = static_cast<int16_t>(j + 1);
        u.sCamIP[j] = "10.0.1." + std::to_string(j + 1);
        u.sCamName[j] = "Cam " + std::to_string(j + 1);
        u.lCamHttpPort[j] = 80;
        u.iCamCapPTZ[j] = 1;
        u.sCamModeList4FishEye[j] = "1O;1P";
        u.arrVideoList[j] = { { "H264", "1920x1080" }, { "MJPEG", "640x480" } };
    }
    ASSERT_TRUE(SaveMyKDV(0));
    EXPECT_EQ(shell(db(), "SELECT sKDVScreen, sKDVScreen2 FROM KDV;"),
        "1,2;0,0,0.5,0.5;1,2,-1,4;1|;0.5,0.5,0.25,0.25;;0\n");
    // Only channels 1 and 3 get KDV_CH rows; channel 6 lies outside iMaxChSupport.
    EXPECT_EQ(shell(db(), "SELECT iCamCH, sCamVideoList FROM KDV_CH ORDER BY iCamCH;"),
        "1|H264,1920x1080;MJPEG,640x480\n3|H264,1920x1080;MJPEG,640x480\n");
    const auto saved = u;
    u = {};
    GetKDV();
    EXPECT_EQ(u.sIP, saved.sIP);
    EXPECT_EQ(u.lHttpPort, 8080);
    EXPECT_EQ(u.arrKDVScreen[0], saved.arrKDVScreen[0]);
    EXPECT_EQ(u.sCamName[2], "Cam 3");
    EXPECT_EQ(u.arrVideoList[2], saved.arrVideoList[2]);
    EXPECT_TRUE(u.sCamIP[5].empty());

    const auto before = shell(db(), "SELECT * FROM KDV; SELECT * FROM KDV_CH;");
    u.sDeviceName = "changed";
    // Every KDV_CH insert fails, so the change to sDeviceName in KDV is rolled back along with the
    // channel rows, and one error record is written.
    probeInserts("KDV_CH", [] { return false; });
    EXPECT_FALSE(SaveMyKDV(0));
    EXPECT_EQ(shell(db(), "SELECT * FROM KDV; SELECT * FROM KDV_CH;"), before);
    EXPECT_EQ(errorRecords("Module_DB_Access - SaveMyKDV"), 1);
}

} // namespace
