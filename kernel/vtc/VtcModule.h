#pragma once
// VTC, the video transfer channel: the kernel's TCP transport to recorders, one module
// of the message framework (class 10) driven only by messages. Requests and notices
// are listed with their payload records in VtcMessages.h and their codes in
// kernel/mct/MessageCodes.h.
//
// Threads: "VTCMessage" runs every request handler; one "VTCPollEvent" per context runs
// every socket completion and timer. A session's lock guards it against both.
#include "kernel/base/Status.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kernel::vtc {

struct VTCClientConfig {
    uint16_t ju16UpConnNum = 0; // sessions that send media (audio post)
    uint16_t ju16DownConnNum = 0; // sessions that receive media
};

// Used only when userModule, port (or VTCSettings::anyServerPort) and the sum of the
// connection counts are all nonzero.
struct VTCServerConfig {
    uint16_t downConnections = 0;
    uint16_t upConnections = 0;
    uint16_t port = 0;
    uint16_t userModule = 0; // receives every server notice
    uint16_t connectionsPerPeer = 0; // capped at 512
};

// Time limits. The defaults are the protocol's; tests shorten them.
struct VTCSettings {
    std::chrono::milliseconds connectTimeout { 15'000 }; // connect and both logins
    std::chrono::milliseconds resolveTimeout { 15'000 }; // a host-name query
    uint16_t serverKeepAliveSeconds = 20; // announced in the server's login reply
    std::chrono::milliseconds serverSilenceLimit { 20'000 }; // server ends a silent session
    std::chrono::milliseconds serverLoginTimeout { 10'000 }; // accepted socket without login
    bool anyServerPort = false; // port 0 lets the OS choose (VTC_ServerPort tells it)
    // Dotted address the server role binds; empty binds every interface. A test peer
    // names the loopback address so nothing outside the machine reaches it.
    std::string serverListenAddress;
    // The server role's account check; without one every well-formed login is taken
    // (the server role is a test peer). False refuses the login with 32.
    std::function<bool(std::string_view user, std::string_view password)> checkLogin;
};

// Taken by the next VTC_Initial that creates the module.
void VTC_Configure(const VTCSettings& settings);

// 0, or -1 when the server role fails to listen (nothing stays started then). Only the
// call that creates the module writes *outModuleId.
int VTC_Initial(const VTCClientConfig* client, const VTCServerConfig* server, uint16_t* outModuleId);
int VTC_GetModuleID(uint16_t* outModuleId);
// 0, or -1 when the module is not running.
int VTC_Deinit();

// The server role's listening port, 0 when it does not listen.
uint16_t VTC_ServerPort();

// Server role, sending side of a data channel: queues one whole data-connection message
// (12-byte frame header naming the channel, info body, frame bytes) on a started channel
// of a session that receives media. The bytes are copied. kStatusBusy while the previous
// message is being sent or (with acknowledgements) waits for its acknowledgement;
// kStatusInvalidOp when the channel is not started; kStatusNotFound for an unknown
// channel id; kStatusInvalid for a message that does not name the channel.
kernel::base::Status VTC_ServerSendMedia(uint16_t channelId, std::span<const uint8_t> message);

} // namespace kernel::vtc
