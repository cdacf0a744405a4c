#pragma once
// The client role: one VTCSession per recorder connection. A session resolves the
// recorder, logs in a control and a data connection, lends the data connection to the
// memory channels, keeps itself alive and carries the requester's traffic. Handlers run
// on the message thread, completions and timers on the client context's poll thread;
// both take the session's lock.
#include "kernel/base/TimerHeap.h"
#include "kernel/memchan/MemChannel.h"
#include "kernel/net/HostResolver.h"
#include "kernel/vtc/ControlReader.h"
#include "kernel/vtc/VtcContext.h"
#include "kernel/vtc/VtcInternal.h"
#include "kernel/vtc/VtcMessages.h"

#include <asio/ip/tcp.hpp>

#include <array>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kernel::vtc {

enum VTCSessionState : uint8_t {
    kFree = 0,
    kResolving = 1,
    kConnecting = 2,
    kConnected = 3,
    kDisconnecting = 4
};

// Channel states.
enum : uint8_t {
    kChFree = 0,
    kChOpening = 1,
    kChOpen = 2,
    kChStarting = 3,
    kChStarted = 4,
    kChStopping = 5,
    kChClosing = 6
};

class ClientRole;
struct VTCSession;

struct VTCConnection {
    uint8_t kind = 0; // 0 control, 1 data
    std::optional<asio::ip::tcp::socket> socket;
    std::recursive_mutex seqLock; // "CtrlCseq" / "DataCseq": counter and socket
    uint16_t seq = 0;
    uint16_t outstandingSeq = 0;
    uint8_t outstandingCmd = 0;
    uint8_t ack = 0;
    bool loggedIn = false;
    uint32_t gen = 1; // bumped when the socket goes; late completions are ignored
    detail::SendQueue sends;
    // Login reply being read: header, then 2 bytes, then the rest.
    std::array<uint8_t, 4 + 2 + 255> loginBuf {};
    uint8_t loginStage = 0;
    // Control reading once connected.
    ControlReader reader { ReaderSide::Client };
    std::array<uint8_t, 2048> rx {};
    std::size_t rxPos = 0, rxEnd = 0;
    bool readArmed = false;
    bool readPaused = false;

    uint16_t nextSeq()
    {
        std::lock_guard lock(seqLock);
        return seq++;
    }
};

struct PendingResponse {
    bool inUse = false;
    uint32_t requestHandle = 0;
    uint16_t seq = 0;
    uint8_t cls = 0;
    uint32_t cookie = 0;
};

struct ResponseRecord {
    bool inUse = false;
    VTCResponseNotice notice {};
    uint8_t cls = 0;
    uint16_t seq = 0;
};

struct DataRecord {
    bool inUse = false;
    VTCDataNotice notice {};
    uint16_t seq = 0;
};

struct VTCChannel {
    bool inUse = false;
    uint8_t gen = 1;
    uint16_t recorderChannel = 0;
    uint32_t requesterHandle = 0;
    kernel::memchan::VTCMemChannel* mem = nullptr;
    uint8_t state = kChFree;
    uint16_t pendingSeq = 0;
    int pendingControl = -1; // -1 none
    int32_t lastError = 0;
    uint16_t closeReason = 0;
    uint8_t closeFlags = 0;
    bool memCloseRequested = false;
    bool memClosed = false;
    bool closeAfterStop = false;
    int controlSends = 0; // channel controls still being written
    bool closeReplied = false; // the recorder answered our close control
};

struct VTCTransfer {
    bool inUse = false;
    bool answered = false;
    uint8_t gen = 1;
    uint16_t transferId = 0;
    uint16_t clientTransferId = 0; // fixed per record
    uint32_t size = 0;
    uint8_t* buffer = nullptr;
    bool refused = false;
    uint32_t cookie = 0;
};

// The data connection as the memory channels see it.
class SessionDataIo : public kernel::memchan::VTCMemIo {
public:
    explicit SessionDataIo(VTCSession& s)
        : s_(s)
    {
    }
    kernel::base::Status read(std::span<uint8_t> into) override;
    kernel::base::Status write(const void* request, std::span<const uint8_t> bytes) override;
    void cancel() override;
    void armTimer(kernel::memchan::VTCMemChannel& channel, uint32_t ms) override;

private:
    void startWrite();
    VTCSession& s_;
    struct Pending {
        const void* request;
        std::span<const uint8_t> bytes;
    };
    std::deque<Pending> writes_;
    bool writing_ = false;
};

struct VTCSession {
    explicit VTCSession(ClientRole& r, uint16_t i);

    ClientRole& role;
    const uint16_t index;
    std::recursive_mutex lock; // "RemoteHost"
    uint32_t gen = 1; // bumped at every close; stale timers and queries find nothing
    bool active = false;

    uint16_t port = 0;
    asio::ip::tcp::endpoint address;
    uint32_t requesterHandle = 0;
    VTCConnection data;
    VTCConnection ctrl;
    std::string user, password, host;
    kernel::net::DnsQueryId query = 0;
    uint16_t requesterModule = 0;
    VTCSessionState state = kFree;
    uint8_t loginPhase = 0;
    uint8_t refusal = 0;
    uint16_t sessionId = 0;
    uint16_t keepAlive = 0;
    uint16_t keepAliveCount = 0;
    std::chrono::milliseconds keepAliveUnit { 1000 };
    kernel::base::TimerHeap::TimerId connectTimer = 0;
    kernel::base::TimerHeap::TimerId keepAliveTimer = 0;
    kernel::memchan::VTCMemConnection* mem = nullptr;
    SessionDataIo dataIo { *this };
    uint8_t up = 0, mainQueue = 0, transferOption = 0;
    bool extendedLogin = false;
    // Option change in progress.
    uint8_t optionValue = 0;
    bool optionPending = false;
    uint16_t optionRequester = 0;

    // Traffic records.
    bool requestInUse = false;
    uint16_t requestSeq = 0;
    uint8_t matchedPending = 0xFF; // pending-response record of the response being read
    std::array<PendingResponse, 3> pending {};
    std::array<ResponseRecord, 1> responses {};
    std::array<DataRecord, 3> dataRecords {};
    VTCChannel channel;
    std::array<VTCTransfer, 3> transfers {};
    uint32_t noticesDropped = 0;
};

class ClientRole {
public:
    ClientRole(VTCComm& context, uint16_t sessions);
    ~ClientRole(); // closes every active session without notices
    ClientRole(const ClientRole&) = delete;
    ClientRole& operator=(const ClientRole&) = delete;

    // Request handlers (message thread); `from` is the requester's module id.
    void connect(const VTCConnectRecord& r, uint16_t from);
    void disconnect(uint16_t session, uint16_t from);
    void sendRequest(const VTCRequestRecord& r, uint8_t cls, uint16_t from);
    void openChannel(const VTCOpenChannelRecord& r, uint16_t from);
    void startChannel(uint32_t handle, uint16_t from);
    void stopChannel(uint32_t handle, uint16_t from);
    void closeChannel(uint32_t handle, uint16_t from);
    void setOption(uint16_t session, uint8_t value, uint16_t from);
    void answerBuffer(const VTCBufferAnswerRecord& r, uint16_t from);

    VTCComm& context;

    // ---- used by the session code ----
    void closeSession(VTCSession& s); // sends no notice
    void notice(VTCSession& s, uint16_t code, int32_t result, uint32_t handle);
    void connectResult(VTCSession& s, int32_t result); // a session that stays
    // Close the session, then send its last notice: a requester that acts on the notice
    // at once finds the record free.
    void failConnect(VTCSession& s, int32_t result);
    void closeWithNotice(VTCSession& s, uint16_t code, int32_t result);
    bool startConnection(VTCSession& s, VTCConnection& c);
    void sendControl(VTCSession& s, const WireMessage& m, uint8_t action = 0, uint32_t arg = 0);
    void armControlRead(VTCSession& s);
    void continueControlRead(VTCSession& s);
    void restartKeepAlive(VTCSession& s);
    void onControlLost(VTCSession& s);
    void onChannelEvent(VTCSession& s, uint8_t gen, int32_t event);
    void returnTransfer(VTCSession& s, VTCTransfer& t);
    void onControlWritten(VTCSession& s, const detail::SendItem& item);
    void onMessageFault(VTCSession& s, const char* why);
    void sendCloseControl(VTCSession& s, VTCChannel& ch);
    void finishChannel(VTCSession& s); // answers what waits and returns the record
    uint32_t channelHandle(const VTCSession& s) const;
    uint32_t transferHandle(const VTCSession& s, const VTCTransfer& t) const;

private:
    void changeChannel(uint32_t handle, uint16_t from, uint8_t control);
    VTCSession* lookup(uint16_t index); // active sessions only
    VTCSession* sessionOfChannel(uint32_t handle);
    void onResolved(VTCSession& s, uint32_t gen, int status, const kernel::net::DnsAResult* result);
    void beginConnect(VTCSession& s);
    void onConnected(VTCSession& s, VTCConnection& c, uint32_t gen, const asio::error_code& ec);
    void startWrite(VTCSession& s, VTCConnection& c);
    void readLogin(VTCSession& s, VTCConnection& c, std::size_t offset, std::size_t count);
    void onLoginBytes(VTCSession& s, VTCConnection& c, std::size_t got);
    void loginDone(VTCSession& s, VTCConnection& c, const struct LoginReply& reply);
    void onKeepAliveTimer(VTCSession& s, uint32_t gen);
    void scheduleKeepAlive(VTCSession& s);
    void feedControl(VTCSession& s);
    void closeConnectionSocket(VTCConnection& c);

    std::recursive_mutex listLock_; // "Client"
    std::vector<std::unique_ptr<VTCSession>> sessions_;
    std::deque<uint16_t> free_;

    friend class ClientReaderHandler;
};

} // namespace kernel::vtc
