#pragma once
// The server role: the recorder's side of the protocol. It listens, logs in the control
// and data connections of clients as server sessions, and lets one user module answer
// requests, push data messages, serve data channels and offer buffer transfers.
// Accepted connections run on the context of their client's address, one per address.
#include "kernel/base/TimerHeap.h"
#include "kernel/memchan/MemChannel.h"
#include "kernel/vtc/ControlReader.h"
#include "kernel/vtc/VtcContext.h"
#include "kernel/vtc/VtcInternal.h"
#include "kernel/vtc/VtcMessages.h"
#include "kernel/vtc/VtcModule.h"

#include <asio/ip/tcp.hpp>

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kernel::vtc {

struct SrvSession;

struct SrvConn : kernel::memchan::VTCMemIo {
    class ServerRole* role = nullptr;
    uint16_t index = 0;
    bool inUse = false;
    bool loggedIn = false;
    uint8_t kind = 0; // 0 not bound, 1 control, 2 data
    uint8_t ack = 0;
    uint32_t gen = 1;
    std::mutex ioLock; // the socket; innermost
    std::optional<asio::ip::tcp::socket> socket;
    asio::ip::address_v4 peer;
    VTCComm* ctx = nullptr;
    SrvSession* session = nullptr;
    kernel::base::TimerHeap::TimerId loginTimer = 0;
    ControlReader reader { ReaderSide::Server };
    std::array<uint8_t, 4096> rx {};
    std::size_t rxPos = 0, rxEnd = 0;
    detail::SendQueue sends;
    // Data connection of a session that receives media: acknowledgements from the client.
    std::array<uint8_t, 12> frameHeader {};
    std::size_t frameHave = 0;
    uint32_t skip = 0;
    // Memory channels (sessions that send media to us) use it as their I/O service.
    std::deque<std::pair<const void*, std::span<const uint8_t>>> memWrites;
    bool memWriting = false;

    kernel::base::Status read(std::span<uint8_t> into) override;
    kernel::base::Status write(const void* request, std::span<const uint8_t> bytes) override;
    void cancel() override;
    void armTimer(kernel::memchan::VTCMemChannel& channel, uint32_t ms) override;
    void startMemWrite(); // under ioLock
};

struct SrvChannel {
    bool inUse = false;
    uint16_t id = 0;
    uint8_t state = 0; // 0 free, 1 prepared, 2 open, 4 started, 5 stopping, 6 closing
    uint16_t kind = 0, cacheId = 0;
    uint32_t side = 0;
    uint32_t requesterHandle = 0, cookie = 0;
    uint16_t owner = 0; // module that prepared it
    SrvSession* session = nullptr;
    kernel::memchan::VTCMemChannel* mem = nullptr;
    bool clientClose = false, userClose = false, closeAfterStop = false, closeReplied = false;
    uint16_t replySeq = 0; // of the client's control being answered later
    uint32_t userCookie = 0;
    // Sending side: one message in flight.
    std::vector<uint8_t> outgoing;
    bool sending = false;
    bool awaitingAck = false;
    uint16_t ackSeq = 0;
};

struct SrvTransfer {
    bool inUse = false;
    uint16_t transferId = 0;
    const uint8_t* block = nullptr;
    uint32_t size = 0;
    uint32_t cookie = 0;
    uint16_t owner = 0;
};

struct SrvSession {
    uint16_t id = 0; // 1..N
    uint8_t state = 0; // 0 free, 2 logging in, 3 connected, 4 closing
    SrvConn* ctrl = nullptr;
    SrvConn* data = nullptr;
    kernel::base::TimerHeap::TimerId keepAliveTimer = 0;
    uint16_t seq = 0;
    kernel::memchan::VTCMemConnection* mem = nullptr;
    uint8_t up = 0, mainQueue = 0, transferOption = 0;
    bool extended = false;
    std::array<std::pair<bool, uint16_t>, 3> dataInFlight {}; // in use, sequence
    std::array<SrvTransfer, 3> transfers {};
};

class ServerRole {
public:
    ServerRole(VTCComm& listenContext, uint16_t sessions, uint16_t perPeer, uint16_t userModule);
    ~ServerRole();
    ServerRole(const ServerRole&) = delete;
    ServerRole& operator=(const ServerRole&) = delete;

    bool listen(uint16_t port);
    uint16_t port() const { return port_; }
    bool busy() const { return false; }
    // Stops every peer context's poll thread (module release) and waits for them.
    void stopContexts();
    // Message thread: destroys peer contexts whose last connection is gone.
    void reapContexts();

    void response(const VTCServerResponseRecord& r);
    void data(const VTCServerDataRecord& r, uint16_t from);
    void openChannel(const VTCServerOpenChannelRecord& r, uint16_t from);
    void closeChannel(const VTCServerCloseChannelRecord& r, uint16_t from);
    void announce(const VTCServerAnnounceRecord& r, uint16_t from);
    kernel::base::Status sendMedia(uint16_t channelId, std::span<const uint8_t> message);

    // ---- used by the connection code ----
    std::recursive_mutex lock; // "Server"
    void onRead(SrvConn& c, uint32_t gen, const asio::error_code& ec, std::size_t n);
    void onDataConnRead(SrvConn& c, uint32_t gen, const asio::error_code& ec, std::size_t n);
    void onMemChannelEvent(SrvChannel& ch, int32_t event);
    bool handleMessage(SrvConn& c, const ControlMessage& m);

private:
    friend struct SrvConn;
    void postAccept();
    void onAccept(const asio::error_code& ec, asio::ip::tcp::socket socket);
    VTCComm* peerContext(const asio::ip::address_v4& a);
    void dropPeer(VTCComm* ctx);
    void armRead(SrvConn& c);
    void armDataRead(SrvConn& c);
    void send(SrvConn& c, const WireMessage& m, uint8_t action = 0, uint32_t arg = 0,
        std::span<const uint8_t> external = {});
    void startWrite(SrvConn& c);
    void written(SrvConn& c, const detail::SendItem& item);
    void closeConn(SrvConn& c);
    void closeSession(SrvSession& s, bool notice);
    void armKeepAlive(SrvSession& s);
    void login(SrvConn& c, const ControlMessage& m);
    void refuse(SrvConn& c, uint16_t seq, uint8_t code);
    void channelControl(SrvSession& s, uint8_t code, uint16_t seq, uint16_t id);
    void closeChannelRecord(SrvChannel& ch); // after its memory channel or sender ended
    void sendNextMedia(SrvChannel& ch);
    SrvChannel* channelById(uint16_t id);
    SrvSession* activeSession(uint16_t id);
    uint16_t nextChannelId();

    VTCComm& listenCtx_;
    uint16_t perPeer_;
    uint16_t userModule_;
    uint16_t port_ = 0;
    std::optional<asio::ip::tcp::acceptor> acceptor_;
    std::vector<std::unique_ptr<SrvConn>> conns_;
    std::vector<SrvSession> sessions_;
    std::vector<SrvChannel> channels_;
    uint16_t lastChannelId_ = 0;
    std::map<uint32_t, std::unique_ptr<VTCComm>> peers_;
    std::vector<std::unique_ptr<VTCComm>> dying_;
    bool releasing_ = false;
};

} // namespace kernel::vtc
