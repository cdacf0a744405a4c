#pragma once
// Messages of a single I-frame retrieval between a requester module and the client (machine
// byte order, like every payload between kernel modules). The requester sends
// MCTL_GetSingleIFrame_Request_Msg to RCTL_GetModuleID(); the client answers with
// MCTL_GetSingleIFrame_Response_Msg (result 0: a frame of `size` bytes is announced, -1:
// failed); the requester then sends MCTL_GetSingleIFrame_Buffer_Request_Msg with a buffer of
// at least `size` bytes that it keeps until MCTL_GetSingleIFrame_Buffer_Response_Msg comes.
// Only the module that asked may hand over the buffer.
#include <cstdint>

namespace kernel::rctl {

struct RCTL_SIFRequest { // 0x900E, 24 bytes
    uint16_t HostID = 0; // rctlID of the link to use
    uint16_t camera = 0; // counted from 1
    uint32_t zero = 0;
    uint32_t timeA = 0; // sent unchanged as the command's first word
    uint32_t timeB = 0; // sent unchanged as the command's second word
    uint32_t userData = 0;
    uint32_t zero2 = 0;
};
static_assert(sizeof(RCTL_SIFRequest) == 24);

struct RCTL_SIFResponse { // 0x900F, 24 bytes
    int32_t result = 0; // 0 announced, -1 failed
    uint32_t userData = 0;
    uint32_t size = 0; // bytes of the frame (0 on failure)
    uint32_t tag = 0; // the announce's 16-bit tag
    uint32_t transferHandle = 0;
    uint32_t linkRef = 0; // 0 when refused before it was sent
};
static_assert(sizeof(RCTL_SIFResponse) == 24);

// 0x9010, 24 bytes. The buffer address is a full pointer, so it takes bytes 8 to 15.
struct RCTL_SIFBufferRequest {
    uint32_t refuse = 0; // 0 accepts the frame
    uint32_t spare = 0;
    uint64_t bufferAddress = 0;
    uint32_t transferHandle = 0; // from the response
    uint32_t linkRef = 0; // from the response
};
static_assert(sizeof(RCTL_SIFBufferRequest) == 24);

struct RCTL_SIFBufferResponse { // 0x9011, 8 bytes
    int32_t result = 0; // 0 the buffer is filled, -1 failed
    uint32_t userData = 0;
};
static_assert(sizeof(RCTL_SIFBufferResponse) == 8);

} // namespace kernel::rctl
