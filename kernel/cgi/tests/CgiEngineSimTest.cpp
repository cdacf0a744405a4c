// The engine against the simulated device: template commands over real HTTP, folding,
// faults of the byte stream, failed starts and pacing.
#include "kernel/cgi/CgiTransmit.h"
#include "kernel/cgi/EventServerSetup.h"
#include "kernel/mct/MessageCodes.h"
#include "kernel/mct/MessageFramework.h"
#include "tools/simulator/devicehttp/CameraPages.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace cgi = kernel::cgi;
namespace mct = kernel::mct;
namespace sim = simulator::devicehttp;

namespace {

// Pairs the message code from MCT_ReceiveMessage with the decoded reply; next() returns nothing
// instead of an Answer when the code is 0.
struct Answer {
    uint16_t code = 0;
    cgi::CgiReply reply;
};

// Brings up the message framework and the CGI engine, registers the test as a module so it can
// send requests and receive their answers, and starts a simulated device whose pages the tests can
// script with faults.
class CgiEngineSimTest : public ::testing::Test {
protected:
    // The framework is initialised before the engine is configured and started, and the module is
    // registered before any test sends. Every engine debug line is copied into log under logMutex,
    // the same lock the tests take before they read log.
    void SetUp() override
    {
        sim::coreApp();
        mct::MCT_Init();
        cgi::CgiEngineSettings s;
        s.debug = [this](std::string_view t) {
            std::lock_guard lock(logMutex);
            log.emplace_back(t);
        };
        cgi::CGI_Configure(s);
        ASSERT_EQ(cgi::CGI_Init(8), 0);
        const int id = mct::MCT_RegisterModule(mct::MCT_CLASS_CONTROL, 0);
        ASSERT_GT(id, 0);
        self = static_cast<uint16_t>(id);
        device = std::make_unique<sim::SimulatedDevice>();
        ASSERT_TRUE(device->start());
        pages = std::make_unique<sim::CameraPages>(device->state());
    }
    // Undoes SetUp in reverse: the pages go before the device whose state they use. Configuring
    // with empty settings after CGI_DeInit drops the debug callback, which captures this fixture,
    // before the fixture is destroyed.
    void TearDown() override
    {
        pages.reset();
        device.reset();
        mct::MCT_UnregisterModule(self);
        cgi::CGI_DeInit();
        cgi::CGI_Configure({});
        mct::MCT_Deinit();
    }

    // Key 77 is the value run() expects back as the requester. A port of 0 means the simulator's
    // own HTTP port, so only tests aimed elsewhere, such as a refused port, pass one.
    std::unique_ptr<cgi::CgiDeviceRequest> request(int brand, int group, bool set, uint16_t port = 0)
    {
        auto r = std::make_unique<cgi::CgiDeviceRequest>();
        r->key = 77;
        std::strcpy(r->host, "127.0.0.1");
        r->port = port ? port : device->httpPort();
        std::strcpy(r->user, "admin");
        std::strcpy(r->password, "admin");
        r->brandId = brand;
        r->group = group;
        r->setFlag = set ? 1 : 0;
        r->timeoutSeconds = 10;
        return r;
    }

    // The payload is the request's address in 8 bytes, not its contents, so the engine works on
    // the caller's object: it must stay alive until the final answer, and get results are written
    // back into its values, as Brand2RtspGetReadsThePort reads them.
    void send(cgi::CgiDeviceRequest& r)
    {
        const uint64_t address = reinterpret_cast<uint64_t>(&r);
        ASSERT_EQ(
            mct::MCT_SendMessage(self, mct::CGI_MSG_REQUEST, 0, cgi::CGI_GetModuleID(), 0, 0, &address, 8),
            0);
    }

    // The next answer, waiting at most 20 s.
    std::optional<Answer> next(int timeoutMs = 20000)
    {
        uint8_t buffer[64];
        uint16_t length = sizeof buffer;
        const uint16_t code
            = mct::MCT_ReceiveMessage(self, nullptr, buffer, &length, static_cast<uint16_t>(timeoutMs));
        // A code of 0 means nothing arrived within the wait; tests use short waits such as
        // next(300) to prove silence.
        if (code == 0)
            return std::nullopt;
        Answer a;
        a.code = code;
        // A reply that fails to decode marks the test failed, but the Answer is still returned so
        // the caller can check the code.
        EXPECT_TRUE(cgi::CgiReply::decode({ buffer, length }, a.reply));
        return a;
    }

    // Accept then done; the done's result.
    int run(cgi::CgiDeviceRequest& r)
    {
        send(r);
        const auto accept = next();
        EXPECT_TRUE(accept);
        // 1000 is returned when an answer is missing; no test expects that result, so the caller's
        // own check fails as well.
        if (!accept)
            return 1000;
        EXPECT_EQ(accept->code, mct::CGI_MSG_REQUEST_ACCEPT);
        // A nonzero result in the accept is taken as final and no done is awaited; the refused
        // brand and group tests rely on this.
        if (accept->reply.result != 0)
            return accept->reply.result;
        const auto done = next();
        EXPECT_TRUE(done);
        if (!done)
            return 1000;
        EXPECT_EQ(done->code, mct::CGI_MSG_REQUEST_DONE);
        EXPECT_EQ(done->reply.requester, 77u);
        EXPECT_EQ(done->reply.request, reinterpret_cast<uint64_t>(&r));
        // Waiting 300 ms more proves that exactly one done arrives for each request.
        EXPECT_FALSE(next(300)) << "a second final answer";
        return done->reply.result;
    }

    // The module id returned by MCT_RegisterModule; every request is sent from it and every answer
    // is received on it.
    uint16_t self = 0;
    std::unique_ptr<sim::SimulatedDevice> device;
    std::unique_ptr<sim::CameraPages> pages;
    std::mutex logMutex;
    std::vector<std::string> log;
};

} // namespace

// Only values[1] is set, yet the one request that reaches the device also turns RTSP on with
// Enabled=yes, and the simulator records the Basic account it accepted.
TEST_F(CgiEngineSimTest, Brand2RtspSetSendsTheDocumentedUrlWithBasicAuth)
{
    auto r = request(2, 1, true);
    std::strcpy(r->values[1], "554");
    device->state().clearReceived();
    EXPECT_EQ(run(*r), 0);
    const auto got = device->state().received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].target,
        "/axis-cgi/admin/param.cgi?action=update&Network.RTSP.Enabled=yes&Network.RTSP.Port=554");
    EXPECT_EQ(got[0].user, "admin"); // the device accepted the Basic account
    std::lock_guard lock(logMutex);
    // No debug line may contain this authorization text, so request logging has to leave the
    // credential out.
    for (const auto& l : log)
        EXPECT_EQ(l.find("YWRtaW46YWRtaW4"), std::string::npos) << l;
}

TEST_F(CgiEngineSimTest, Brand2RtspGetReadsThePort)
{
    // A get writes the reply back into the request: values[1] gets the port and values[0] reads
    // "1".
    auto r = request(2, 1, false);
    EXPECT_EQ(run(*r), 0);
    EXPECT_STREQ(r->values[1], "554");
    EXPECT_STREQ(r->values[0], "1");
}

TEST_F(CgiEngineSimTest, RepliesInOneByteWritesChunksOrUpToTheClose)
{
    const QByteArray body = "Network.RTSP.Port=8554\n";
    // The same body must parse the same whether it is written one byte at a time, sent chunked, or
    // ended by closing the connection; each pass sets its fault on the path before sending its
    // request.
    for (const auto fault :
        { sim::PathFault::OneByteWrites, sim::PathFault::Chunked, sim::PathFault::CloseDelimited }) {
        pages->setFault("/axis-cgi/admin/param.cgi", fault, 200, body);
        auto r = request(2, 1, false);
        EXPECT_EQ(run(*r), 0);
        EXPECT_STREQ(r->values[1], "8554") << int(fault);
    }
}

TEST_F(CgiEngineSimTest, StatusesFold)
{
    struct Case {
        sim::PathFault fault;
        int status;
        int result;
    };
    // How HTTP outcomes fold into request results: 404 and 302 both give -7, a 401 and an account
    // refused inside a 200 both give -6, a 204 counts as success, and an oversized head gives -8.
    const Case cases[] = { { sim::PathFault::Status, 404, -7 }, { sim::PathFault::Status, 401, -6 },
        { sim::PathFault::Status, 302, -7 }, { sim::PathFault::Status, 204, 0 },
        { sim::PathFault::BadAccount, 200, -6 }, { sim::PathFault::HugeHead, 200, -8 } };
    for (const auto& c : cases) {
        pages->setFault("/axis-cgi/admin/param.cgi", c.fault, c.status);
        auto r = request(2, 1, true);
        std::strcpy(r->values[1], "554");
        EXPECT_EQ(run(*r), c.result) << c.status;
    }
}

// Group 5 can send several requests. With only the restart asked for, its 404 decides the result,
// but once the host name is set too, one success beside a 404 folds to 0.
TEST_F(CgiEngineSimTest, SuccessAndNotFoundFoldToSuccess)
{
    // Group 5 of brand 2: a parameter list (answered) and a restart (not found).
    pages->setFault("/axis-cgi/admin/restart.cgi", sim::PathFault::Status, 404);
    auto r = request(2, 5, true);
    std::strcpy(r->values[2], "1");
    std::strcpy(r->values[0], "x");
    EXPECT_EQ(run(*r), -7); // restart alone: 404
    auto both = request(2, 5, true);
    std::strcpy(both->values[2], "1");
    std::strcpy(both->values[3], "cam-7");
    EXPECT_EQ(run(*both), 0); // the host name answered, the restart 404
    // A get of the same group reads the model into values[1] and the host name into values[3].
    auto g = request(2, 5, false);
    EXPECT_EQ(run(*g), 0);
    EXPECT_STREQ(g->values[1], "AXIS 211");
    EXPECT_STREQ(g->values[3], "axis-cam");
}

// A refused connection must fail with -5 well inside the 10 s request time-out, and a name under
// the reserved .invalid domain, which cannot resolve, gives -12; both go through run(), so each
// must answer only once.
TEST_F(CgiEngineSimTest, RefusedPortAndFailedStartsAnswerOnce)
{
    const sim::RefusedPort closed;
    auto refused = request(2, 1, true, closed.port());
    std::strcpy(refused->values[1], "554");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(run(*refused), -5);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)); // not the time-out

    auto unknownHost = request(2, 1, true);
    std::strcpy(unknownHost->host, "no-such-host.invalid");
    std::strcpy(unknownHost->values[1], "554");
    EXPECT_EQ(run(*unknownHost), -12);
}

// A CR LF in a value is refused with -4 before anything is sent, since only one request, the later
// one, reaches the device. The reserved characters of the second value are percent-encoded in the
// target.
TEST_F(CgiEngineSimTest, ValuesThatCouldBendTheRequestAreRefusedOrEncoded)
{
    device->state().clearReceived();
    auto bad = request(2, 1, true);
    std::strcpy(bad->values[1], "554\r\nX-Injected: 1");
    EXPECT_EQ(run(*bad), -4);
    auto odd = request(2, 1, true);
    std::strcpy(odd->values[1], "5&a=b#%+");
    EXPECT_EQ(run(*odd), 0);
    const auto got = device->state().received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].target.endsWith("Network.RTSP.Port=5%26a%3Db%23%25%2B")) << got[0].target.constData();
}

// Brand 5 gives -2 and brand 3 with group 1 gives -3, both in the accept, since run() stops at a
// nonzero accept result.
TEST_F(CgiEngineSimTest, UnknownBrandAndGroupAreRefusedFirst)
{
    auto r = request(5, 1, false);
    EXPECT_EQ(run(*r), -2);
    auto g = request(3, 1, false);
    EXPECT_EQ(run(*g), -3);
}

// Brand 1 sends a POST form to the device command handler registered for 6. Only the values that
// were set, 8, 9 and 27, become pN fields, so p10 never appears.
TEST_F(CgiEngineSimTest, Brand1PtzReachesTheRecorderCommand)
{
    std::map<int, QString> seen;
    int camera = -1;
    device->state().setCommandHandler(6, [&](int cam, const std::map<int, QString>& p) {
        camera = cam;
        seen = p;
        return QByteArray("OK\n");
    });
    device->state().clearReceived();
    auto r = request(1, 6, true);
    std::strcpy(r->values[8], "3");
    std::strcpy(r->values[9], "1");
    std::strcpy(r->values[27], "1");
    EXPECT_EQ(run(*r), 0);
    EXPECT_EQ(camera, 1); // channel 0 of a one-based brand
    EXPECT_EQ(seen[8], "3");
    EXPECT_EQ(seen[9], "1");
    EXPECT_EQ(seen[27], "1");
    EXPECT_EQ(seen.count(10), 0u);
    const auto got = device->state().received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].body, "cmd=6&camera=1&p8=3&p9=1&p27=1");
}

// Brand 9 is paced: two gets sent back to back give four answers and must reach the device at
// least 950 ms apart. The simulated page serves a plain text from which values[1] is read as the
// model.
TEST_F(CgiEngineSimTest, PacedBrandWaitsItsGap)
{
    pages->servePlain("/cgi-bin/system", "COMPANY=ACTi\nMODEL=ACM-1\n");
    auto a = request(9, 5, false);
    auto b = request(9, 5, false);
    send(*a);
    send(*b);
    int done = 0;
    // Accepts and dones of the two requests may interleave, so the loop counts dones instead of
    // expecting an order.
    for (int i = 0; i < 4; ++i) {
        const auto m = next();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->reply.result, 0);
        done += m->code == mct::CGI_MSG_REQUEST_DONE;
    }
    EXPECT_EQ(done, 2);
    const auto arrivals = pages->arrivals();
    ASSERT_EQ(arrivals.size(), 2u);
    EXPECT_GE(arrivals[1].at - arrivals[0].at, std::chrono::milliseconds(950));
    EXPECT_STREQ(a->values[1], "ACM-1");
    // The account in the query stays out of the debug output.
    std::lock_guard lock(logMutex);
    ASSERT_FALSE(log.empty());
    for (const auto& l : log)
        EXPECT_EQ(l.find("PWD=admin"), std::string::npos) << l;
}

// A transmit sends a raw path and puts the whole HTTP reply, status line included, into the
// caller's buffer, with t.bufferSize set to its length.
TEST_F(CgiEngineSimTest, FetchReachesXmlCommandsByGet)
{
    cgi::CgiTransmitRequest t;
    std::vector<uint8_t> buffer(8192);
    ASSERT_EQ(cgi::CGI_SendTransmitRequest(t, self, "127.0.0.1", device->httpPort(), "admin", "admin",
                  "/xmlcmd.cgi?type=action&xml=%3CCMD%20ID%3D%2212289%22%3E%3C%2FCMD%3E", buffer.data(),
                  static_cast<uint32_t>(buffer.size()), 4),
        0);
    EXPECT_EQ(next()->code, mct::CGI_MSG_TRANSMIT_ACCEPT);
    const auto done = next();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->code, mct::CGI_MSG_TRANSMIT_DONE);
    EXPECT_EQ(done->reply.result, 0);
    const std::string reply(reinterpret_cast<const char*>(buffer.data()), t.bufferSize);
    EXPECT_NE(reply.find("HTTP/1.1 200"), std::string::npos);
    EXPECT_NE(reply.find("<RESPONSE"), std::string::npos) << reply;
    // Waiting until the engine lets go of t keeps t and buffer alive for as long as the engine may
    // still write to them.
    EXPECT_TRUE(cgi::CGI_WaitRequestFree(&t, 5000));
}

// Hold keeps the reply back until releaseHeld. Waiting until the request is held first makes the
// 300 ms silence check test the held reply, not a request that has not yet arrived.
TEST_F(CgiEngineSimTest, HeldReplyEndsWhenReleased)
{
    pages->setFault("/axis-cgi/admin/param.cgi", sim::PathFault::Hold, 200, "Network.RTSP.Port=1\n");
    auto r = request(2, 1, false);
    send(*r);
    ASSERT_TRUE(next());
    ASSERT_TRUE(sim::waitUntil([&] { return pages->held() == 1; }, 10000));
    EXPECT_FALSE(next(300));
    pages->releaseHeld();
    const auto done = next();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->reply.result, 0);
    EXPECT_STREQ(r->values[1], "1");
}

namespace {

// Builds the IO-setting target for the simulator; httpPort() is called through const_cast because
// it is not callable on a const device.
cgi::IOSettingCamera camera(const sim::SimulatedDevice& d)
{
    cgi::IOSettingCamera c;
    c.host = "127.0.0.1";
    c.port = const_cast<sim::SimulatedDevice&>(d).httpPort();
    c.user = "admin";
    c.password = "admin";
    return c;
}

// Matches any part of any recorded target, so a field can be checked without the rest of its
// query.
bool sent(const sim::DeviceState& state, const QByteArray& field)
{
    for (const auto& r : state.received())
        if (r.target.contains(field))
            return true;
    return false;
}

} // namespace

// An input set-up creates three event objects on the device, and its value is expected to hold
// zero in each of the fields at bits 0, 8 and 16. Passed back through removal(), that value
// deletes the same objects.
TEST_F(CgiEngineSimTest, Brand2InputSetUpAndRemoval)
{
    const auto params = cgi::IOSettingParams::input(2, 4, "10.0.0.5:8080", "alarm/in", "door");
    const auto out = cgi::runIOSetting(self, 2, camera(*device), cgi::kIosInputSetup, 0, params);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.value, 0u | 0u << 8 | 0u << 16);
    EXPECT_TRUE(sent(device->state(), "Event.E.HWInputs=xx2x"));
    EXPECT_TRUE(sent(device->state(), "EventServers.HTTP.H.Address=http://10.0.0.5:8080/alarm/in"));
    EXPECT_TRUE(sent(device->state(), "Input.I2.Trig=closed"));
    const auto objects = pages->eventObjects();
    EXPECT_EQ(objects.size(), 3u); // server, event, action

    const auto removed = cgi::runIOSetting(
        self, 2, camera(*device), cgi::kIosInputRemove, 0, cgi::IOSettingParams::removal(out.value));
    EXPECT_EQ(removed.status, 0);
    EXPECT_TRUE(pages->eventObjects().empty());
}

// A second set-up whose event is refused fails with -8 and removes only the H1 server it made,
// leaving the first set-up's H0 in place and unremoved.
TEST_F(CgiEngineSimTest, Brand2RefusedEventRemovesOnlyTheServerItMade)
{
    const auto params = cgi::IOSettingParams::input(0, 1, "10.0.0.5", "alarm", "door");
    const auto first = cgi::runIOSetting(self, 2, camera(*device), cgi::kIosInputSetup, 0, params);
    ASSERT_EQ(first.status, 0);
    pages->failNextEvent(true);
    const auto second = cgi::runIOSetting(self, 2, camera(*device), cgi::kIosInputSetup, 0, params);
    EXPECT_EQ(second.status, -8);
    const auto objects = pages->eventObjects();
    EXPECT_NE(std::find(objects.begin(), objects.end(), QByteArray("EventServers.HTTP.H0")), objects.end());
    EXPECT_EQ(std::find(objects.begin(), objects.end(), QByteArray("EventServers.HTTP.H1")), objects.end());
    EXPECT_TRUE(sent(device->state(), "action=remove&group=EventServers.HTTP.H1"));
    EXPECT_FALSE(sent(device->state(), "action=remove&group=EventServers.HTTP.H0"));
}

// A notify path holding "?" and "&" is refused with -1 before any request is sent. An output of
// level 1 sends one request, and level 2 is refused without sending.
TEST_F(CgiEngineSimTest, Brand2RefusesUnsafeNotifyTextsAndEndsOutputDrives)
{
    device->state().clearReceived();
    const auto bad = cgi::runIOSetting(self, 2, camera(*device), cgi::kIosInputSetup, 0,
        cgi::IOSettingParams::input(0, 1, "10.0.0.5", "alarm?x=1&y", "door"));
    EXPECT_EQ(bad.status, -1);
    EXPECT_EQ(bad.requests, 0);

    const auto on
        = cgi::runIOSetting(self, 2, camera(*device), cgi::kIosOutput, 0, cgi::IOSettingParams::output(0, 1));
    EXPECT_EQ(on.status, 0);
    EXPECT_EQ(on.requests, 1);
    const auto odd
        = cgi::runIOSetting(self, 2, camera(*device), cgi::kIosOutput, 0, cgi::IOSettingParams::output(0, 2));
    EXPECT_EQ(odd.status, -1);
    EXPECT_EQ(odd.requests, 0);
    EXPECT_EQ(cgi::runIOSetting(self, 2, camera(*device), cgi::kIosCleanUp, 0, {}).status, -1); // refused
    EXPECT_EQ(cgi::runIOSetting(self, 4, camera(*device), cgi::kIosInputSetup, 0, {}).status, -1); // no row
}

// An init for brand 2 gives an accept, then a done carrying key 9 as the requester, with three
// requests seen at the device.
TEST_F(CgiEngineSimTest, InitRunsSendTheBrandsMessages)
{
    cgi::CgiInitRequest init;
    std::strcpy(init.host, "127.0.0.1");
    init.port = device->httpPort();
    std::strcpy(init.user, "admin");
    std::strcpy(init.password, "admin");
    init.brandId = 2;
    init.key = 9;
    std::array<uint8_t, cgi::CgiInitRequest::kBytes> payload {};
    init.encode(payload);
    device->state().clearReceived();
    ASSERT_EQ(mct::MCT_SendMessage(self, mct::CGI_MSG_INIT_REQUEST, 0, cgi::CGI_GetModuleID(), 0, 0,
                  payload.data(), payload.size()),
        0);
    const auto accept = next();
    ASSERT_TRUE(accept);
    EXPECT_EQ(accept->code, mct::CGI_MSG_INIT_ACCEPT);
    EXPECT_EQ(accept->reply.result, 0);
    const auto done = next();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->code, mct::CGI_MSG_INIT_DONE);
    EXPECT_EQ(done->reply.result, 0);
    EXPECT_EQ(done->reply.requester, 9u);
    EXPECT_EQ(device->state().received().size(), 3u);

    // A brand without init messages answers twice at once.
    init.brandId = 3;
    init.encode(payload);
    ASSERT_EQ(mct::MCT_SendMessage(self, mct::CGI_MSG_INIT_REQUEST, 0, cgi::CGI_GetModuleID(), 0, 0,
                  payload.data(), payload.size()),
        0);
    EXPECT_EQ(next()->code, mct::CGI_MSG_INIT_ACCEPT);
    EXPECT_EQ(next()->code, mct::CGI_MSG_INIT_DONE);
}

// Without the query flag, brand 2 group 1 is answered from the template alone: two items, their
// states, the first value range and the text, while the device receives nothing.
TEST_F(CgiEngineSimTest, QueryWithoutTheQueryFlagAnswersFromTheTemplate)
{
    cgi::CgiQueryRequest q;
    std::strcpy(q.host, "127.0.0.1");
    q.port = device->httpPort();
    q.brandId = 2;
    q.group = 1;
    q.key = 5;
    std::array<uint8_t, cgi::CgiQueryRequest::kBytes> payload {};
    q.encode(payload);
    device->state().clearReceived();
    ASSERT_EQ(mct::MCT_SendMessage(self, mct::CGI_MSG_QUERY_REQUEST, 0, cgi::CGI_GetModuleID(), 0, 0,
                  payload.data(), payload.size()),
        0);
    EXPECT_EQ(next()->code, mct::CGI_MSG_QUERY_ACCEPT);
    std::vector<uint8_t> buffer(cgi::CgiQueryResult::kBytes);
    uint16_t length = static_cast<uint16_t>(buffer.size());
    ASSERT_EQ(
        mct::MCT_ReceiveMessage(self, nullptr, buffer.data(), &length, 20000), mct::CGI_MSG_QUERY_RESULT);
    cgi::CgiQueryResult result;
    ASSERT_TRUE(cgi::CgiQueryResult::decode({ buffer.data(), length }, result));
    EXPECT_EQ(result.result, 0);
    EXPECT_EQ(result.itemCount, 2u);
    EXPECT_EQ(result.states[0], 1);
    EXPECT_EQ(result.states[1], 3);
    EXPECT_EQ((std::array<uint8_t, 3> { 0, 1, 1 }), result.ranges[0]);
    EXPECT_STREQ(result.text.data(), "{}{}{}");
    EXPECT_EQ(result.key, 5u);
    EXPECT_TRUE(device->state().received().empty());

    // A payload of another length gets no answer.
    std::vector<uint8_t> odd(800);
    ASSERT_EQ(mct::MCT_SendMessage(
                  self, mct::CGI_MSG_QUERY_REQUEST, 0, cgi::CGI_GetModuleID(), 0, 0, odd.data(), 800),
        0);
    EXPECT_FALSE(next(500));
}

// Brand 0 probes the brands until one answers and reads back the name and model; when nothing
// answers at a refused port the result is -5.
TEST_F(CgiEngineSimTest, ProbeFindsTheBrandThatAnswers)
{
    auto r = request(0, 4, false);
    EXPECT_EQ(run(*r), 0);
    EXPECT_STREQ(r->values[0], "AXIS");
    EXPECT_STREQ(r->values[1], "211");

    const sim::RefusedPort closed;
    auto none = request(0, 4, false, closed.port());
    EXPECT_EQ(run(*none), -5);
}

TEST_F(CgiEngineSimTest, OversizeFetchIsRefusedBeforeConnecting)
{
    // The 250-character host and the 501-character path pass the call, but the engine refuses them
    // in the accept with -1 and sends no done, before any connection is made.
    cgi::CgiTransmitRequest t;
    std::vector<uint8_t> buffer(1024);
    const std::string host(250, 'h');
    const std::string path = "/" + std::string(500, 'p');
    ASSERT_EQ(cgi::CGI_SendTransmitRequest(t, self, host, device->httpPort(), std::string(127, 'u'),
                  std::string(31, 'w'), path, buffer.data(), 1024, 3),
        0);
    const auto accept = next();
    ASSERT_TRUE(accept);
    EXPECT_EQ(accept->code, mct::CGI_MSG_TRANSMIT_ACCEPT);
    EXPECT_EQ(accept->reply.result, -1);
    EXPECT_FALSE(next(300));
    EXPECT_TRUE(cgi::CGI_WaitRequestFree(&t, 1000));
    // A password over 31 characters is refused, not cut.
    EXPECT_NE(cgi::CGI_SendTransmitRequest(t, self, "127.0.0.1", device->httpPort(), "u",
                  std::string(32, 'w'), "/x", buffer.data(), 1024, 3),
        0);
}

TEST_F(CgiEngineSimTest, StoppingTheEngineSendsNoFurtherAnswers)
{
    // Stall keeps the request open, and the engine is stopped only after the device has seen it,
    // so the check below shows that an open request ends without a late answer.
    pages->setFault("/axis-cgi/admin/param.cgi", sim::PathFault::Stall);
    auto r = request(2, 1, false);
    send(*r);
    EXPECT_EQ(next()->code, mct::CGI_MSG_REQUEST_ACCEPT);
    ASSERT_TRUE(sim::waitUntil([&] { return pages->arrivals().size() == 1; }, 10000));
    cgi::CGI_DeInit();
    EXPECT_FALSE(next(500));
    ASSERT_EQ(cgi::CGI_Init(8), 0); // for TearDown
}
