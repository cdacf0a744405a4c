#pragma once
// The transmit service of the kernel's CGI engine: an HTTP GET to a recorder whose whole
// reply (header and body) is received into the requester's buffer. A module sends
// CGI_MSG_TRANSMIT_REQUEST (payload: the address of a CgiTransmitRequest) to the engine's
// module; the engine answers the sending module with CGI_MSG_REPLY_1805 (started, or -12 /
// -13 when it could not start) and CGI_MSG_REPLY_1806 (0 complete, -5 transfer error or
// time-out, -11 the buffer filled up). The reply never grows the buffer, so its size
// bounds what a recorder can make the kernel hold. The request and the buffer belong to
// the engine from the send until the 1806 reply.
#include <cstdint>
#include <span>
#include <string_view>

namespace kernel::stream::pictures {

struct CgiTransmitRequest {
    char address[256] = {};
    uint16_t httpPort = 0;
    char user[128] = {};
    char password[32] = {};
    char path[514] = {};
    uint8_t* buffer = nullptr;
    uint32_t bufferSize = 0; // replaced by the received byte count before a 0 or -5 reply
    uint32_t reserved = 0;
    uint32_t timeoutSeconds = 0; // 0: the engine's default of 20 s
    uint64_t requester = 0; // returned with every reply
};

// The engine's replies 0x1805 and 0x1806 (pointer-sized references, so 52 bytes).
struct CgiReply {
    static constexpr std::size_t kBytes = 52;
    int32_t result = 0;
    char text[32] = {};
    uint64_t requester = 0; // the request's requester value
    uint64_t request = 0; // the address of the request

    void encode(std::span<uint8_t, kBytes> out) const;
    static bool decode(std::span<const uint8_t> payload, CgiReply& out);
};

inline constexpr int kCgiOk = 0;
inline constexpr int kCgiTransferError = -5;
inline constexpr int kCgiBufferFull = -11;
inline constexpr int kCgiStartFailed = -12;
inline constexpr int kCgiNoSlot = -13;

// Reference-counted start of the engine with at most `slots` transfers at a time
// (0: 8). 0, or -1 when the message framework is not running.
int CGI_Init(int slots);
int CGI_DeInit();
// The engine's module id, 0 when it is not started.
uint16_t CGI_GetModuleID();
// Default time-out for requests whose field is 0 (tests shorten it).
void CGI_SetDefaultTimeout(uint32_t seconds);

// Clears and fills the request and sends it to the engine. 0 sent; else the send's
// result (and "ERROR send message\n" on standard output). Texts longer than their
// fields, and an address that is not a plain host name or address, are refused (-1).
int CGI_SendTransmitRequest(CgiTransmitRequest& request, uint16_t sourceModule, std::string_view address,
    uint16_t httpPort, std::string_view user, std::string_view password, std::string_view path,
    uint8_t* buffer, uint32_t bufferSize, uint64_t requester);

// Waits until the engine no longer holds the request (its final reply was sent, or the
// engine stopped), at most `timeoutMs`. Owners call it before they free a request or its
// buffer. True when the request is free.
bool CGI_WaitRequestFree(const CgiTransmitRequest* request, uint32_t timeoutMs = 30000);

} // namespace kernel::stream::pictures
