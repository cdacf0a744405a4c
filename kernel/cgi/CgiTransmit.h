#pragma once
// The kernel's CGI engine module, one per process: URL fetches (below) and, through
// CgiCore, device commands, brand probes, init runs and capability queries.
// The transmit service: an HTTP GET to a recorder whose whole
// reply (header and body) is received into the requester's buffer. A module sends
// CGI_MSG_TRANSMIT_REQUEST (payload: the address of a CgiTransmitRequest) to the engine's
// module; the engine answers the sending module with CGI_MSG_TRANSMIT_ACCEPT (started, or -12 /
// -13 when it could not start) and CGI_MSG_TRANSMIT_DONE (0 complete, -5 transfer error or
// time-out, -11 the buffer filled up). The reply never grows the buffer, so its size
// bounds what a recorder can make the kernel hold. The request and the buffer belong to
// the engine from the send until the 1806 reply.
#include "kernel/cgi/CgiEngine.h"
#include "kernel/cgi/CgiRecords.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace kernel::cgi {

// Reference-counted start of the engine (and of the message framework under it) with
// capacity n (0: 8): n transfers, n device commands, init runs and queries at a time.
// Only the first call's capacity and brand list count (ids empty: every brand). 0, or -1
// when the brand templates could not be loaded.
int CGI_Init(int slots, int ignored = 0, std::span<const int> brandIds = {});
// Settings of the next start (tests): debug output and the trial account.
void CGI_Configure(CgiEngineSettings settings);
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

} // namespace kernel::cgi
