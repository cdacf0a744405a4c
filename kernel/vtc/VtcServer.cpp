// The server role: listening, logins, keep-alive, requests, channels and transfers.
#include "kernel/vtc/VtcServer.h"

#include "kernel/mct/MessageCodes.h"
#include "kernel/memchan/FrameFormat.h"
#include "kernel/support/KernelLog.h"

#include <asio/post.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <cstring>
#include <random>

namespace kernel::vtc {

using namespace kernel::mct;
using kernel::base::Status;
namespace mem = kernel::memchan;

namespace {
// Each value tells written() what to do once a queued item's bytes are fully out: close the
// connection, end the session after a logout reply, free a data slot, or report a finished buffer
// transfer. Values it has no case for do nothing.
enum : uint8_t {
    kActNone = 0,
    kActCloseConn = 1,
    kActLogoutSent = 2,
    kActDataSent = 3,
    kActBlockSent = 4,
    kActCloseChannel = 5
};
// Delays before acceptance is posted again. The 120 ms delay follows a connection that was dropped
// for lack of a free record or a usable IPv4 peer, and the 30 ms delay follows an accept error.
// Both run on the listen context's session heap.
constexpr auto kAcceptRetryNoRecord = std::chrono::milliseconds(120);
constexpr auto kAcceptRetryError = std::chrono::milliseconds(30);
constexpr int kListenBacklog = 10;
// Result codes carried in channel replies, which are sent by channelControl.
constexpr uint8_t kReplyCannotCreate = 1;
constexpr uint8_t kReplyClosing = 27;
constexpr uint8_t kReplyNoChannel = 29;
} // namespace

// perPeer is clamped to 1..512, so 0 becomes 1 and 1000 becomes 512.
ServerRole::ServerRole(VTCComm& listenContext, uint16_t n, uint16_t perPeer, uint16_t userModule)
    : listenCtx_(listenContext)
    , perPeer_(std::min<uint16_t>(std::max<uint16_t>(perPeer, 1), 512))
    , userModule_(userModule)
{
    // Session ids run from 1 to n, and each id survives every reset of its record.
    sessions_.resize(n);
    for (uint16_t i = 0; i < n; ++i)
        sessions_[i].id = uint16_t(i + 1);
    // Two connection records per session (its control and its data connection) plus ten more. They
    // are held by unique_ptr so their addresses stay fixed while handlers and timers capture &c.
    const std::size_t connCount = 2 * std::size_t(n) + 10;
    for (std::size_t i = 0; i < connCount; ++i) {
        auto c = std::make_unique<SrvConn>();
        c->role = this;
        c->index = uint16_t(i);
        conns_.push_back(std::move(c));
    }
    // One channel record per session slot, shared by all sessions.
    channels_.resize(n);
    std::random_device rd;
    // rd() % 5000 gives 0..4999, so the starting value is 1000..5999. nextChannelId increments
    // before use.
    lastChannelId_ = uint16_t(1000 + rd() % 5000); // the first id is 1001-6000
}

// releasing_ makes onAccept ignore late completions and stops closeSession from sending
// session-down notices. Sessions are closed first, with their connections; then any connection
// still in use (such as one not yet logged in) is closed; then all peer contexts are destroyed.
ServerRole::~ServerRole()
{
    std::lock_guard lk(lock);
    releasing_ = true;
    if (acceptor_) {
        asio::error_code ec;
        acceptor_->close(ec);
        acceptor_.reset();
    }
    for (auto& s : sessions_)
        if (s.state != 0)
            closeSession(s, false);
    for (auto& c : conns_)
        if (c->inUse)
            closeConn(*c);
    peers_.clear();
    dying_.clear();
}

void ServerRole::stopContexts()
{
    // Pointers are gathered under the lock, but stopping and joining happen outside it. Otherwise
    // a poll thread running a handler that takes the lock could never finish while this thread
    // waits in join.
    std::vector<VTCComm*> all;
    {
        std::lock_guard lk(lock);
        for (auto& [a, ctx] : peers_)
            all.push_back(ctx.get());
        for (auto& ctx : dying_)
            all.push_back(ctx.get());
    }
    for (VTCComm* ctx : all) {
        ctx->requestStop();
        ctx->join();
    }
}

// Only contexts whose stopped() is true leave dying_. They are destroyed when gone is cleared,
// after the lock is released.
void ServerRole::reapContexts()
{
    std::vector<std::unique_ptr<VTCComm>> gone;
    {
        std::lock_guard lk(lock);
        for (auto it = dying_.begin(); it != dying_.end();) {
            if ((*it)->stopped()) {
                gone.push_back(std::move(*it));
                it = dying_.erase(it);
            } else {
                ++it;
            }
        }
    }
    gone.clear(); // joins outside the lock
}

// On any failure (open, reuse option, a bad configured address, bind, listen), it logs, drops the
// acceptor and returns false. An empty serverListenAddress means all IPv4 addresses.
bool ServerRole::listen(uint16_t port)
{
    std::lock_guard lk(lock);
    asio::error_code ec;
    acceptor_.emplace(listenCtx_.mainQueue);
    acceptor_->open(asio::ip::tcp::v4(), ec);
    if (!ec)
        acceptor_->set_option(asio::socket_base::reuse_address(true), ec);
    auto address = asio::ip::address_v4::any();
    if (const auto& named = detail::settings().serverListenAddress; !ec && !named.empty())
        address = asio::ip::make_address_v4(named, ec);
    if (!ec)
        acceptor_->bind(asio::ip::tcp::endpoint(address, port), ec);
    if (!ec)
        acceptor_->listen(kListenBacklog, ec);
    if (ec) {
        KLOG(0, 1)("vtc: server cannot listen on port %u: %s", unsigned(port), ec.message().c_str());
        acceptor_.reset();
        return false;
    }
    // The port is read back from the socket, so listening on port 0 reports the port the system
    // chose.
    port_ = acceptor_->local_endpoint(ec).port();
    postAccept();
    return true;
}

// Callers hold lock. This does nothing once the acceptor has been dropped, which ends the accept
// loop.
void ServerRole::postAccept()
{
    if (!acceptor_)
        return;
    acceptor_->async_accept(
        [this](const asio::error_code& ec, asio::ip::tcp::socket s) { onAccept(ec, std::move(s)); });
}

// An aborted operation or a releasing role ends the loop without posting another accept.
void ServerRole::onAccept(const asio::error_code& ec, asio::ip::tcp::socket socket)
{
    std::lock_guard lk(lock);
    if (!acceptor_ || releasing_ || ec == asio::error::operation_aborted)
        return;
    if (ec) {
        listenCtx_.sessionHeap.schedule(kAcceptRetryError, [this] {
            std::lock_guard l2(lock);
            postAccept();
        });
        return;
    }
    // The first free connection record is taken. The peer must be IPv4 because peer contexts are
    // keyed by a 32-bit address.
    auto free = std::find_if(conns_.begin(), conns_.end(), [](const auto& c) { return !c->inUse; });
    asio::error_code e2;
    const auto remote = socket.remote_endpoint(e2);
    if (free == conns_.end() || e2 || !remote.address().is_v4()) {
        socket.close(e2);
        listenCtx_.sessionHeap.schedule(kAcceptRetryNoRecord, [this] {
            std::lock_guard l2(lock);
            postAccept();
        });
        return;
    }
    SrvConn& c = **free;
    // Takes one reference on the peer's context, creating and starting the context for a new
    // address. If the context cannot start, the socket is refused and the next accept is posted at
    // once.
    VTCComm* ctx = peerContext(remote.address().to_v4());
    if (!ctx) {
        socket.close(e2);
        postAccept();
        return;
    }
    // Resets every per-use field of the record, because it may hold state from an earlier
    // connection.
    c.inUse = true;
    c.loggedIn = false;
    c.kind = 0;
    c.ack = 0;
    c.session = nullptr;
    c.peer = remote.address().to_v4();
    c.ctx = ctx;
    c.reader.reset();
    c.rxPos = c.rxEnd = 0;
    c.sends.clear();
    {
        std::lock_guard io(c.ioLock);
        // Bumping gen makes handlers and timers left from the record's earlier use see a mismatch
        // and return. The descriptor is moved onto the peer context's main queue so the
        // connection's completions run on that context instead of the listen context.
        ++c.gen;
        const int fd = socket.release(e2);
        c.socket.emplace(ctx->mainQueue);
        c.socket->assign(asio::ip::tcp::v4(), fd, e2);
        c.socket->set_option(asio::ip::tcp::no_delay(true), e2);
    }
    // The timer captures gen, so if this connection closes and the record is reused, the timer
    // does nothing.
    const uint32_t gen = c.gen;
    c.loginTimer = ctx->sessionHeap.schedule(detail::settings().serverLoginTimeout, [this, &c, gen] {
        std::lock_guard l2(lock);
        if (c.gen == gen && c.inUse && !c.loggedIn) {
            KLOG(0, 1)("vtc: server: no login in time from %s", c.peer.to_string().c_str());
            closeConn(c);
        }
    });
    armRead(c);
    postAccept();
}

// One VTCComm per IPv4 address, keyed by to_uint() and created with perPeer_. A context that fails
// to start is not stored and yields null. Every successful call adds one peerRefs, which dropPeer
// takes back.
VTCComm* ServerRole::peerContext(const asio::ip::address_v4& a)
{
    const uint32_t key = a.to_uint();
    auto it = peers_.find(key);
    if (it == peers_.end()) {
        auto ctx = std::make_unique<VTCComm>(perPeer_);
        ctx->peerAddress = key;
        if (!ctx->start())
            return nullptr;
        it = peers_.emplace(key, std::move(ctx)).first;
    }
    ++it->second->peerRefs;
    return it->second.get();
}

// When the last reference goes, the context is asked to stop and moved to dying_ rather than
// destroyed. This can run inside a handler on that context's own thread, and reapContexts destroys
// it later.
void ServerRole::dropPeer(VTCComm* ctx)
{
    if (!ctx || --ctx->peerRefs > 0)
        return;
    auto it = peers_.find(ctx->peerAddress);
    // Ignores a context that is no longer the one registered for its address.
    if (it == peers_.end() || it->second.get() != ctx)
        return;
    ctx->requestStop();
    dying_.push_back(std::move(it->second));
    peers_.erase(it);
}

// ---- control connections ----

void ServerRole::armRead(SrvConn& c)
{
    // Taken under ioLock because closeConn resets the socket under the same lock. Each read fills
    // at most the whole rx buffer and carries the gen of the moment.
    std::lock_guard io(c.ioLock);
    if (!c.socket)
        return;
    const uint32_t gen = c.gen;
    c.socket->async_read_some(asio::buffer(c.rx.data(), c.rx.size()),
        [this, &c, gen](const asio::error_code& ec, std::size_t n) { onRead(c, gen, ec, n); });
}

// Binds the reader's callbacks to one connection and to the gen it had when the feed began.
// Messages parsed after the connection was closed or reused within the same feed are not handled.
class ServerReaderHandler : public ControlHandler {
public:
    ServerReaderHandler(ServerRole& r, SrvConn& c)
        : r_(r)
        , c_(c)
        , gen_(c.gen)
    {
    }
    bool admit(const Header& h, uint8_t command) override
    {
        // Before its login a connection takes nothing but a login request; anything else
        // is left unread and the login time-out ends the connection.
        return c_.loggedIn || (h.type == kTypeRequest && command == kCmdLogin);
    }
    bool onMessage(const ControlMessage& m) override
    {
        return c_.gen == gen_ && c_.inUse && r_.handleMessage(c_, m);
    }

private:
    ServerRole& r_;
    SrvConn& c_;
    uint32_t gen_;
};

// Completions for a closed or reused connection are dropped by the gen and inUse check.
void ServerRole::onRead(SrvConn& c, uint32_t gen, const asio::error_code& ec, std::size_t n)
{
    std::lock_guard lk(lock);
    if (c.gen != gen || !c.inUse)
        return;
    // A read error or end of stream on a session's control connection ends the whole session with
    // a notice. On any other connection, including a data connection, only that connection closes.
    if (ec || n == 0) {
        if (c.session && c.kind == 1)
            closeSession(*c.session, true);
        else
            closeConn(c);
        return;
    }
    ServerReaderHandler h(*this, c);
    const ReadResult r = c.reader.feed(std::span<const uint8_t>(c.rx.data(), n), h);
    // Handling a message can close or reuse the connection (a full send queue does), so the check
    // is repeated before it is touched again.
    if (c.gen != gen || !c.inUse)
        return;
    if (r.status == ReadStatus::Fault) {
        KLOG(0, 1)
        ("vtc: server: unreadable message from %s: %s", c.peer.to_string().c_str(), c.reader.faultText());
        if (c.session && c.kind == 1)
            closeSession(*c.session, true);
        else
            closeConn(c);
        return;
    }
    if (r.status == ReadStatus::Paused)
        return; // waits for the login time-out
    // Once logged in, a data connection is read by armDataRead or by its memory connection, not by
    // this control reader.
    if (c.kind == 2)
        return; // a data connection: its own reader takes over after the login
    armRead(c);
}

// Sends a login reply with only the result code set. kActCloseConn closes the connection once the
// reply has been written.
void ServerRole::refuse(SrvConn& c, uint16_t seq, uint8_t code)
{
    LoginReply reply;
    send(c, makeLoginReply(code, seq, reply), kActCloseConn);
}

// The header value is the client's sequence, echoed in the reply.
void ServerRole::login(SrvConn& c, const ControlMessage& m)
{
    const uint16_t seq = m.header.value;
    auto parsed = parseLoginRecord(m.body);
    // The login timer is cancelled only after the record parses, its credentials flag holds and
    // the optional checkLogin accepts. Until then a refusal still closes the connection after its
    // reply.
    if (!parsed || !parsed->credentialsOk) {
        refuse(c, seq, kLoginBadCredentials);
        return;
    }
    const ParsedLogin& l = parsed->login;
    if (const auto& check = detail::settings().checkLogin; check && !check(l.user, l.password)) {
        refuse(c, seq, kLoginBadCredentials);
        return;
    }
    c.ctx->sessionHeap.cancel(c.loginTimer);
    c.loginTimer = 0;
    LoginReply reply;
    reply.extended = l.extended;
    reply.ack = l.ack;
    // Kind 0 is a control login. It takes the first free session, puts it in state 2 and tells the
    // client the session id and keep-alive period.
    if (l.kind == 0) {
        auto it = std::find_if(
            sessions_.begin(), sessions_.end(), [](const SrvSession& s) { return s.state == 0; });
        if (it == sessions_.end()) {
            refuse(c, seq, kLoginNoSession);
            return;
        }
        SrvSession& s = *it;
        s.state = 2;
        s.ctrl = &c;
        s.seq = 0;
        c.session = &s;
        c.kind = 1;
        c.ack = l.ack;
        c.loggedIn = true;
        s.extended = l.extended;
        reply.kind = 0;
        reply.sessionId = s.id;
        reply.keepAliveSeconds = detail::settings().serverKeepAliveSeconds;
        send(c, makeLoginReply(0, seq, reply));
        armKeepAlive(s);
        return;
    }
    // A data login must name a session that has a control connection in state 2 and no data
    // connection yet. When several match, the last one in the vector wins.
    SrvSession* s = nullptr;
    for (auto& x : sessions_)
        if (x.id == l.sessionId && x.state == 2 && !x.data)
            s = &x;
    if (!s) {
        refuse(c, seq, kLoginNoSession);
        return;
    }
    VTCServerSessionUpNotice up {};
    up.session = s->id;
    up.up = l.up ? 1 : 0;
    up.mainQueue = l.mainQueue;
    const std::string addr = c.peer.to_string();
    // At most sizeof address - 1 bytes are copied, so the zero-initialised last byte stays a
    // terminator.
    std::memcpy(up.address, addr.data(), std::min(addr.size(), sizeof up.address - 1));
    // The user module hears of the session before it is marked connected (state 3).
    detail::notify(userModule_, VTC_Msg_ServerSessionUp, up);
    s->data = &c;
    s->state = 3;
    s->up = l.up ? 1 : 0;
    s->mainQueue = l.mainQueue;
    s->transferOption = l.transferOption;
    c.session = s;
    c.kind = 2;
    c.ack = l.ack;
    c.loggedIn = true;
    reply.kind = 1;
    reply.sessionId = s->id;
    send(c, makeLoginReply(0, seq, reply));
    // For a session whose client sends media, a receiving memory connection uses this data
    // connection as its I/O. On a receive fault, the session is closed on the data connection's
    // context if it is still connected. If opening fails, s->mem stays null and later channel
    // opens on this session are refused.
    if (s->up) {
        // The client sends media: memory channels receive them into the pools.
        if (mem::VTCMem_OpenConnection(
                c.ack, mem::kDirectionReceive, c,
                [this, s](const mem::ReceiveFaultReport&) {
                    asio::post(s->data->ctx->mainQueue, [this, s] {
                        std::lock_guard l2(lock);
                        if (s->state == 3)
                            closeSession(*s, true);
                    });
                },
                s->mem)
            != 0)
            s->mem = nullptr;
    } else {
        // Otherwise the client's acknowledgements arrive on this connection. The frame-header
        // progress and skip count restart from zero before reading.
        c.frameHave = 0;
        c.skip = 0;
        armDataRead(c);
    }
    armKeepAlive(*s);
}

// Without a control connection there is no timer to keep. The new timer replaces any earlier one.
void ServerRole::armKeepAlive(SrvSession& s)
{
    if (!s.ctrl)
        return;
    VTCComm* ctx = s.ctrl->ctx;
    ctx->sessionHeap.cancel(s.keepAliveTimer);
    SrvSession* sp = &s;
    const uint32_t gen = s.ctrl->gen;
    SrvConn* ctrl = s.ctrl;
    s.keepAliveTimer
        = ctx->sessionHeap.schedule(detail::settings().serverSilenceLimit, [this, sp, ctrl, gen] {
              std::lock_guard lk(lock);
              // A stale timer is one whose session has lost this control connection, whose
              // connection was reused, or whose session was freed. It does nothing.
              if (sp->ctrl != ctrl || ctrl->gen != gen || sp->state == 0)
                  return;
              KLOG(0, 1)("vtc: server: session %u silent; ending it", unsigned(sp->id));
              sp->keepAliveTimer = 0;
              closeSession(*sp, true);
          });
}

// Before login every admitted message is taken as the login request. After login only a session's
// control connection is served here, and it returns false for data connections and for unknown
// types or codes.
bool ServerRole::handleMessage(SrvConn& c, const ControlMessage& m)
{
    if (!c.loggedIn) {
        login(c, m);
        return true;
    }
    SrvSession* s = c.session;
    if (!s || c.kind != 1)
        return false;
    const Header& h = m.header;
    switch (h.type) {
    case kTypeRequest:
        switch (h.code) {
        // Any keep-alive restarts the silence timer and is answered with the same sequence.
        case kCmdKeepAlive:
            armKeepAlive(*s);
            send(c, makeHeaderOnly(kTypeResponse, 0, h.value));
            return true;
        // State 4 keeps requests flowing, but the session is closed with a notice once the
        // response has been written.
        case kCmdLogout:
            s->state = 4;
            send(c, makeHeaderOnly(kTypeResponse, 0, h.value), kActLogoutSent);
            return true;
        case kCmdRequest:
        case kCmdRequest51: {
            // Requests from a session still in state 2 are dropped silently, yet still count as
            // handled.
            if (s->state != 3 && s->state != 4)
                return true;
            armKeepAlive(*s);
            VTCServerRequestNotice n {};
            // The reply key packs the session id into the low 16 bits and the request sequence
            // into the high 16 bits. For example, session 2 with sequence 7 gives 0x00070002.
            n.replyKey = uint32_t(s->id) | (uint32_t(h.value) << 16);
            n.session = s->id;
            n.length = uint16_t(std::min(m.body.size(), kMaxBody));
            std::memcpy(n.data, m.body.data(), n.length);
            const bool queued = detail::notify(
                userModule_, h.code == kCmdRequest ? VTC_Msg_ServerRequest : VTC_Msg_ServerRequest2, n);
            // A request acknowledgement is sent only if the notice was queued and the client asked
            // for acknowledgements at login.
            if (queued && c.ack)
                send(c, makeHeaderOnly(kTypeRequestAck, 0, h.value));
            return true;
        }
        case kCmdSetParam:
            armKeepAlive(*s);
            // The body is a 16-bit big-endian parameter id followed by the option byte. The new
            // option applies to the session and to every memory channel it already has open.
            if (m.body.size() >= 3 && getBe16(m.body.data()) == kParamTransferOption) {
                s->transferOption = m.body[2];
                for (auto& ch : channels_)
                    if (ch.inUse && ch.session == s && ch.mem)
                        mem::VTCMem_SetChannelOption(ch.mem, s->transferOption);
            }
            return true;
        default:
            return false;
        }
    case kTypeResponseAck:
        return true; // responses are written once and not kept
    // With acknowledgements on, a data slot is freed here when the client acknowledges its
    // sequence. Otherwise written frees it.
    case kTypeDataAck:
        for (auto& d : s->dataInFlight)
            if (d.first && d.second == h.value)
                d.first = false;
        return true;
    case kTypeChannelControl:
        // The message's field carries the channel id.
        channelControl(*s, h.code, h.value, m.field);
        return true;
    case kTypeBufferAnswer: {
        for (auto& t : s->transfers) {
            if (!t.inUse || t.transferId != h.value)
                continue;
            // A non-zero answer reports result 1 to the transfer's owner and frees the slot. A
            // zero answer sends the announced block as the external part of a buffer-data message.
            // The block is referenced, not copied, and the slot index travels as arg so written
            // can report completion.
            if (h.code != 0) {
                VTCCodeHandle p { 1, t.cookie };
                detail::notify(t.owner, VTC_Msg_ServerAnnounce_Result, p);
                t = {};
            } else {
                send(c, makeWithField(kTypeBufferData, 0, s->seq++, m.field), kActBlockSent,
                    uint32_t(&t - s->transfers.data()), std::span<const uint8_t>(t.block, t.size));
            }
            return true;
        }
        return true; // an answer that matches no transfer is ignored
    }
    default:
        return false;
    }
}

// ---- writing ----

void ServerRole::send(
    SrvConn& c, const WireMessage& m, uint8_t action, uint32_t arg, std::span<const uint8_t> external)
{
    // Callers hold lock. If the queue is full, the session is ended when this is its control
    // connection; otherwise only the connection closes. A new write starts only if none is in
    // flight.
    detail::SendItem item;
    item.msg = m;
    item.action = action;
    item.arg = arg;
    item.external = external;
    if (!c.sends.push(item)) {
        KLOG(0, 1)("vtc: server: send queue full; closing the connection");
        if (c.session && c.kind == 1)
            closeSession(*c.session, true);
        else
            closeConn(c);
        return;
    }
    if (!c.sends.writing)
        startWrite(c);
}

void ServerRole::startWrite(SrvConn& c)
{
    // Only one write per connection is in flight at a time. The message bytes and the external
    // span go out as one gathered write, and the item leaves the queue only in the completion, so
    // its bytes stay in place meanwhile.
    std::lock_guard io(c.ioLock);
    if (c.sends.empty() || !c.socket)
        return;
    c.sends.writing = true;
    const detail::SendItem& item = c.sends.front();
    std::array<asio::const_buffer, 2> bufs { asio::buffer(item.msg.bytes.data(), item.msg.size),
        asio::buffer(item.external.data(), item.external.size()) };
    const uint32_t gen = c.gen;
    asio::async_write(*c.socket, bufs, [this, &c, gen](const asio::error_code& ec, std::size_t) {
        std::lock_guard lk(lock);
        // A completion for a closed or reused connection, or with nothing queued, does nothing.
        if (c.gen != gen || c.sends.empty())
            return;
        const detail::SendItem item = c.sends.front();
        c.sends.pop();
        c.sends.writing = false;
        // A write error takes no further action; the pending read sees the broken connection and
        // closes it.
        if (ec)
            return; // the reader sees the broken connection
        written(c, item);
        // The action may have closed the connection, and the gen check then stops the chain.
        if (c.gen == gen && !c.sends.writing)
            startWrite(c);
    });
}

// Runs the follow-up recorded with a fully written item.
void ServerRole::written(SrvConn& c, const detail::SendItem& item)
{
    SrvSession* s = c.session;
    switch (item.action) {
    case kActCloseConn:
        closeConn(c);
        return;
    case kActLogoutSent:
        if (s)
            closeSession(*s, true);
        return;
    case kActDataSent:
        // When the client acknowledges data, the data-ack message frees the slot instead.
        if (s && !c.ack && item.arg < s->dataInFlight.size())
            s->dataInFlight[item.arg].first = false;
        return;
    case kActBlockSent:
        // A written buffer block reports result 0 to its owner and frees the transfer slot.
        if (s && item.arg < s->transfers.size()) {
            SrvTransfer& t = s->transfers[item.arg];
            VTCCodeHandle p { 0, t.cookie };
            detail::notify(t.owner, VTC_Msg_ServerAnnounce_Result, p);
            t = {};
        }
        return;
    default:
        return;
    }
}

// ---- closing ----

void ServerRole::closeConn(SrvConn& c)
{
    // Closing twice is harmless because of the inUse guard. The gen bump under ioLock invalidates
    // pending read, write and timer handlers before the socket is cancelled and closed.
    if (!c.inUse)
        return;
    {
        std::lock_guard io(c.ioLock);
        ++c.gen;
        if (c.socket) {
            asio::error_code ec;
            c.socket->cancel(ec);
            c.socket->close(ec);
            c.socket.reset();
        }
        c.memWrites.clear();
        c.memWriting = false;
    }
    if (c.ctx)
        c.ctx->sessionHeap.cancel(c.loginTimer);
    c.loginTimer = 0;
    c.sends.clear();
    c.reader.reset();
    c.inUse = c.loggedIn = false;
    c.kind = 0;
    c.session = nullptr;
    // ctx is cleared before the reference is dropped. Dropping the last reference may move the
    // peer's context to dying_.
    VTCComm* ctx = std::exchange(c.ctx, nullptr);
    dropPeer(ctx);
}

// A free session is left alone. Its memory connection closes first, then each channel bound to it
// is reset, keeping the channel's id.
void ServerRole::closeSession(SrvSession& s, bool notice)
{
    if (s.state == 0)
        return;
    if (s.mem) {
        mem::VTCMem_CloseConnection(s.mem);
        s.mem = nullptr;
    }
    for (auto& ch : channels_) {
        if (!ch.inUse || ch.session != &s)
            continue;
        // Channel owners are told only for channels the client had opened (state 2 or later), and
        // only when notice is true.
        if (notice && ch.state >= 2)
            detail::notify(ch.owner, VTC_Msg_ServerChannelClosed, VTCCodeHandle { 0, ch.requesterHandle });
        const uint16_t id = ch.id;
        ch = {};
        ch.id = id;
    }
    // The keep-alive timer is cancelled on the control connection's context before that connection
    // is closed.
    if (s.ctrl && s.ctrl->ctx)
        s.ctrl->ctx->sessionHeap.cancel(s.keepAliveTimer);
    s.keepAliveTimer = 0;
    const uint16_t id = s.id;
    if (s.ctrl)
        closeConn(*s.ctrl);
    if (s.data)
        closeConn(*s.data);
    s = {};
    s.id = id;
    // The session-down notice is also withheld while the role is being destroyed.
    if (notice && !releasing_) {
        VTCServerSessionDownNotice p {};
        p.session = id;
        detail::notify(userModule_, VTC_Msg_ServerSessionDown, p);
    }
}

// ---- requests of the user module ----

SrvSession* ServerRole::activeSession(uint16_t id)
{
    // Only connected sessions (state 3) are found. Sessions still logging in or closing after a
    // logout are not.
    for (auto& s : sessions_)
        if (s.id == id && s.state == 3)
            return &s;
    return nullptr;
}

void ServerRole::response(const VTCServerResponseRecord& r)
{
    std::lock_guard lk(lock);
    SrvSession* s = activeSession(r.session);
    if (!s || !s->ctrl)
        return; // a session still logging in, or gone: dropped
    // The response echoes the client's request sequence, and its body is cut to kMaxBody.
    const std::size_t n = std::min<std::size_t>(r.length, kMaxBody);
    send(*s->ctrl, makeWithBody(kTypeResponse, 0, r.sequence, std::span<const uint8_t>(r.data, n)));
}

// Failures go back to the sending module with its cookie. Each session allows three unacknowledged
// data messages, so a fourth in flight gets kServerNoDataRecord.
void ServerRole::data(const VTCServerDataRecord& r, uint16_t from)
{
    std::lock_guard lk(lock);
    SrvSession* s = activeSession(r.session);
    if (!s || !s->ctrl) {
        detail::notify(from, VTC_Msg_Error, VTCCodeHandle { vtc_code::kServerNoSession, r.cookie });
        return;
    }
    auto slot = std::find_if(
        s->dataInFlight.begin(), s->dataInFlight.end(), [](const auto& d) { return !d.first; });
    if (slot == s->dataInFlight.end()) {
        detail::notify(from, VTC_Msg_Error, VTCCodeHandle { vtc_code::kServerNoDataRecord, r.cookie });
        return;
    }
    // Data sequences come from the session counter that transfer ids and channel-close messages
    // also use.
    const uint16_t seq = s->seq++;
    *slot = { true, seq };
    const std::size_t n = std::min<std::size_t>(r.length, kMaxBody);
    send(*s->ctrl, makeWithBody(kTypeData, 0, seq, std::span<const uint8_t>(r.data, n)), kActDataSent,
        uint32_t(slot - s->dataInFlight.begin()));
}

// Wraps from 65535 to 1, so 0 is never issued, and skips ids held by in-use channels. openChannel
// calls it only after finding a free record whose id is 0, so fewer than 65535 ids can be held and
// the loop ends.
uint16_t ServerRole::nextChannelId()
{
    for (;;) {
        lastChannelId_ = lastChannelId_ == 65535 ? 1 : uint16_t(lastChannelId_ + 1);
        const bool held = std::any_of(channels_.begin(), channels_.end(),
            [&](const SrvChannel& c) { return c.inUse && c.id == lastChannelId_; });
        if (!held)
            return lastChannelId_;
    }
}

SrvChannel* ServerRole::channelById(uint16_t id)
{
    for (auto& c : channels_)
        if (c.inUse && c.id == id)
            return &c;
    return nullptr;
}

// Prepares a record in state 1, not yet bound to a session. A client later opens it by id with a
// channel control. The result goes to the requesting module, which becomes the owner; kNoRecord is
// returned when every record is busy.
void ServerRole::openChannel(const VTCServerOpenChannelRecord& r, uint16_t from)
{
    std::lock_guard lk(lock);
    VTCServerOpenChannelResult p {};
    p.requesterChannelHandle = r.requesterChannelHandle;
    p.cookie = r.cookie;
    auto it = std::find_if(channels_.begin(), channels_.end(), [](const SrvChannel& c) { return !c.inUse; });
    if (it == channels_.end()) {
        p.result = vtc_code::kNoRecord;
        detail::notify(from, VTC_Msg_ServerOpenChannel_Result, p);
        return;
    }
    SrvChannel& ch = *it;
    ch = {};
    ch.inUse = true;
    ch.id = nextChannelId();
    ch.state = 1;
    ch.kind = r.kind;
    ch.cacheId = r.cacheOrStreamId;
    ch.side = r.side;
    ch.requesterHandle = r.requesterChannelHandle;
    ch.cookie = r.cookie;
    ch.owner = from;
    p.result = 0;
    p.channelId = ch.id;
    detail::notify(from, VTC_Msg_ServerOpenChannel_Result, p);
}

void ServerRole::channelControl(SrvSession& s, uint8_t code, uint16_t seq, uint16_t id)
{
    // Every reply echoes the client's control sequence.
    SrvConn& c = *s.ctrl;
    SrvChannel* chp = channelById(id);
    auto reply = [&](uint8_t result) { send(c, makeHeaderOnly(kTypeChannelReply, result, seq)); };
    // An unbound prepared channel can be claimed by any session. A channel bound to another
    // session is reported as absent.
    if (!chp || (chp->session && chp->session != &s))
        return reply(kReplyNoChannel);
    SrvChannel& ch = *chp;
    switch (code) {
    case kCtlOpen: {
        // Only a prepared channel can be opened. A closing channel answers with the closing code,
        // and any other state answers that it cannot be created.
        if (ch.state != 1)
            return reply(ch.state == 6 ? kReplyClosing : kReplyCannotCreate);
        ch.session = &s;
        bool ok = true;
        // For a session whose client sends media, the channel needs the session's memory
        // connection and a memory channel opened on it, with the session's transfer option
        // applied. On failure the client is refused, the owner is told the channel closed, and the
        // record is freed.
        if (s.up) {
            ok = s.mem
                && mem::VTCMem_OpenChannel(
                       s.mem, ch.kind, ch.cacheId, uint8_t(ch.side), ch.id,
                       [this, &ch](int32_t ev) { onMemChannelEvent(ch, ev); }, ch.mem)
                    == 0;
            if (ok)
                mem::VTCMem_SetChannelOption(ch.mem, s.transferOption);
        }
        if (!ok) {
            reply(kReplyCannotCreate);
            detail::notify(ch.owner, VTC_Msg_ServerChannelClosed, VTCCodeHandle { 0, ch.requesterHandle });
            ch = {};
            return;
        }
        ch.state = 2;
        return reply(0);
    }
    case kCtlStart:
        // Only an open channel starts. Other states get no reply unless the channel is closing.
        if (ch.state == 2) {
            if (ch.mem)
                mem::VTCMem_StartChannel(ch.mem);
            ch.state = 4;
            return reply(0);
        }
        if (ch.state == 6)
            return reply(kReplyClosing);
        return;
    case kCtlStop:
        if (ch.state == 4) {
            // replySeq keeps the client's sequence. If the memory channel accepts the stop, the
            // reply waits for its stopped event; otherwise the stop completes here and any close
            // the user asked for during stopping proceeds.
            ch.state = 5;
            ch.replySeq = seq;
            if (ch.mem && mem::VTCMem_StopChannel(ch.mem) == 0)
                return; // answered when the memory channel reports stopped
            ch.state = 2;
            ch.awaitingAck = false;
            reply(0);
            if (ch.closeAfterStop) {
                ch.state = 6;
                closeChannelRecord(ch);
            }
            return;
        }
        if (ch.state == 6)
            return reply(kReplyClosing);
        return;
    case kCtlClose:
        // clientClose makes closeChannelRecord answer the client with replySeq. With a memory
        // channel, that happens when its closed event arrives; without one, the reply and the
        // owner notice are sent here.
        if (ch.state == 2 || ch.state == 4 || ch.state == 5) {
            ch.state = 6;
            ch.clientClose = true;
            ch.replySeq = seq;
            if (ch.mem) {
                mem::VTCMem_CloseChannel(ch.mem); // reports closed at once
                return;
            }
            reply(0);
            detail::notify(ch.owner, VTC_Msg_ServerChannelClosed, VTCCodeHandle { 0, ch.requesterHandle });
            ch = {};
            return;
        }
        // While closing, only the first repeated close is answered.
        if (ch.state == 6 && !ch.closeReplied) {
            ch.closeReplied = true;
            return reply(kReplyClosing);
        }
        return;
    default:
        return;
    }
}

void ServerRole::onMemChannelEvent(SrvChannel& ch, int32_t event)
{
    std::lock_guard lk(lock);
    // Events for a freed channel, or for one whose session lost its control connection, are
    // ignored.
    if (!ch.inUse || !ch.session || !ch.session->ctrl)
        return;
    SrvConn& c = *ch.session->ctrl;
    // A stopped event answers the deferred stop. If the user asked to close while stopping, the
    // memory channel is closed now, and userClose makes the owner receive the close result.
    if (event == mem::kChannelStopped && ch.state == 5) {
        ch.state = 2;
        send(c, makeHeaderOnly(kTypeChannelReply, 0, ch.replySeq));
        if (ch.closeAfterStop) {
            ch.state = 6;
            ch.userClose = true;
            mem::VTCMem_CloseChannel(ch.mem);
        }
        return;
    }
    // The memory channel is gone, so its pointer is cleared before the record ends.
    if (event == mem::kChannelClosed) {
        ch.mem = nullptr;
        closeChannelRecord(ch);
        return;
    }
    // Any other negative event means the memory channel failed. The client is told the channel is
    // closing, and the record stays in use.
    if (event < 0 && ch.state != 6) {
        // The memory channel failed: tell the client the channel is gone.
        send(c, makeWithField(kTypeChannelClose, 0, ch.session->seq++, ch.id));
        ch.state = 6;
    }
}

void ServerRole::closeChannelRecord(SrvChannel& ch)
{
    // Answers a client's close with its saved sequence. The owner receives the close result with
    // its cookie if it asked for the close, or a channel-closed notice otherwise. Then the record
    // is freed.
    SrvSession* s = ch.session;
    if (ch.clientClose && s && s->ctrl)
        send(*s->ctrl, makeHeaderOnly(kTypeChannelReply, 0, ch.replySeq));
    if (ch.userClose)
        detail::notify(ch.owner, VTC_Msg_ServerCloseChannel_Result,
            VTCServerCloseChannelResult { 0, ch.requesterHandle, ch.userCookie });
    else
        detail::notify(ch.owner, VTC_Msg_ServerChannelClosed, VTCCodeHandle { 0, ch.requesterHandle });
    ch = {};
}

void ServerRole::closeChannel(const VTCServerCloseChannelRecord& r, uint16_t from)
{
    std::lock_guard lk(lock);
    // Ids wider than 16 bits, or unknown ones, get result 1 with no handle.
    SrvChannel* chp = r.channelId <= 0xFFFF ? channelById(uint16_t(r.channelId)) : nullptr;
    if (!chp) {
        detail::notify(
            from, VTC_Msg_ServerCloseChannel_Result, VTCServerCloseChannelResult { 1, 0, r.cookie });
        return;
    }
    SrvChannel& ch = *chp;
    // A channel that was never opened, or whose session is not connected, is freed at once and
    // reported as closed with result 0.
    if (ch.state == 1 || !ch.session || ch.session->state != 3) {
        detail::notify(from, VTC_Msg_ServerCloseChannel_Result,
            VTCServerCloseChannelResult { 0, ch.requesterHandle, r.cookie });
        ch = {};
        return;
    }
    if (ch.state == 6)
        return; // already closing; its end is reported
    ch.userClose = true;
    ch.userCookie = r.cookie;
    ch.owner = from;
    // The client is told of the close first. A stopping channel defers it to the stopped event
    // through closeAfterStop.
    send(*ch.session->ctrl, makeWithField(kTypeChannelClose, 0, ch.session->seq++, ch.id));
    if (ch.state == 5) {
        ch.closeAfterStop = true;
        return;
    }
    // Otherwise the channel enters closing. Its memory channel's closed event finishes the record,
    // and a channel without one finishes now.
    ch.state = 6;
    if (ch.mem)
        mem::VTCMem_CloseChannel(ch.mem);
    else
        closeChannelRecord(ch);
}

// Offers a caller's buffer to the client; each session holds up to three transfers.
void ServerRole::announce(const VTCServerAnnounceRecord& r, uint16_t from)
{
    std::lock_guard lk(lock);
    SrvSession* s = activeSession(r.session);
    if (!s || !s->ctrl) {
        detail::notify(
            from, VTC_Msg_ServerAnnounce_Result, VTCCodeHandle { vtc_code::kAnnounceNoSession, r.cookie });
        return;
    }
    auto it = std::find_if(
        s->transfers.begin(), s->transfers.end(), [](const SrvTransfer& t) { return !t.inUse; });
    // A non-empty transfer with a null buffer address is refused like a full table.
    if (it == s->transfers.end() || (r.size > 0 && r.bufferAddress == 0)) {
        detail::notify(from, VTC_Msg_ServerAnnounce_Result, VTCCodeHandle { vtc_code::kNoRecord, r.cookie });
        return;
    }
    SrvTransfer& t = *it;
    t.inUse = true;
    // The transfer id comes from the session sequence. The client's buffer answer finds the
    // transfer by this id, and the caller's buffer must stay valid until the result is reported.
    t.transferId = s->seq++;
    t.block = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(r.bufferAddress));
    t.size = r.size;
    t.cookie = r.cookie;
    t.owner = from;
    send(*s->ctrl, makeBufferAnnounce(t.transferId, r.tag, r.size));
}

} // namespace kernel::vtc
