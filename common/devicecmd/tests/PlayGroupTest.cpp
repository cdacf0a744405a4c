// A play group is granted only by a recorder that says so: every failure on the way gives
// an id of 0 or below, never a group id.
#include "common/devicecmd/ModuleCGI.h"
#include "common/devicecmd/PlayGroupRequest.h"
#include "common/devicecmd/PlaybackCommands.h"
#include "common/devicecmd/XmlDocuments.h"

#include "platform/quillon/Quillon.h"
#include "tools/simulator/devicehttp/DeviceHandlers.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <functional>

namespace Module_XML {
namespace {

using simulator::devicehttp::DeviceState;
using simulator::devicehttp::Fault;
using simulator::devicehttp::SimulatedDevice;

class PlayGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        simulator::devicehttp::coreApp();
        ASSERT_TRUE(device.start());
        port = device.httpPort();
        control.setTimeout(1);
    }
    void answer20481(std::function<std::string(const pugi::xml_node&)> handler)
    {
        device.state().setXmlHandler(NvrCommandId::GetPlayGroupID, std::move(handler));
    }
    int32_t request(int32_t held = -1)
    {
        return RequestNewPlayGroupID(control, "127.0.0.1", port, "admin", "admin", held);
    }
    SimulatedDevice device;
    platform::quillon::Quillon control;
    int port = 0;
};

// Builds a RESPONSE to the received command with the given RET. GroupID is added only when groupId
// is not null, so a case can leave it out.
std::function<std::string(const pugi::xml_node&)> replyWith(int ret, const char* groupId)
{
    return [ret, groupId](const pugi::xml_node& cmd) {
        auto doc = simulator::devicehttp::makeResponse(cmd, ret);
        if (groupId)
            doc.document_element().append_child("GroupID").text().set(groupId);
        return simulator::devicehttp::documentText(doc);
    };
}

TEST_F(PlayGroupTest, OnlyAnAcceptedReplyGrantsAGroup)
{
    struct Case {
        const char* name;
        std::function<void(DeviceState&)> arrange;
        int32_t id;
        int32_t text;
    };
    // A positive RET comes back negated (5 gives -5, 2001 gives -2001), and every other failure
    // gives 0. The refusal text code is 194 only for 2001 and 195 otherwise.
    const std::vector<Case> cases {
        { "granted", [](DeviceState&) {}, 7, 0 },
        { "refused", [](DeviceState& s) { s.setXmlHandler(20481, replyWith(5, nullptr)); }, -5, 195 },
        { "no resource", [](DeviceState& s) { s.setXmlHandler(20481, replyWith(2001, nullptr)); }, -2001,
            194 },
        { "negative code", [](DeviceState& s) { s.setXmlHandler(20481, replyWith(-1, "1")); }, 0, 195 },
        { "no GroupID", [](DeviceState& s) { s.setXmlHandler(20481, replyWith(0, nullptr)); }, 0, 195 },
        { "GroupID no number", [](DeviceState& s) { s.setXmlHandler(20481, replyWith(0, "x")); }, 0, 195 },
        { "no document",
            [](DeviceState& s) {
                s.setXmlHandler(20481, [](const pugi::xml_node&) { return std::string("-1"); });
            },
            0, 195 },
        { "server error", [](DeviceState& s) { s.setFault(Fault::ServerError); }, 0, 195 },
        { "malformed", [](DeviceState& s) { s.setFault(Fault::Malformed); }, 0, 195 },
        { "time-out", [](DeviceState& s) { s.setFault(Fault::Stall); }, 0, 195 },
        { "closed", [](DeviceState& s) { s.setFault(Fault::CloseAfterPost); }, 0, 195 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The simulated failure mode and the handlers are reset before each case, so one case's
        // setup does not carry into the next. The default handlers grant group 7.
        device.state().setFault(Fault::None);
        simulator::devicehttp::installDefaultHandlers(device.state());
        c.arrange(device.state());
        const int32_t id = request();
        // Even the case whose reply carries GroupID 1 must not yield it, since its RET is -1.
        EXPECT_NE(id, 1);
        EXPECT_EQ(id, c.id);
        // The refusal text is only checked for ids of 0 or below.
        if (id <= 0) {
            EXPECT_EQ(PlayGroupRefusalText(id), c.text);
        }
    }

    // The probe server closes at the end of the block, leaving a port with no listener, which also
    // gives 0.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    EXPECT_EQ(RequestNewPlayGroupID(control, "127.0.0.1", closedPort, "admin", "admin", -1), 0);
}

TEST_F(PlayGroupTest, AHeldGroupIsReleasedFirst)
{
    // Holding group 9 leads to two requests in order: a release of 9 with command 20482, then the
    // new request with KeepAlive 0.
    EXPECT_EQ(request(9), 7);
    const auto received = device.state().received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].xmlCommand, "<CMD ID=\"20482\" ><Param><GroupID>9</GroupID></Param></CMD>");
    EXPECT_EQ(received[1].xmlCommand, "<CMD ID=\"20481\" ><Param><KeepAlive>0</KeepAlive></Param></CMD>");
    // Both requests were released.
    EXPECT_EQ(control.heldHandles(), 0);
}

// A recorder that takes 1.2 s for every answer: the start-up's reachability request (2 s)
// finds it once the recorder has challenged the account.
TEST(GetGidTest, ASlowRecorderIsReachable)
{
    simulator::devicehttp::coreApp();
    SimulatedDevice device;
    ASSERT_TRUE(device.start());
    // Each answer is delayed by 1.2 seconds.
    device.state().setReplyDelayMs(1200);
    platform::quillon::Quillon control;
    // Five seconds is enough to cover the delayed answer.
    int32_t timeout = 5;
    EXPECT_FALSE(ModuleCGI::SendCGIRequest(
        control, "127.0.0.1", device.httpPort(), "admin", "admin", "/getgid.cgi", "", timeout, "-", 1, 1)
                     .empty());
    EXPECT_TRUE(ModuleCGI::GetGID(control, "127.0.0.1", device.httpPort(), "admin", "admin"));
    // A second call must succeed as well.
    EXPECT_TRUE(ModuleCGI::GetGID(control, "127.0.0.1", device.httpPort(), "admin", "admin"));
    // The three requests produce one challenge counted under an empty account and none under
    // admin.
    EXPECT_EQ(device.state().unauthorizedCount(QString()), 1);
    EXPECT_EQ(device.state().unauthorizedCount(QStringLiteral("admin")), 0);
}

} // namespace
} // namespace Module_XML
