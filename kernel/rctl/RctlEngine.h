#pragma once
// The client's link machine: one step per record in use drives it toward its owner's
// wish, and the answers of the transfer channel and the single I-frame requesters move
// it on. It sends through the message framework as `selfModule` and reads time from an
// injectable millisecond clock; it has no thread of its own (RctlClient runs it), so
// tests drive it pass by pass. Every call must hold the table's lock.
#include "kernel/rctl/RctlConnTable.h"
#include "kernel/rctl/RctlSingleIFrame.h"
#include "kernel/rctl/RctlTiming.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kernel::rctl {

using RctlClock = std::function<int64_t()>; // monotonic milliseconds, never 0
int64_t rctl_SteadyMs();

struct RctlEngineConfig {
    uint16_t selfModule = 0; // source of every message the client sends
    uint16_t vtcModule = 0; // the transfer channel
    RctlClock clock; // rctl_SteadyMs when empty
    int64_t sifTimeoutMs = kSifTimeoutMs; // a single I-frame request that stalls
};

class RctlEngine {
public:
    RctlEngine(RctlConnTable& table, RctlEngineConfig config);
    RctlEngine(const RctlEngine&) = delete;
    RctlEngine& operator=(const RctlEngine&) = delete;

    // One pass: a step for every record in use, in list order. True when a step sent a
    // request or changed its record.
    bool pass();
    bool step(RCTLConn& c, int64_t now);

    // One message taken from the client's queue. False for a code the client does not
    // handle (consumed all the same).
    bool handle(uint16_t code, uint16_t source, std::span<const uint8_t> payload);

    // Shutdown: ask every link to go and disconnect those with a session.
    void releaseAll();
    // Records with a state above 16.
    int busyLinks();

    int64_t now() const { return clock_(); }
    uint16_t selfModule() const { return cfg_.selfModule; }
    const RemoteEventBytes& lastEvent() const { return lastEvent_; }

    // Requests (each checks the record's state, sets the next one and sends).
    bool rctl_ConnectHost(RCTLConn& c, int64_t now);
    bool rctl_DisconnectHost(RCTLConn& c, int64_t now);
    bool rctl_SetEventConnect(RCTLConn& c, int64_t now);
    bool rctl_GetKDTCapability(RCTLConn& c, int64_t now);
    bool rctl_ConnectChannel(RCTLConn& c, int64_t now);
    bool rctl_DisconnectChannel(RCTLConn& c, int64_t now);
    bool rctl_Connect_Memory(RCTLConn& c, int64_t now);
    bool rctl_Start_MemoryTransfer(RCTLConn& c, int64_t now);
    bool rctl_Stop_MemoryTransfer(RCTLConn& c, int64_t now);
    bool rctl_Destroy_MemoryChannel(RCTLConn& c, int64_t now);
    bool rctl_Switch_Channel_Request(RCTLConn& c, int64_t now);

private:
    bool send(uint16_t code, uint16_t destination, std::span<const uint8_t> payload);
    template <class Record> bool sendRecord(uint16_t code, uint16_t destination, const Record& r)
    {
        return send(
            code, destination, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&r), sizeof r));
    }
    bool sendCommand(RCTLConn& c, uint16_t cmdType, int32_t waitState, int64_t now);
    bool sendChannelRequest(RCTLConn& c, uint16_t code, int32_t waitState, int64_t now);
    void sendNotify(RCTLConn& c, uint16_t code, int32_t result);
    void timeoutLink(RCTLConn& c, int64_t now);
    bool unchanged(const RCTLConn& c) const;
    bool reselectionDue(RCTLConn& c, int64_t now);
    void freeLink(RCTLConn& c);
    void resetSlots(RCTLConn& c);
    void loseSession(RCTLConn& c, int32_t code);

    // Answers (RctlEngineAnswers.cpp).
    void rct_Send_Response(std::span<const uint8_t> payload);
    void rctl_Process_Notify(std::span<const uint8_t> payload);
    void rctl_ConnectHost_Response(std::span<const uint8_t> payload);
    void rctl_DisConnectHost_Response(std::span<const uint8_t> payload);
    void rctl_Connect_Memory_Response(std::span<const uint8_t> payload);
    void rctl_ChannelResult(uint16_t code, std::span<const uint8_t> payload);
    void rctl_Error_Information(std::span<const uint8_t> payload);
    // `sent` is the command the answer is for: what it names is what now streams.
    void onStartAnswer(RCTLConn& c, const RCTL_Response& r, const RCTL_CommandBody& sent, bool audio);
    void onSwitchAnswer(RCTLConn& c, const RCTL_Response& r, const RCTL_CommandBody& sent, bool audio);
    // The recorder refused a start, a switch or answered the capability with 0.
    void noteRefusal(RCTLConn& c, const char* what);

    // Single I-frames (RctlEngineSif.cpp).
    void rctl_GetSingleIFrameRequest(uint16_t source, std::span<const uint8_t> payload);
    void rctl_Process_Buffer_Request(std::span<const uint8_t> payload);
    void rctl_GetSingleIFrameBufferRequest(uint16_t source, std::span<const uint8_t> payload);
    void rctl_Process_End(std::span<const uint8_t> payload);
    void sifOnResponse(RCTLConn& c, rctl_HandleVTCMsg& slot, const RCTL_Response& r);
    void sifFail(RCTLConn& c, rctl_HandleVTCMsg& slot);
    void sifRefuse(uint16_t module, uint32_t userData, uint32_t linkRef);
    void sifTimeouts(RCTLConn& c, int64_t now);

    RctlConnTable& t_;
    RctlEngineConfig cfg_;
    RctlClock clock_;
    RemoteEventBytes lastEvent_ {};
    std::vector<RCTLConn*> order_; // the records of one pass, made room for once
};

} // namespace kernel::rctl
