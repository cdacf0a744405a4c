#pragma once
// Payloads of the transfer channel's requests and notices between kernel modules, in
// the machine's byte order. Texts are NUL-terminated and NUL-padded. Buffer addresses
// are full pointers (64 bits), so those two records are 24 bytes long.
#include <cstdint>

namespace kernel::vtc {

inline constexpr std::size_t kMsgDataBytes = 512;

// ---- client role: requests ----
struct VTCConnectRecord { // VTC_Msg_Connect
    char host[256];
    char user[128];
    char password[128];
    uint16_t port;
    uint8_t controlAck;
    uint8_t dataAck;
    uint32_t requesterHandle;
    uint8_t up;
    uint8_t mainQueue;
    uint8_t transferOption;
    uint8_t spare;
};
static_assert(sizeof(VTCConnectRecord) == 524);

struct VTCSessionRecord { // VTC_Msg_Disconnect
    uint16_t session;
    uint16_t spare;
};
static_assert(sizeof(VTCSessionRecord) == 4);

struct VTCRequestRecord { // VTC_Msg_Request, VTC_Msg_Request51
    uint32_t requestHandle;
    uint32_t cookie;
    uint16_t session;
    uint16_t length;
    uint8_t data[kMsgDataBytes];
};
static_assert(sizeof(VTCRequestRecord) == 524);

struct VTCOpenChannelRecord { // VTC_Msg_OpenChannel
    uint16_t session;
    uint16_t recorderChannel;
    uint16_t cacheOrStreamId;
    uint16_t kind; // 1 media cache, 2 memory-pool stream
    uint32_t side;
    uint32_t requesterChannelHandle;
};
static_assert(sizeof(VTCOpenChannelRecord) == 16);

struct VTCChannelHandleRecord { // start, stop, close
    uint32_t channelHandle;
};

struct VTCSetOptionRecord { // VTC_Msg_SetOption
    uint16_t session;
    uint8_t value;
    uint8_t spare;
};
static_assert(sizeof(VTCSetOptionRecord) == 4);

struct VTCBufferAnswerRecord { // VTC_Msg_BufferAnswer
    uint32_t refuse; // 0 accepts
    uint32_t spare;
    uint64_t bufferAddress; // room for the announced size
    uint32_t transferHandle;
    uint32_t cookie;
};
static_assert(sizeof(VTCBufferAnswerRecord) == 24);

// ---- client role: notices ----
struct VTCConnectResult {
    int32_t result;
    uint32_t requesterHandle;
    uint16_t session;
    uint8_t controlAck;
    uint8_t dataAck;
};
static_assert(sizeof(VTCConnectResult) == 12);

struct VTCCodeHandle { // Disconnect_Result, Error, Start/Stop/CloseChannel_Result, BufferDone
    int32_t code;
    uint32_t handle;
};
static_assert(sizeof(VTCCodeHandle) == 8);

struct VTCResponseNotice { // VTC_Msg_Response, VTC_Msg_Response51
    uint32_t requesterHandle;
    uint32_t requestHandle;
    uint32_t cookie;
    uint16_t length;
    uint16_t zero;
    uint8_t data[kMsgDataBytes];
};
static_assert(sizeof(VTCResponseNotice) == 528);

struct VTCDataNotice { // VTC_Msg_Data
    uint32_t requesterHandle;
    uint16_t length;
    uint16_t zero;
    uint8_t data[kMsgDataBytes];
};
static_assert(sizeof(VTCDataNotice) == 520);

struct VTCOpenChannelResult {
    int32_t code;
    uint32_t requesterChannelHandle;
    uint32_t channelHandle;
};
static_assert(sizeof(VTCOpenChannelResult) == 12);

struct VTCSetOptionResult {
    uint32_t requesterHandle;
    uint8_t value;
    uint8_t result;
    uint16_t zero;
};
static_assert(sizeof(VTCSetOptionResult) == 8);

struct VTCBufferAnnounceNotice {
    uint32_t requesterHandle;
    uint16_t tag;
    uint16_t zero;
    uint32_t size;
    uint32_t transferHandle;
};
static_assert(sizeof(VTCBufferAnnounceNotice) == 16);

// ---- server role: requests from the user module ----
struct VTCServerResponseRecord { // VTC_Msg_ServerResponse (0x1904 / 0x192C)
    uint16_t session; // with `sequence`: the reply key of VTC_Msg_ServerRequest
    uint16_t sequence;
    uint32_t length;
    uint8_t data[kMsgDataBytes];
};
static_assert(sizeof(VTCServerResponseRecord) == 520);

struct VTCServerDataRecord { // VTC_Msg_ServerData
    uint16_t session;
    uint16_t length;
    uint32_t cookie;
    uint8_t data[kMsgDataBytes];
};
static_assert(sizeof(VTCServerDataRecord) == 520);

struct VTCServerOpenChannelRecord { // VTC_Msg_ServerOpenChannel
    uint16_t cacheOrStreamId;
    uint16_t kind;
    uint32_t side;
    uint32_t requesterChannelHandle;
    uint32_t cookie;
};
static_assert(sizeof(VTCServerOpenChannelRecord) == 16);

struct VTCServerCloseChannelRecord { // VTC_Msg_ServerCloseChannel
    uint32_t channelId;
    uint32_t cookie;
};
static_assert(sizeof(VTCServerCloseChannelRecord) == 8);

struct VTCServerAnnounceRecord { // VTC_Msg_ServerAnnounce
    uint16_t session;
    uint16_t tag;
    uint32_t size;
    uint64_t bufferAddress; // the block; must stay valid until the result notice
    uint32_t cookie;
    uint32_t spare;
};
static_assert(sizeof(VTCServerAnnounceRecord) == 24);

// ---- server role: notices to the user module ----
struct VTCServerRequestNotice { // VTC_Msg_ServerRequest (command 41) / 0x192F (51)
    uint32_t replyKey; // session id low 16 bits, request sequence high 16 bits
    uint16_t session;
    uint16_t length;
    uint8_t data[kMsgDataBytes];
};
static_assert(sizeof(VTCServerRequestNotice) == 520);

struct VTCServerSessionUpNotice {
    uint16_t session;
    uint8_t up;
    uint8_t mainQueue;
    char address[16];
};
static_assert(sizeof(VTCServerSessionUpNotice) == 20);

struct VTCServerSessionDownNotice {
    uint16_t session;
    uint8_t zero[6];
};
static_assert(sizeof(VTCServerSessionDownNotice) == 8);

struct VTCServerOpenChannelResult {
    int32_t result;
    uint16_t channelId;
    uint16_t zero;
    uint32_t requesterChannelHandle;
    uint32_t cookie;
};
static_assert(sizeof(VTCServerOpenChannelResult) == 16);

struct VTCServerCloseChannelResult {
    int32_t code;
    uint32_t requesterChannelHandle;
    uint32_t cookie;
};
static_assert(sizeof(VTCServerCloseChannelResult) == 12);

// Result and error codes of the client notices.
namespace vtc_code {
inline constexpr int32_t kOk = 0;
inline constexpr int32_t kSessionLost = 1;
inline constexpr int32_t kNotConnected = 4;
inline constexpr int32_t kNoSuchSession = 5;
inline constexpr int32_t kRequestBusy = 6;
inline constexpr int32_t kServerNoDataRecord = 7;
inline constexpr int32_t kServerNoSession = 8;
inline constexpr int32_t kLoginSendFailed = 9;
inline constexpr int32_t kBrokenDuringLogin = 10;
inline constexpr int32_t kNoResponseSlot51 = 16;
inline constexpr int32_t kNoOpenChannel = 20;
inline constexpr int32_t kWrongChannelState = 21;
inline constexpr int32_t kChannelNoSession = 22;
inline constexpr int32_t kChannelNotConnected = 23;
inline constexpr int32_t kMemChannelFailed = 25;
inline constexpr int32_t kChannelRefused = 26;
inline constexpr int32_t kChannelClosing = 27;
inline constexpr int32_t kSuperseded = 28;
inline constexpr int32_t kAnnounceNoSession = 30;
inline constexpr int32_t kConnectFailed = 31;
inline constexpr int32_t kBadLoginReply = 34;
inline constexpr int32_t kBadAddress = 35;
inline constexpr int32_t kNoRecord = 100;
inline constexpr uint8_t kOptionNoSession = 253;
inline constexpr uint8_t kOptionPending = 254;
inline constexpr uint8_t kOptionNotConnected = 255;
} // namespace vtc_code

} // namespace kernel::vtc
