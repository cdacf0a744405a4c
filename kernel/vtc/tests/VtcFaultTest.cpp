// The client role against recorders that misbehave: a scripted peer on 127.0.0.1 plays
// each fault; the client must report it and leave its session free for the next connect.
#include "VtcTestRig.h"

#include "kernel/net/HostResolver.h"
#include "kernel/vtc/VtcWire.h"
#include "tests/support/TempDir.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <atomic>
#include <fstream>
#include <functional>

namespace kernel::vtc::test {
namespace {

using asio::ip::tcp;

// Accepts connections one after the other and hands each to `script` (connection
// number from 0). Stops by itself after 15 s.
class FakeRecorder {
public:
    using Script = std::function<void(tcp::socket&, int)>;
    explicit FakeRecorder(Script script)
        : acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0))
    {
        port = acceptor_.local_endpoint().port();
        acceptor_.non_blocking(true);
        thread_ = std::thread([this, script] {
            const auto deadline = std::chrono::steady_clock::now() + 15s;
            int n = 0;
            while (!stop_ && std::chrono::steady_clock::now() < deadline) {
                asio::error_code ec;
                tcp::socket s(io_);
                acceptor_.accept(s, ec);
                if (ec) {
                    std::this_thread::sleep_for(5ms);
                    continue;
                }
                s.non_blocking(false);
                script(s, n++);
            }
        });
    }
    ~FakeRecorder()
    {
        stop_ = true;
        thread_.join();
    }
    uint16_t port = 0;

private:
    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::atomic<bool> stop_ { false };
    std::thread thread_;
};

struct LoginSeen {
    uint16_t seq = 0;
    ParsedLogin login;
    bool ok = false;
};

LoginSeen readLogin(tcp::socket& s)
{
    LoginSeen out;
    uint8_t head[6];
    asio::error_code ec;
    if (asio::read(s, asio::buffer(head), ec) != 6 || head[0] != kTypeRequest || head[1] != kCmdLogin)
        return out;
    out.seq = getBe16(&head[2]);
    std::vector<uint8_t> rec(getBe16(&head[4]));
    if (asio::read(s, asio::buffer(rec), ec) != rec.size())
        return out;
    auto p = parseLoginRecord(rec);
    if (!p)
        return out;
    out.login = p->login;
    out.ok = true;
    return out;
}

void write(tcp::socket& s, std::span<const uint8_t> bytes)
{
    asio::error_code ec;
    asio::write(s, asio::buffer(bytes.data(), bytes.size()), ec);
}

void write(tcp::socket& s, const WireMessage& m)
{
    write(s, m.view());
}

// Waits until the client closes the connection (bounded).
void drain(tcp::socket& s)
{
    uint8_t b[256];
    asio::error_code ec;
    s.non_blocking(true);
    for (int i = 0; i < 500; ++i) {
        s.read_some(asio::buffer(b), ec);
        if (ec && ec != asio::error::would_block)
            return;
        std::this_thread::sleep_for(10ms);
    }
}

// A recorder that logs both connections in with the plain reply form (interval 20) and
// then runs `connected` on the control connection.
FakeRecorder::Script plainRecorder(std::function<void(tcp::socket&)> connected)
{
    auto ctrl = std::make_shared<std::shared_ptr<tcp::socket>>();
    return [connected, ctrl](tcp::socket& s, int n) {
        LoginSeen l = readLogin(s);
        if (!l.ok)
            return;
        LoginReply reply { l.login.kind, 5, l.login.ack, uint16_t(l.login.kind == 0 ? 20 : 0), false };
        write(s, makeLoginReply(0, l.seq, reply));
        if (l.login.kind == 0) {
            *ctrl = std::make_shared<tcp::socket>(std::move(s));
            return;
        }
        (void)n;
        if (*ctrl)
            connected(**ctrl);
        drain(s);
        ctrl->reset();
    };
}

TEST(VtcFaults, PlainLoginReplyRefusesOptionChanges)
{
    VtcRig r(fastSettings(), 1, false);
    ASSERT_TRUE(r.ok);
    std::atomic<bool> done { false };
    FakeRecorder rec(plainRecorder([&](tcp::socket& ctrl) {
        for (int i = 0; i < 300 && !done; ++i)
            std::this_thread::sleep_for(10ms);
        ctrl.close();
    }));
    auto res = r.connect("127.0.0.1", rec.port);
    ASSERT_EQ(res.result, 0);
    EXPECT_EQ(res.controlAck, 1);
    VTCSetOptionRecord opt { res.session, 5, 0 };
    ASSERT_TRUE(r.fromApp(VTC_Msg_SetOption, opt));
    auto o = r.app.wait(VTC_Msg_SetOption_Result);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->as<VTCSetOptionResult>().value, 1);
    EXPECT_EQ(o->as<VTCSetOptionResult>().result, 1);
    done = true;
    auto lost = r.app.wait(VTC_Msg_Error);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->as<VTCCodeHandle>().code, vtc_code::kSessionLost);
}

TEST(VtcFaults, LoginFailuresAreReportedAndTheSessionFreed)
{
    struct Case {
        const char* what;
        std::function<void(tcp::socket&)> play; // after the control login arrived
        int32_t expected;
    };
    auto refusal = [](uint8_t code) {
        return [code](tcp::socket& s) {
            LoginSeen l = readLogin(s);
            LoginReply reply { 0, 0, 0, 0, false };
            write(s, makeLoginReply(code, l.seq, reply));
            drain(s);
        };
    };
    const std::vector<Case> cases = {
        { "refusal 32", refusal(32), 32 },
        { "refusal 33", refusal(33), 33 },
        { "refusal 36", refusal(36), 36 },
        { "refusal 37", refusal(37), 37 },
        { "truncated login reply",
            [](tcp::socket& s) {
                LoginSeen l = readLogin(s);
                LoginReply reply { 0, 3, 0, 20, false };
                WireMessage m = makeLoginReply(0, l.seq, reply);
                write(s, m.view().first(7));
                s.close();
            },
            vtc_code::kBrokenDuringLogin },
        { "garbage first message",
            [](tcp::socket& s) {
                readLogin(s);
                const uint8_t junk[] = { 'G', 'A', 'R', 'B', 'A', 'G', 'E', '!', '\r', '\n' };
                write(s, junk);
                drain(s);
            },
            vtc_code::kBadLoginReply },
        { "closed before any reply",
            [](tcp::socket& s) {
                readLogin(s);
                s.close();
            },
            vtc_code::kBrokenDuringLogin },
    };
    VtcRig r(fastSettings(), 1, false); // one session: each case needs it freed
    ASSERT_TRUE(r.ok);
    for (const auto& c : cases) {
        FakeRecorder rec([&](tcp::socket& s, int) { c.play(s); });
        auto res = r.connect("127.0.0.1", rec.port, 1, 1, "abc", "xyz", 0x77);
        EXPECT_EQ(res.result, c.expected) << c.what;
        EXPECT_EQ(res.requesterHandle, 0x77u) << c.what;
    }
    // A port nobody listens on.
    uint16_t closedPort = 0;
    {
        asio::io_context io;
        tcp::acceptor a(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        closedPort = a.local_endpoint().port();
    }
    EXPECT_EQ(r.connect("127.0.0.1", closedPort).result, vtc_code::kConnectFailed);
    EXPECT_EQ(r.connect("127.0.0.300", closedPort).result, vtc_code::kBadAddress);
    EXPECT_EQ(r.connect("127.0.0.1", closedPort, 1, 1, std::string(40, 'u'), std::string(40, 'p')).result,
        vtc_code::kBadLoginReply);
}

TEST(VtcFaults, BrokenTrafficEndsTheSessionAtOnce)
{
    struct Case {
        const char* what;
        std::function<void(tcp::socket&)> play;
    };
    const std::vector<Case> cases = {
        { "peer closes in the middle of a data message",
            [](tcp::socket& s) {
                const uint8_t cut[] = { kTypeData, 0, 0, 1, 0, 100, 1, 2, 3, 4, 5 };
                write(s, cut);
                s.close();
            } },
        { "data message longer than 512",
            [](tcp::socket& s) {
                const uint8_t head[] = { kTypeData, 0, 0, 1, 0x02, 0x01 };
                write(s, head);
            } },
        { "unknown message type",
            [](tcp::socket& s) {
                const uint8_t head[] = { 0x42, 0, 0, 1 };
                write(s, head);
            } },
    };
    VtcRig r(fastSettings(), 1, false);
    ASSERT_TRUE(r.ok);
    for (const auto& c : cases) {
        FakeRecorder rec(plainRecorder(c.play));
        auto res = r.connect("127.0.0.1", rec.port);
        ASSERT_EQ(res.result, 0) << c.what;
        auto lost = r.app.wait(VTC_Msg_Error, 3000ms);
        ASSERT_TRUE(lost) << c.what;
        EXPECT_EQ(lost->as<VTCCodeHandle>().code, vtc_code::kSessionLost) << c.what;
    }
}

TEST(VtcFaults, NameQueryThatNeverAnswersTimesOut)
{
    dv::test::TempDir dir;
    asio::io_context io;
    asio::ip::udp::socket silent(io, asio::ip::udp::endpoint(asio::ip::address_v4::loopback(), 0));
    {
        std::ofstream conf(dir / "resolv.conf");
        conf << "nameserver 127.0.0.1\n";
    }
    kernel::net::DnsSettings dns;
    dns.resolvConf = dir / "resolv.conf";
    dns.port = silent.local_endpoint().port();
    dns.retransmitDelay = 60000ms;
    kernel::net::DNS_Configure(dns);
    VTCSettings s = fastSettings();
    // Long enough that the disconnect below is always handled while the query runs, short
    // enough that the quiet wait at the end would see a time-out left armed.
    s.resolveTimeout = 1000ms;
    VtcRig r(s, 1, false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.connect("recorder.example", 7000).result, vtc_code::kBadAddress);
    // The time-out frees the one session before it reports: a connect sent right after
    // the result gets it, and the disconnect that follows finds it resolving and answers 0
    // at once (the message thread handles the two in the order sent).
    VTCConnectRecord c {};
    std::strcpy(c.host, "recorder.example");
    c.port = 7000;
    c.requesterHandle = 5;
    ASSERT_TRUE(r.fromApp(VTC_Msg_Connect, c));
    VTCSessionRecord d { 0, 0 };
    ASSERT_TRUE(r.fromApp(VTC_Msg_Disconnect, d));
    auto res = r.app.wait(VTC_Msg_Disconnect_Result);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->as<VTCCodeHandle>().code, 0);
    EXPECT_EQ(res->as<VTCCodeHandle>().handle, 5u);
    EXPECT_TRUE(r.app.quiet(VTC_Msg_Connect_Result, 1500ms));
    kernel::net::DNS_Configure({});
}

// A failure reported from the poll thread (here a refused TCP connect) must leave the
// one-session table free by the time the requester reads it: each connect sent right after
// the previous result gets the session, and a disconnect of a session that is free answers
// "no such session" with the index.
TEST(VtcFaults, FailedConnectFreesTheSessionBeforeItsResult)
{
    uint16_t closedPort = 0;
    {
        asio::io_context io;
        tcp::acceptor a(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        closedPort = a.local_endpoint().port();
    }
    VtcRig r(fastSettings(), 1, false);
    ASSERT_TRUE(r.ok);
    for (uint32_t round = 0; round < 500; ++round) {
        const auto res = r.connect("127.0.0.1", closedPort, 1, 1, "abc", "xyz", round);
        ASSERT_EQ(res.result, vtc_code::kConnectFailed) << "round " << round;
        ASSERT_EQ(res.requesterHandle, round);
    }
    VTCSessionRecord d { 0, 0 };
    ASSERT_TRUE(r.fromApp(VTC_Msg_Disconnect, d));
    auto res = r.app.wait(VTC_Msg_Disconnect_Result);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->as<VTCCodeHandle>().code, vtc_code::kChannelNoSession);
    EXPECT_EQ(res->as<VTCCodeHandle>().handle, 0u);
}

} // namespace
} // namespace kernel::vtc::test
