// Client sessions: connect, both logins, keep-alive, disconnect and close.
#include "kernel/vtc/VtcClient.h"

#include "kernel/mct/MessageCodes.h"
#include "kernel/support/KernelLog.h"

#include <asio/connect.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <cstring>

namespace kernel::vtc {

using namespace kernel::mct;
using kernel::base::Status;
namespace mem = kernel::memchan;

namespace {
// kActLoginSent marks the send item whose completed write starts reading the login reply. Items
// with kActNone go to onControlWritten once written on the control connection.
enum : uint8_t { kActNone = 0, kActLoginSent = 1 };

// The request's fixed-size char arrays may have no terminator. strnlen stops at max, so the copy
// never reads past the array.
std::string boundedText(const char* p, std::size_t max)
{
    return std::string(p, strnlen(p, max));
}

// An empty host is false and goes to the name query. A dotted string that doesn't parse, such as
// 1.2.3.4.5, passes here and then fails with kBadAddress instead of being resolved.
bool onlyDigitsAndDots(std::string_view t)
{
    return !t.empty()
        && std::all_of(t.begin(), t.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// With an interval under 4 s the halving count would end the session before a single
// keep-alive went out; those intervals count in quarter seconds instead. 0 means the
// recorder named none: keep the protocol's 20 s.
constexpr uint16_t kDefaultKeepAliveSeconds = 20;
constexpr uint16_t kShortIntervalBelow = 4;
constexpr std::chrono::milliseconds kShortUnit { 250 };
} // namespace

// kind selects the io_context in startConnection and is sent in the login. The data login also
// carries the control login's session id.
VTCSession::VTCSession(ClientRole& r, uint16_t i)
    : role(r)
    , index(i)
{
    data.kind = 1;
    ctrl.kind = 0;
}

// Each session draws one value from a linear congruential step. Its transfers get base, base+1 and
// base+2, with base in 100..1099. Example: (seed >> 8) % 1000 = 417 gives ids 517, 518 and 519.
// Every record starts on free_ in index order.
ClientRole::ClientRole(VTCComm& ctx, uint16_t n)
    : context(ctx)
{
    // Client transfer ids: 100 + (r mod 1000) + place, r drawn once per session.
    uint32_t seed = uint32_t(std::chrono::steady_clock::now().time_since_epoch().count());
    for (uint16_t i = 0; i < n; ++i) {
        auto s = std::make_unique<VTCSession>(*this, i);
        seed = seed * 1103515245u + 12345u;
        const uint16_t base = uint16_t(100 + (seed >> 8) % 1000);
        for (uint16_t k = 0; k < s->transfers.size(); ++k)
            s->transfers[k].clientTransferId = uint16_t(base + k);
        sessions_.push_back(std::move(s));
        free_.push_back(i);
    }
}

// Each active session is closed under its own lock. No requester hears about it.
ClientRole::~ClientRole()
{
    for (auto& s : sessions_) {
        std::lock_guard lock(s->lock);
        if (s->active)
            closeSession(*s);
    }
}

// Only listLock_ is held here. The session can close before the caller takes s.lock, which is why
// disconnect also handles kFree.
VTCSession* ClientRole::lookup(uint16_t index)
{
    std::lock_guard lock(listLock_);
    if (index >= sessions_.size() || !sessions_[index]->active)
        return nullptr;
    return sessions_[index].get();
}

void ClientRole::notice(VTCSession& s, uint16_t code, int32_t result, uint32_t handle)
{
    VTCCodeHandle p { result, handle };
    detail::notify(s.requesterModule, code, p);
}

// The session index and both acks are filled in only on success. A failure carries just the result
// and the requester's handle.
void ClientRole::connectResult(VTCSession& s, int32_t result)
{
    VTCConnectResult p {};
    p.result = result;
    p.requesterHandle = s.requesterHandle;
    if (result == 0) {
        p.session = s.index;
        p.controlAck = s.ctrl.ack;
        p.dataAck = s.data.ack;
    }
    detail::notify(s.requesterModule, VTC_Msg_Connect_Result, p);
}

// The requester may connect again the moment it reads a failure, possibly before this
// thread lets go of the session: the record goes back to the free list first.
void ClientRole::failConnect(VTCSession& s, int32_t result)
{
    // The notice is built before closeSession, and the record is already back on free_ when the
    // requester reads it.
    VTCConnectResult p {};
    p.result = result;
    p.requesterHandle = s.requesterHandle;
    const uint16_t to = s.requesterModule;
    closeSession(s);
    detail::notify(to, VTC_Msg_Connect_Result, p);
}

// Likewise for every other notice that ends a session.
void ClientRole::closeWithNotice(VTCSession& s, uint16_t code, int32_t result)
{
    const VTCCodeHandle p { result, s.requesterHandle };
    const uint16_t to = s.requesterModule;
    closeSession(s);
    detail::notify(to, code, p);
}

// The record is taken from the front of free_ and marked active under listLock_, and only then is
// s.lock taken. Bumping gen makes timers and queries left from the record's earlier use find a
// mismatch and return.
void ClientRole::connect(const VTCConnectRecord& r, uint16_t from)
{
    VTCSession* sp = nullptr;
    {
        std::lock_guard lock(listLock_);
        if (!free_.empty()) {
            sp = sessions_[free_.front()].get();
            free_.pop_front();
            sp->active = true;
        }
    }
    // No free record: kNoRecord goes straight to the caller, and no session changes.
    if (!sp) {
        VTCConnectResult p {};
        p.result = vtc_code::kNoRecord;
        p.requesterHandle = r.requesterHandle;
        detail::notify(from, VTC_Msg_Connect_Result, p);
        return;
    }
    VTCSession& s = *sp;
    std::lock_guard lock(s.lock);
    ++s.gen;
    s.up = r.up;
    s.mainQueue = r.mainQueue;
    s.transferOption = r.transferOption;
    s.state = kConnecting;
    s.requesterModule = from;
    s.loginPhase = 0;
    s.sessionId = 0;
    s.requesterHandle = r.requesterHandle;
    s.user = boundedText(r.user, sizeof r.user);
    s.password = boundedText(r.password, sizeof r.password);
    s.refusal = 0;
    s.ctrl.ack = r.controlAck;
    s.data.ack = r.dataAck;
    s.port = r.port;
    s.host = boundedText(r.host, sizeof r.host);
    // Credentials that cannot be carried are refused before anything goes out.
    if (s.user.size() + 1 + s.password.size() > kMaxCredentialsText) {
        failConnect(s, vtc_code::kBadLoginReply);
        return;
    }
    // A numeric host skips the name query and connects at once.
    if (onlyDigitsAndDots(s.host)) {
        asio::error_code ec;
        const auto a = asio::ip::make_address_v4(s.host, ec);
        if (ec) {
            failConnect(s, vtc_code::kBadAddress);
            return;
        }
        s.address = asio::ip::tcp::endpoint(a, s.port);
        beginConnect(s);
        return;
    }
    // The state is set before the timer and query start, because both callbacks return unless they
    // find kResolving with the same gen. Whichever comes second finds the session changed.
    s.state = kResolving;
    const uint32_t gen = s.gen;
    // A query that never answers must not hold the session for ever.
    s.connectTimer = context.sessionHeap.schedule(detail::settings().resolveTimeout, [this, &s, gen] {
        std::lock_guard lk(s.lock);
        if (s.gen != gen || s.state != kResolving)
            return;
        KLOG(0, 1)("vtc: name query for session %u timed out", unsigned(s.index));
        failConnect(s, vtc_code::kBadAddress);
    });
    const int rc = kernel::net::DNS_StartQuery(
        s.host,
        [this, &s, gen](int status, const kernel::net::DnsAResult* res) { onResolved(s, gen, status, res); },
        &s.query);
    // A query that can't start fails at once. closeSession cancels the timer scheduled above.
    if (rc != 0) {
        failConnect(s, vtc_code::kBadAddress);
    }
}

// Late answers are dropped by the gen and state check. Only the first address is used, and its
// bytes are copied as stored, in network order.
void ClientRole::onResolved(VTCSession& s, uint32_t gen, int status, const kernel::net::DnsAResult* res)
{
    std::lock_guard lock(s.lock);
    if (s.gen != gen || s.state != kResolving)
        return;
    s.query = 0;
    context.sessionHeap.cancel(s.connectTimer);
    s.connectTimer = 0;
    if (status != 0 || !res || res->addressCount == 0) {
        failConnect(s, vtc_code::kBadAddress);
        return;
    }
    asio::ip::address_v4::bytes_type b;
    std::memcpy(b.data(), &res->addresses[0].s_addr, 4);
    s.address = asio::ip::tcp::endpoint(asio::ip::address_v4(b), s.port);
    s.state = kConnecting;
    beginConnect(s);
}

// Only the control connection starts here. The data connection follows from loginDone. The connect
// timer stays armed until the data login completes, so connectTimeout bounds both connections and
// both logins.
void ClientRole::beginConnect(VTCSession& s)
{
    if (!startConnection(s, s.ctrl)) {
        failConnect(s, vtc_code::kBadLoginReply);
        return;
    }
    const uint32_t gen = s.gen;
    s.connectTimer = context.sessionHeap.schedule(detail::settings().connectTimeout, [this, &s, gen] {
        std::lock_guard lock(s.lock);
        if (s.gen != gen || s.state != kConnecting)
            return;
        failConnect(s, vtc_code::kConnectFailed);
    });
}

// The control connection always runs on mainQueue, and the data connection runs there only when
// the mainQueue option was set, otherwise on bulkQueue. seqLock is held because SessionDataIo
// touches the same socket under it. If open or no_delay fails, the socket is dropped and the
// caller fails the connect.
bool ClientRole::startConnection(VTCSession& s, VTCConnection& c)
{
    std::lock_guard lock(c.seqLock);
    asio::io_context& io = (c.kind == 0 || s.mainQueue) ? context.mainQueue : context.bulkQueue;
    asio::error_code ec;
    c.socket.emplace(io);
    c.socket->open(asio::ip::tcp::v4(), ec);
    if (!ec)
        c.socket->set_option(asio::ip::tcp::no_delay(true), ec);
    if (ec) {
        c.socket.reset();
        return false;
    }
    const uint32_t gen = c.gen;
    c.socket->async_connect(
        s.address, [this, &s, &c, gen](const asio::error_code& e) { onConnected(s, c, gen, e); });
    return true;
}

// A completion for a replaced socket (gen changed) or a session no longer connecting is ignored.
// The login's sequence number is kept in outstandingSeq so that onLoginBytes can match the reply
// header against it.
void ClientRole::onConnected(VTCSession& s, VTCConnection& c, uint32_t gen, const asio::error_code& ec)
{
    std::lock_guard lock(s.lock);
    if (c.gen != gen || s.state != kConnecting)
        return;
    if (ec) {
        failConnect(s, vtc_code::kConnectFailed);
        return;
    }
    c.outstandingSeq = c.nextSeq();
    c.outstandingCmd = kCmdLogin;
    LoginRequest login;
    login.kind = c.kind;
    login.sessionId = c.kind == 0 ? 0 : s.sessionId;
    login.ack = c.ack;
    login.up = s.up != 0;
    login.user = s.user;
    login.password = s.password;
    login.mainQueue = s.mainQueue;
    login.transferOption = s.transferOption;
    auto bytes = buildLoginMessage(c.outstandingSeq, login);
    // The whole login must fit one WireMessage, since the send queue holds only that form.
    if (!bytes || bytes->size() > WireMessage {}.bytes.size()) {
        failConnect(s, vtc_code::kBadLoginReply);
        return;
    }
    WireMessage m;
    std::memcpy(m.bytes.data(), bytes->data(), bytes->size());
    m.size = bytes->size();
    detail::SendItem item;
    item.msg = m;
    item.action = kActLoginSent;
    c.sends.push(item);
    // If a write is in flight, its completion starts the next queued item.
    if (!c.sends.writing)
        startWrite(s, c);
}

// With no control socket the message is dropped silently. A full queue ends the session in
// whatever way onControlLost picks for its state.
void ClientRole::sendControl(VTCSession& s, const WireMessage& m, uint8_t action, uint32_t arg)
{
    if (!s.ctrl.socket)
        return;
    detail::SendItem item;
    item.msg = m;
    item.action = action;
    item.arg = arg;
    if (!s.ctrl.sends.push(item)) {
        KLOG(0, 1)("vtc: send queue of session %u full; closing", unsigned(s.index));
        onControlLost(s);
        return;
    }
    if (!s.ctrl.sends.writing)
        startWrite(s, s.ctrl);
}

// The front item stays queued until its write completes, so the two buffers (message bytes, then
// an external payload that may be empty) stay valid during async_write.
void ClientRole::startWrite(VTCSession& s, VTCConnection& c)
{
    if (c.sends.empty() || !c.socket)
        return;
    c.sends.writing = true;
    const detail::SendItem& item = c.sends.front();
    std::array<asio::const_buffer, 2> bufs { asio::buffer(item.msg.bytes.data(), item.msg.size),
        asio::buffer(item.external.data(), item.external.size()) };
    const uint32_t gen = c.gen;
    asio::async_write(*c.socket, bufs, [this, &s, &c, gen](const asio::error_code& ec, std::size_t) {
        std::lock_guard lock(s.lock);
        if (c.gen != gen || c.sends.empty())
            return;
        const detail::SendItem item = c.sends.front();
        c.sends.pop();
        c.sends.writing = false;
        // Write errors end the session here only while connecting.
        if (ec) {
            if (s.state == kConnecting)
                closeWithNotice(s, VTC_Msg_Error, vtc_code::kLoginSendFailed);
            // Once connected, the reader sees the broken connection.
            return;
        }
        // The sent login is answered first by a header, which readLogin fetches at offset 0.
        if (item.action == kActLoginSent) {
            c.loginStage = 0;
            readLogin(s, c, 0, kHeaderBytes);
        } else if (&c == &s.ctrl) {
            onControlWritten(s, item);
        }
        // The item's handling may have closed the connection or started a write already, so both
        // are checked again.
        if (c.gen == gen && !c.sends.writing)
            startWrite(s, c);
    });
}

// async_read fills exactly count bytes at offset in loginBuf, and loginStage then decides what
// onLoginBytes does with them.
void ClientRole::readLogin(VTCSession& s, VTCConnection& c, std::size_t offset, std::size_t count)
{
    const uint32_t gen = c.gen;
    asio::async_read(*c.socket, asio::buffer(c.loginBuf.data() + offset, count),
        [this, &s, &c, gen](const asio::error_code& ec, std::size_t n) {
            std::lock_guard lock(s.lock);
            if (c.gen != gen || s.state != kConnecting)
                return;
            if (ec) {
                failConnect(s, vtc_code::kBrokenDuringLogin);
                return;
            }
            onLoginBytes(s, c, n);
        });
}

// Stage 0 checks the header, stage 1 reads the 2 bytes that give the reply's length, and stage 2
// has the whole body. A nonzero code byte is kept as the refusal, but the reply is still read to
// its end before the connect fails with that code.
void ClientRole::onLoginBytes(VTCSession& s, VTCConnection& c, std::size_t)
{
    auto& b = c.loginBuf;
    switch (c.loginStage) {
    case 0:
        if (b[0] != kTypeResponse || getBe16(&b[2]) != c.outstandingSeq) {
            KLOG(0, 1)("vtc: session %u: the first reply is not a login response", unsigned(s.index));
            failConnect(s, vtc_code::kBadLoginReply);
            return;
        }
        if (b[1] != 0)
            s.refusal = b[1];
        c.loginStage = 1;
        readLogin(s, c, 4, 2);
        return;
    case 1: {
        // Same rule as ControlReader's LoginHead: with the marker, byte 5 counts what follows (up
        // to 255, which loginBuf can hold), otherwise 4 follow. Example: marker and 7 read 7 more
        // bytes, so the body parsed is 9 bytes.
        const std::size_t more = b[4] == kExtensionMarker ? b[5] : 4;
        c.loginStage = 2;
        if (more > 0) {
            readLogin(s, c, 6, more);
            return;
        }
        [[fallthrough]];
    }
    default: {
        const std::size_t more = b[4] == kExtensionMarker ? b[5] : 4;
        if (s.refusal != 0) {
            failConnect(s, s.refusal);
            return;
        }
        // The body starts after the header at offset 4 and spans the 2 length bytes plus what they
        // announced.
        auto reply = parseLoginReplyBody(std::span<const uint8_t>(&b[4], 2 + more));
        if (!reply) {
            failConnect(s, vtc_code::kBadLoginReply);
            return;
        }
        loginDone(s, c, *reply);
    }
    }
}

// The session id is taken only from the first (control) reply. The control login ends by starting
// the data connection, and the state stays kConnecting. Only the data login moves the session to
// kConnected.
void ClientRole::loginDone(VTCSession& s, VTCConnection& c, const LoginReply& reply)
{
    if (s.sessionId == 0)
        s.sessionId = reply.sessionId;
    c.ack = reply.ack;
    c.loggedIn = true;
    if (c.kind == 0) {
        s.keepAlive = reply.kind == 0 ? reply.keepAliveSeconds : 0;
        s.extendedLogin = reply.extended;
        s.loginPhase = 1;
        if (!startConnection(s, s.data)) {
            failConnect(s, vtc_code::kBadLoginReply);
        }
        return;
    }
    s.loginPhase = 2;
    s.state = kConnected;
    const uint32_t gen = s.gen;
    // The fault callback doesn't act itself. It posts to mainQueue, and there it takes s.lock and
    // rechecks gen and state, so a session closed or reused in between is left alone.
    const Status st = mem::VTCMem_OpenConnection(
        s.data.ack, s.up ? mem::kDirectionSend : mem::kDirectionReceive, s.dataIo,
        [this, &s, gen](const mem::ReceiveFaultReport& r) {
            KLOG(0, 1)
            ("vtc: session %u: data connection stopped: %s", unsigned(s.index),
                mem::receiveFaultText(r.fault));
            asio::post(context.mainQueue, [this, &s, gen] {
                std::lock_guard lock(s.lock);
                if (s.gen == gen && (s.state == kConnected || s.state == kDisconnecting))
                    onControlLost(s);
            });
        },
        s.mem);
    if (st != 0) {
        s.mem = nullptr;
        failConnect(s, vtc_code::kBadLoginReply);
        return;
    }
    // Success is reported, and then the control reader starts clean with no bytes left from an
    // earlier use.
    connectResult(s, 0);
    s.ctrl.reader.reset();
    s.ctrl.rxPos = s.ctrl.rxEnd = 0;
    armControlRead(s);
    context.sessionHeap.cancel(s.connectTimer);
    s.connectTimer = 0;
    restartKeepAlive(s);
}

// Example: no interval named gives 20 s, so the count is 10 at 1 s units. An interval of 3 s gives
// 12 quarter seconds, so the count is 6 at 250 ms units and the first timer fires after 1.5 s.
void ClientRole::restartKeepAlive(VTCSession& s)
{
    context.sessionHeap.cancel(s.keepAliveTimer);
    uint16_t interval = s.keepAlive == 0 ? kDefaultKeepAliveSeconds : s.keepAlive;
    if (interval < kShortIntervalBelow) {
        s.keepAliveUnit = kShortUnit;
        interval = uint16_t(interval * 4);
    } else {
        s.keepAliveUnit = std::chrono::milliseconds(1000);
    }
    s.keepAliveCount = uint16_t(interval / 2);
    scheduleKeepAlive(s);
}

void ClientRole::scheduleKeepAlive(VTCSession& s)
{
    const uint32_t gen = s.gen;
    s.keepAliveTimer = context.sessionHeap.schedule(
        s.keepAliveUnit * s.keepAliveCount, [this, &s, gen] { onKeepAliveTimer(s, gen); });
}

// Each firing roughly halves the count and sends a keep-alive. From a count of 10 they go out at
// 10, 15, 18 and 20 s, and at 21 s the count is 1 and the session ends, unless restartKeepAlive
// resets it first. While disconnecting, no keep-alives go out, but the countdown still ends the
// session with a Disconnect_Result of 0.
void ClientRole::onKeepAliveTimer(VTCSession& s, uint32_t gen)
{
    std::lock_guard lock(s.lock);
    if (s.gen != gen)
        return;
    s.keepAliveTimer = 0;
    if (s.keepAliveCount > 1) {
        s.keepAliveCount = uint16_t(std::max(1, (s.keepAliveCount + 1) / 2));
        scheduleKeepAlive(s);
        if (s.state == kConnected) {
            s.ctrl.outstandingSeq = s.ctrl.nextSeq();
            s.ctrl.outstandingCmd = kCmdKeepAlive;
            sendControl(s, makeHeaderOnly(kTypeRequest, kCmdKeepAlive, s.ctrl.outstandingSeq));
        }
        return;
    }
    const bool leaving = s.state == kDisconnecting;
    closeWithNotice(
        s, leaving ? VTC_Msg_Disconnect_Result : VTC_Msg_Error, leaving ? 0 : vtc_code::kSessionLost);
}

// Each state gets its own ending. A session still resolving closes with no notice, and a free one
// is already closed.
void ClientRole::onControlLost(VTCSession& s)
{
    switch (s.state) {
    case kConnected:
        closeWithNotice(s, VTC_Msg_Error, vtc_code::kSessionLost);
        return;
    case kDisconnecting:
        closeWithNotice(s, VTC_Msg_Disconnect_Result, 0);
        return;
    case kConnecting:
        failConnect(s, vtc_code::kBrokenDuringLogin);
        return;
    case kResolving:
        closeSession(s);
        return;
    case kFree:
        return;
    }
}

// A session still resolving or connecting closes at once and reports a disconnect of 0; it sends
// no Connect_Result for that attempt. A connected session sends a logout and stays until its
// ending arrives by another path, such as the keep-alive countdown or a lost connection, both of
// which report 0.
void ClientRole::disconnect(uint16_t index, uint16_t from)
{
    VTCSession* sp = lookup(index);
    if (!sp) {
        VTCCodeHandle p { vtc_code::kChannelNoSession, index };
        detail::notify(from, VTC_Msg_Disconnect_Result, p);
        return;
    }
    VTCSession& s = *sp;
    std::lock_guard lock(s.lock);
    switch (s.state) {
    case kResolving:
    case kConnecting:
        closeWithNotice(s, VTC_Msg_Disconnect_Result, 0);
        return;
    case kConnected:
        s.state = kDisconnecting;
        s.ctrl.outstandingSeq = s.ctrl.nextSeq();
        s.ctrl.outstandingCmd = kCmdLogout;
        sendControl(s, makeHeaderOnly(kTypeRequest, kCmdLogout, s.ctrl.outstandingSeq));
        return;
    case kDisconnecting:
        return; // its logout is under way and answers once
    case kFree: {
        // Closed by the poll thread between the look-up and the lock: no such session.
        VTCCodeHandle p { vtc_code::kChannelNoSession, index };
        detail::notify(from, VTC_Msg_Disconnect_Result, p);
        return;
    }
    }
}

// gen is bumped first, so completions of the cancelled operations fail their gen check. The
// sequence counter restarts at 0 for the next socket.
void ClientRole::closeConnectionSocket(VTCConnection& c)
{
    std::lock_guard lock(c.seqLock);
    ++c.gen;
    if (c.socket) {
        asio::error_code ec;
        c.socket->cancel(ec);
        c.socket->close(ec);
        c.socket.reset();
    }
    c.sends.clear();
    c.reader.reset();
    c.rxPos = c.rxEnd = 0;
    c.readArmed = c.readPaused = false;
    c.seq = 0;
    c.outstandingSeq = 0;
    c.outstandingCmd = 0;
    c.ack = 0;
    c.loggedIn = false;
    c.loginStage = 0;
}

// The memory connection closes before the sockets it reads and writes. Channel and transfer
// records keep a bumped gen (uint8_t, wrapping 255 to 0), and transfers keep their fixed client
// ids. The record returns to free_ last, under listLock_.
void ClientRole::closeSession(VTCSession& s)
{
    if (s.mem) {
        mem::VTCMem_CloseConnection(s.mem);
        s.mem = nullptr;
    }
    context.sessionHeap.cancel(s.connectTimer);
    context.sessionHeap.cancel(s.keepAliveTimer);
    s.connectTimer = s.keepAliveTimer = 0;
    s.requestInUse = false;
    s.matchedPending = 0xFF;
    for (auto& p : s.pending)
        p = {};
    for (auto& r : s.responses)
        r.inUse = false;
    for (auto& d : s.dataRecords)
        d.inUse = false;
    const uint8_t chGen = s.channel.gen;
    s.channel = {};
    s.channel.gen = uint8_t(chGen + 1);
    for (auto& t : s.transfers) {
        const uint16_t id = t.clientTransferId;
        const uint8_t g = t.gen;
        t = {};
        t.clientTransferId = id;
        t.gen = uint8_t(g + 1);
    }
    closeConnectionSocket(s.data);
    closeConnectionSocket(s.ctrl);
    if (s.query != 0) {
        kernel::net::DNS_CancelQuery(s.query);
        s.query = 0;
    }
    ++s.gen;
    s.state = kFree;
    s.loginPhase = 0;
    s.refusal = 0;
    s.sessionId = 0;
    s.keepAlive = s.keepAliveCount = 0;
    s.up = s.mainQueue = s.transferOption = 0;
    s.extendedLogin = false;
    s.optionPending = false;
    // The characters are overwritten before clear, because clear leaves the string's storage in
    // place.
    s.password.assign(s.password.size(), '\0');
    s.password.clear();
    std::lock_guard lock(listLock_);
    // Checking active keeps a second close from putting the index on free_ twice.
    if (s.active) {
        s.active = false;
        free_.push_back(s.index);
    }
}

// ---- the data connection, lent to the memory channels ----

Status SessionDataIo::read(std::span<uint8_t> into)
{
    // Only seqLock is held to start the read, and the completion takes s.lock. A stale gen or a
    // closed memory connection drops the result. An error or zero bytes, meaning the peer closed,
    // ends the whole session.
    VTCConnection& c = s_.data;
    std::lock_guard lock(c.seqLock);
    if (!c.socket)
        return kernel::base::kStatusInvalidOp;
    const uint32_t gen = c.gen;
    VTCSession& s = s_;
    c.socket->async_read_some(
        asio::buffer(into.data(), into.size()), [&s, gen](const asio::error_code& ec, std::size_t n) {
            std::lock_guard lk(s.lock);
            if (s.data.gen != gen || !s.mem)
                return;
            if (ec || n == 0) {
                s.role.onControlLost(s);
                return;
            }
            mem::VTCMem_OnReadComplete(s.mem, n);
        });
    return kernel::base::kStatusPending;
}

// bytes is kept as a span, so the caller's data must stay in place until VTCMem_OnWriteComplete
// reports request.
Status SessionDataIo::write(const void* request, std::span<const uint8_t> bytes)
{
    std::lock_guard lock(s_.data.seqLock);
    if (!s_.data.socket)
        return kernel::base::kStatusInvalidOp;
    writes_.push_back({ request, bytes });
    if (!writing_)
        startWrite();
    return kernel::base::kStatusPending;
}

// One write runs at a time. The front entry stays queued until its completion, which starts the
// next write before telling the memory channels.
void SessionDataIo::startWrite()
{
    VTCConnection& c = s_.data;
    if (writes_.empty() || !c.socket)
        return;
    writing_ = true;
    const uint32_t gen = c.gen;
    VTCSession& s = s_;
    asio::async_write(*c.socket, asio::buffer(writes_.front().bytes.data(), writes_.front().bytes.size()),
        [this, &s, gen](const asio::error_code& ec, std::size_t) {
            std::lock_guard lk(s.lock);
            const void* request = nullptr;
            {
                std::lock_guard dl(s.data.seqLock);
                if (s.data.gen != gen || writes_.empty())
                    return;
                request = writes_.front().request;
                writes_.pop_front();
                writing_ = false;
                if (!ec)
                    startWrite();
            }
            if (ec) {
                s.role.onControlLost(s);
                return;
            }
            if (s.mem)
                mem::VTCMem_OnWriteComplete(s.mem, request);
        });
}

// The gen bump makes pending read and write completions return early. Queued writes are dropped
// without completions reaching the memory channels. The socket is only cancelled, not closed.
void SessionDataIo::cancel()
{
    VTCConnection& c = s_.data;
    std::lock_guard lock(c.seqLock);
    ++c.gen;
    writes_.clear();
    writing_ = false;
    if (c.socket) {
        asio::error_code ec;
        c.socket->cancel(ec);
    }
}

// The heap follows the same queue choice as startConnection. The timer id isn't kept. A session
// closed meanwhile is caught by the gen and mem check when the timer fires.
void SessionDataIo::armTimer(mem::VTCMemChannel& channel, uint32_t ms)
{
    VTCSession& s = s_;
    auto& heap = s.mainQueue ? s.role.context.mainDataHeap : s.role.context.bulkDataHeap;
    const uint32_t gen = s.gen;
    mem::VTCMemChannel* ch = &channel;
    heap.schedule(std::chrono::milliseconds(ms), [&s, gen, ch] {
        std::lock_guard lock(s.lock);
        if (s.gen == gen && s.mem)
            mem::VTCMem_OnTimer(ch);
    });
}

} // namespace kernel::vtc
