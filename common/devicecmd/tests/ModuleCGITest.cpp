/*
 * Exercises the CGI request helpers against a simulated device on a loopback port, and the
 * plain-text answer readers without any network. Each fixture test starts a fresh device, records
 * its port and uses its own control. Handlers installed on the device state decide what each CGI
 * path answers, and the recorded requests show which targets were sent. The checks cover the
 * written-back time-out, the control's time-out after each call, that no handle stays held, and
 * each failure's text.
 */
#include "common/devicecmd/ModuleCGI.h"

#include "platform/quillon/Quillon.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace ModuleCGI {
namespace {

using simulator::devicehttp::HttpRequest;
using simulator::devicehttp::HttpResponse;
using simulator::devicehttp::SimulatedDevice;

class ModuleCGITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        simulator::devicehttp::coreApp();
        ASSERT_TRUE(device.start());
        port = device.httpPort();
    }
    SimulatedDevice device;
    platform::quillon::Quillon control;
    int port = 0;
};

TEST_F(ModuleCGITest, WaitingRequestReadsAndReleasesAndPutsTheTimeOutBack)
{
    // The value is -1 on the way in; the call writes back the time-out it used, 60 here.
    int32_t timeout = -1;
    int seenTimeout = 0;
    device.state().setCgiHandler("/getgid.cgi", [](const HttpRequest&) {
        return HttpResponse { 200, "text/plain", "OK\n" };
    });
    // Setting 5 first lets the later check show that the call put the control back to 60.
    control.setTimeout(5);
    const std::string reply
        = SendCGIRequest(control, "127.0.0.1", port, "admin", "admin", "/getgid.cgi", "", timeout, "-", 1, 1);
    seenTimeout = control.Timeout();
    EXPECT_EQ(reply, "OK\n");
    EXPECT_EQ(timeout, 60);
    EXPECT_EQ(seenTimeout, 60);
    // Zero held handles shows the waiting request was released after its reply was read.
    EXPECT_EQ(control.heldHandles(), 0);

    timeout = 2;
    // The extra true argument returns the fixed text "SUCCESSED" in place of the body.
    EXPECT_EQ(SendCGIRequest(
                  control, "127.0.0.1", port, "admin", "admin", "/getgid.cgi", "", timeout, "-", 1, 1, true),
        "SUCCESSED");
    // With 0 where the waiting call passes 1, the answer is a request handle as decimal text, not
    // a reply.
    const std::string handle = SendCGIRequest(control, "127.0.0.1", port, "admin", "admin", "/camstatus.cgi",
        "", timeout, "camstatus_mv,0-0", 0, 1);
    EXPECT_GT(std::stoi(handle), 0);
    EXPECT_EQ(control.Timeout(), 60);
}

TEST_F(ModuleCGITest, FailedRequestGivesEmptyText)
{
    // Listening and then closing gives a port that nothing serves, so the connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int deadPort = closed.serverPort();
    closed.close();
    int32_t timeout = 2;
    EXPECT_EQ(SendCGIRequest(
                  control, "127.0.0.1", deadPort, "admin", "admin", "/getgid.cgi", "", timeout, "-", 1, 1),
        "");
    EXPECT_EQ(control.Timeout(), 60);
    EXPECT_FALSE(GetGID(control, "127.0.0.1", deadPort, "admin", "admin"));
}

TEST_F(ModuleCGITest, ReachabilityNeedsAnUpperCaseOk)
{
    EXPECT_TRUE(GetGID(control, "127.0.0.1", port, "admin", "admin"));
    device.state().setCgiHandler("/getgid.cgi", [](const HttpRequest&) {
        return HttpResponse { 200, "text/plain", "ok\n" };
    });
    // The reachability check matches "OK" case-sensitively, so "ok" fails.
    EXPECT_FALSE(GetGID(control, "127.0.0.1", port, "admin", "admin"));
}

TEST_F(ModuleCGITest, PresetSequenceRequests)
{
    // Set requests get "ok", the list query gets a padded multi-line value, and anything else gets
    // state 1.
    device.state().setCgiHandler("/param.cgi", [](const HttpRequest& r) {
        if (r.target.contains("action=set"))
            return HttpResponse { 200, "text/plain", "ok\n" };
        if (r.target.contains("presetseqlist"))
            return HttpResponse { 200, "text/plain", "camera_c3.ptz.presetseqlist= 1,2,5 \nmore\n" };
        return HttpResponse { 200, "text/plain", "camera_c3.ptz.presetseq=1\n" };
    });
    EXPECT_TRUE(GetPresetSeq(control, "127.0.0.1", port, "admin", "admin", 3));
    EXPECT_TRUE(SetPresetSeq(control, "127.0.0.1", port, "admin", "admin", 3, 0));
    EXPECT_EQ(device.state().received().back().target, "/param.cgi?action=set&camera_c3.ptz.presetseq=0");
    // Blanks around the value and text after the line end are dropped.
    EXPECT_EQ(GetPresetSeqList(control, "127.0.0.1", port, "admin", "admin", 3), "1,2,5");
    EXPECT_EQ(
        device.state().received().back().target, "/param.cgi?action=get&group=camera_c3.ptz.presetseqlist");
}

TEST(ModuleCGIReplies, ReadersOfThePlainAnswers)
{
    struct Case {
        std::string_view reply;
        std::optional<bool> seq;
        bool startsOk;
        std::string list;
    };
    // PresetSeqState knows only "1" and "0" after '='. ReplyStartsOk is true only for "okay", the
    // one reply here beginning with "ok". PresetSeqListText gives the text after '=' up to the
    // line end, trimmed, or "" when there is no '='.
    const Case cases[] = {
        { "camera_c1.ptz.presetseq=1\r\n", true, false, "1" },
        { "camera_c1.ptz.presetseq=0\n", false, false, "0" },
        { "camera_c1.ptz.presetseq=x\n", std::nullopt, false, "x" },
        { "camera_c1.ptz.presetseq=", std::nullopt, false, "" },
        { "okay", std::nullopt, true, "" },
        { "camera_c3.ptz.presetseqlist= 1,3,5 \r\nrest", std::nullopt, false, "1,3,5" },
        { "", std::nullopt, false, "" },
        { "=", std::nullopt, false, "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PresetSeqState(c.reply), c.seq) << c.reply;
        EXPECT_EQ(ReplyStartsOk(c.reply), c.startsOk) << c.reply;
        EXPECT_EQ(PresetSeqListText(c.reply), c.list) << c.reply;
    }
    // An upper-case "OK" is accepted even after other lines.
    EXPECT_TRUE(GidReplyOk("gid=3\nOK"));
    EXPECT_FALSE(GidReplyOk("ok"));
}

} // namespace
} // namespace ModuleCGI
