// Both roles of the transfer channel against a peer on 127.0.0.1 that sends arbitrary
// bytes. Client role (first byte even): a recorder that takes both logins, answers the
// control login with the plain reply (or, bit 1 set, with the input itself) and then
// sends the input on the control connection. Server role (first byte odd): a client
// whose whole traffic is the input. Either way the peer then closes, and the role must
// end the session by itself.
#include "kernel/mct/MessageCodes.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/vtc/VtcMessages.h"
#include "kernel/vtc/VtcModule.h"
#include "kernel/vtc/VtcWire.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

using namespace kernel::vtc;
using namespace kernel::mct;
using asio::ip::tcp;
using namespace std::chrono_literals;

namespace {

struct Rig {
    Rig()
    {
        MCT_InitLibrary();
        MCT_Init();
        app = uint16_t(MCT_RegisterModule(MCT_CLASS_CONTROL, 0));
        user = uint16_t(MCT_RegisterModule(MCT_CLASS_CONTROL, 0));
        VTCSettings s;
        s.anyServerPort = true;
        s.serverListenAddress = "127.0.0.1";
        // Short limits: a paused reader or a login never finished waits for them, and
        // every such input costs that much time.
        s.connectTimeout = 150ms;
        s.serverLoginTimeout = 100ms;
        s.serverSilenceLimit = 150ms;
        VTC_Configure(s);
        VTCClientConfig c { 0, 2 };
        VTCServerConfig srv { 1, 1, 0, user, 8 };
        if (VTC_Initial(&c, &srv, &vtc) != 0)
            __builtin_trap();
        recorder.open(tcp::v4());
        recorder.set_option(tcp::acceptor::reuse_address(true));
        recorder.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        recorder.listen();
        recorder.non_blocking(true);
    }

    ~Rig()
    {
        // The module's threads must be gone before its statics are.
        VTC_Deinit();
        MCT_Deinit();
        MCT_ShutdownLibrary();
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // The next message with `code` for `id` (others are dropped), within `timeout`.
    std::optional<std::vector<uint8_t>> wait(uint16_t id, uint16_t code, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            std::vector<uint8_t> buf(2048);
            uint16_t len = uint16_t(buf.size());
            const uint16_t got = MCT_ReceiveMessage(id, nullptr, buf.data(), &len, 20);
            if (got == code) {
                buf.resize(len);
                return buf;
            }
        }
        return std::nullopt;
    }
    void drain(uint16_t id)
    {
        while (MCT_PeekMessage(id, nullptr, nullptr, nullptr) != 0) { }
    }
    std::optional<tcp::socket> accept(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            asio::error_code ec;
            tcp::socket s(io);
            recorder.accept(s, ec);
            if (!ec) {
                s.non_blocking(false);
                return s;
            }
            std::this_thread::sleep_for(1ms);
        }
        return std::nullopt;
    }

    asio::io_context io;
    tcp::acceptor recorder { io };
    uint16_t app = 0;
    uint16_t user = 0;
    uint16_t vtc = 0;
};

// Reads one login message; its sequence number and record, or nothing.
std::optional<std::pair<uint16_t, ParsedLogin>> readLogin(tcp::socket& s)
{
    uint8_t head[6];
    asio::error_code ec;
    if (asio::read(s, asio::buffer(head), ec) != 6 || head[0] != kTypeRequest || head[1] != kCmdLogin)
        return std::nullopt;
    std::vector<uint8_t> rec(getBe16(&head[4]));
    if (asio::read(s, asio::buffer(rec), ec) != rec.size())
        return std::nullopt;
    const auto p = parseLoginRecord(rec);
    if (!p)
        return std::nullopt;
    return std::make_pair(getBe16(&head[2]), p->login);
}

void send(tcp::socket& s, std::span<const uint8_t> bytes)
{
    asio::error_code ec;
    asio::write(s, asio::buffer(bytes.data(), bytes.size()), ec);
}

void closeBoth(tcp::socket& s)
{
    asio::error_code ec;
    s.shutdown(tcp::socket::shutdown_send, ec);
}

// Waits until the other side closes (bounded); what it sends is dropped.
void awaitClose(tcp::socket& s, std::chrono::milliseconds timeout)
{
    s.non_blocking(true);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    uint8_t b[512];
    while (std::chrono::steady_clock::now() < deadline) {
        asio::error_code ec;
        s.read_some(asio::buffer(b), ec);
        if (ec && ec != asio::error::would_block)
            return;
        if (ec)
            std::this_thread::sleep_for(1ms);
    }
}

void clientRole(Rig& rig, uint8_t mode, std::span<const uint8_t> input)
{
    VTCConnectRecord r {};
    std::strcpy(r.host, "127.0.0.1");
    std::strcpy(r.user, "abc");
    std::strcpy(r.password, "xyz");
    r.port = rig.recorder.local_endpoint().port();
    r.controlAck = (mode >> 2) & 1;
    r.dataAck = (mode >> 3) & 1;
    r.requesterHandle = 0x1234;
    if (MCT_SendMessage(rig.app, VTC_Msg_Connect, 0, rig.vtc, 0, 0, &r, sizeof r) != 0)
        __builtin_trap();
    const bool replyIsInput = mode & 2;
    // A session still being freed from the last input refuses the connect.
    auto ctrl = rig.accept(3000ms);
    const auto login = ctrl ? readLogin(*ctrl) : std::nullopt;
    if (!login) {
        rig.wait(rig.app, VTC_Msg_Connect_Result, 3000ms);
        return;
    }
    std::optional<tcp::socket> data;
    if (replyIsInput) {
        send(*ctrl, input);
    } else {
        const LoginReply reply { 0, 5, login->second.ack, 20, false };
        send(*ctrl, makeLoginReply(0, login->first, reply).view());
        data = rig.accept(3000ms);
        if (data) {
            if (const auto l = readLogin(*data)) {
                const LoginReply dataReply { 1, 5, l->second.ack, 0, false };
                send(*data, makeLoginReply(0, l->first, dataReply).view());
            }
        }
        const auto result = rig.wait(rig.app, VTC_Msg_Connect_Result, 3000ms);
        VTCConnectResult c {};
        if (result)
            std::memcpy(&c, result->data(), std::min(sizeof c, result->size()));
        if (result && c.result == 0) {
            // Something for the input to answer: a request (sequence numbers from 1).
            VTCRequestRecord q {};
            q.session = c.session;
            q.length = 3;
            std::memcpy(q.data, "abc", 3);
            MCT_SendMessage(rig.app, VTC_Msg_Request, 0, rig.vtc, 0, 0, &q, sizeof q);
        }
        send(*ctrl, input);
    }
    closeBoth(*ctrl);
    if (data)
        closeBoth(*data);
    // Session lost, or the connect result of a failed login.
    awaitClose(*ctrl, 5000ms);
    if (data)
        awaitClose(*data, 5000ms);
    std::this_thread::sleep_for(1ms);
    rig.drain(rig.app);
}

void serverRole(Rig& rig, std::span<const uint8_t> input)
{
    tcp::socket s(rig.io);
    asio::error_code ec;
    s.connect(tcp::endpoint(asio::ip::address_v4::loopback(), VTC_ServerPort()), ec);
    if (ec)
        __builtin_trap();
    send(s, input);
    closeBoth(s);
    awaitClose(s, 5000ms);
    rig.drain(rig.user);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static Rig rig;
    const std::span<const uint8_t> input(data + 1, size - 1);
    if (data[0] & 1)
        serverRole(rig, input);
    else
        clientRole(rig, data[0], input);
    return 0;
}
