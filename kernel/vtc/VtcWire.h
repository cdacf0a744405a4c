#pragma once
// The bytes of the transfer channel's control connection: a 4-byte header (type, code,
// value) and what follows it by type. Every integer is big-endian on the wire.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kernel::vtc {

// Message types.
inline constexpr uint8_t kTypeRequest = 0;
inline constexpr uint8_t kTypeResponse = 1;
inline constexpr uint8_t kTypeRequestAck = 2;
inline constexpr uint8_t kTypeResponseAck = 3;
inline constexpr uint8_t kTypeData = 4;
inline constexpr uint8_t kTypeDataAck = 5;
inline constexpr uint8_t kTypeChannelReply = 6;
inline constexpr uint8_t kTypeChannelControl = 7;
inline constexpr uint8_t kTypeChannelClose = 8;
inline constexpr uint8_t kTypeBufferAnnounce = 9;
inline constexpr uint8_t kTypeBufferAnswer = 10;
inline constexpr uint8_t kTypeBufferData = 11;

// Commands of a request.
inline constexpr uint8_t kCmdLogin = 11;
inline constexpr uint8_t kCmdKeepAlive = 21;
inline constexpr uint8_t kCmdLogout = 31;
inline constexpr uint8_t kCmdRequest = 41;
inline constexpr uint8_t kCmdRequest51 = 51;
inline constexpr uint8_t kCmdSetParam = 61;
inline constexpr uint16_t kParamTransferOption = 101;

// Channel control codes.
inline constexpr uint8_t kCtlOpen = 0;
inline constexpr uint8_t kCtlStart = 1;
inline constexpr uint8_t kCtlStop = 2;
inline constexpr uint8_t kCtlClose = 3;

// Login refusals.
inline constexpr uint8_t kLoginBadCredentials = 32;
inline constexpr uint8_t kLoginNoSession = 33;
inline constexpr uint8_t kLoginNotRequest = 36;
inline constexpr uint8_t kLoginNotLogin = 37;

inline constexpr std::size_t kHeaderBytes = 4;
inline constexpr std::size_t kMaxBody = 512; // responses, data messages, requests
inline constexpr std::size_t kMaxLoginRecord = 1024; // what a server takes of a login
inline constexpr std::size_t kMaxCredentialsText = 67; // "user:password" before encoding
inline constexpr std::size_t kMaxUserChars = 127;
inline constexpr std::size_t kMaxPasswordChars = 127;
inline constexpr uint8_t kExtensionMarker = 0xFF;

struct Header {
    uint8_t type = 0;
    uint8_t code = 0;
    uint16_t value = 0;
};

inline void putBe16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void putBe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline uint16_t getBe16(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}
inline uint32_t getBe32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

std::string base64Encode(std::string_view in);
// nullopt for text that is not standard base64 with "=" padding.
std::optional<std::string> base64Decode(std::string_view in);

// A message of fixed small size built in place.
struct WireMessage {
    std::array<uint8_t, kHeaderBytes + 2 + kMaxBody + 16> bytes {};
    std::size_t size = 0;
    std::span<const uint8_t> view() const { return { bytes.data(), size }; }
};

WireMessage makeHeaderOnly(uint8_t type, uint8_t code, uint16_t value);
WireMessage makeWithField(uint8_t type, uint8_t code, uint16_t value, uint16_t field);
// Request 41/51 or response or data message: header + length + data (cut to 512).
WireMessage makeWithBody(uint8_t type, uint8_t code, uint16_t value, std::span<const uint8_t> data);
WireMessage makeSetParam(uint16_t seq, uint8_t option);
WireMessage makeBufferAnnounce(uint16_t transferId, uint16_t tag, uint32_t size);

struct LoginRequest {
    uint8_t kind = 0; // 0 control, 1 data
    uint16_t sessionId = 0;
    uint8_t ack = 0;
    bool up = false;
    std::string user;
    std::string password;
    uint8_t mainQueue = 0;
    uint8_t transferOption = 0;
};
// The whole login message (header with command 11 and `seq`, then the record); nullopt
// for a data login without a session id, or credentials longer than 67 characters.
std::optional<std::vector<uint8_t>> buildLoginMessage(uint16_t seq, const LoginRequest& login);

struct ParsedLogin {
    uint8_t kind = 0;
    uint16_t sessionId = 0;
    uint8_t ack = 0;
    bool up = false;
    std::string user;
    std::string password;
    bool extended = false;
    uint8_t mainQueue = 0;
    uint8_t transferOption = 0;
};
// The login record as it follows the length field. nullopt when it does not hold
// together (lengths past the end, names too long); `credentialsOk` false when the
// credentials text is unreadable or does not match the user name.
struct LoginParse {
    ParsedLogin login;
    bool credentialsOk = false;
};
std::optional<LoginParse> parseLoginRecord(std::span<const uint8_t> record);

struct LoginReply {
    uint8_t kind = 0;
    uint16_t sessionId = 0;
    uint8_t ack = 0;
    uint16_t keepAliveSeconds = 0;
    bool extended = false;
};
// Response header (result, seq) + reply body in the plain or extended form.
WireMessage makeLoginReply(uint8_t result, uint16_t seq, const LoginReply& reply);
// The body as read (2 bytes, then 4 or as many as byte 1 says).
std::optional<LoginReply> parseLoginReplyBody(std::span<const uint8_t> body);

} // namespace kernel::vtc
