#pragma once
// The CGI engine's message records. Requests passed by address (CgiDeviceRequest,
// CgiTransmitRequest) stay the requester's until the final answer; the others travel by
// value in a fixed little-endian layout whose keys and addresses are 64-bit.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kernel::cgi {

// Results of the engine's answers.
inline constexpr int kCgiOk = 0;
inline constexpr int kCgiComposeFailed = -1;
inline constexpr int kCgiUnknownBrand = -2;
inline constexpr int kCgiUnknownGroup = -3;
inline constexpr int kCgiNothingToSend = -4;
inline constexpr int kCgiTimeout = -5;
inline constexpr int kCgiTransferError = -5; // a fetch that ended with an error
inline constexpr int kCgiAccountRefused = -6;
inline constexpr int kCgiNotSupported = -7;
inline constexpr int kCgiHttpError = -8;
inline constexpr int kCgiBufferFull = -11;
inline constexpr int kCgiStartFailed = -12;
inline constexpr int kCgiNoSlot = -13; // stopping, or no record free

inline constexpr int kValueSlots = 38;
inline constexpr int kValueBytes = 256;
inline constexpr int kParamEntries = 60;

// One device command or brand probe (group 4).
struct CgiDeviceRequest {
    uint64_t key = 0; // echoed in every answer
    int32_t brandIndex = 0; // probes only
    char host[256] = {};
    uint16_t port = 0;
    char user[128] = {};
    char password[32] = {};
    int32_t brandId = 0;
    int32_t setFlag = 0; // 0 get, 1 set
    int32_t group = 0;
    int32_t channel = 0;
    char values[kValueSlots][kValueBytes] = {};
    uint8_t* buffer = nullptr; // replies of the "<r>" kind go here
    uint32_t bufferSize = 0; // in: room; out: bytes written
    uint32_t reserved = 0;
    uint32_t timeoutSeconds = 0; // per HTTP request; 0: 20
};

// One URL fetch: the whole reply (status line, head and body) into the buffer.
struct CgiTransmitRequest {
    char address[256] = {};
    uint16_t httpPort = 0;
    char user[128] = {};
    char password[32] = {};
    char path[514] = {};
    uint8_t* buffer = nullptr;
    uint32_t bufferSize = 0; // replaced by the received byte count before a 0 or -5 answer
    uint32_t reserved = 0;
    uint32_t timeoutSeconds = 0; // 0: the engine's default of 20 s
    uint64_t requester = 0; // the key, returned with every answer
};
using CGI_TRANSMIT_REQUEST = CgiTransmitRequest;

// Every answer but the query result.
struct CgiReply {
    static constexpr std::size_t kBytes = 52;
    int32_t result = 0;
    char text[32] = {};
    uint64_t requester = 0; // the request's key
    uint64_t request = 0; // the request record's address; 0 for init runs and queries

    void encode(std::span<uint8_t, kBytes> out) const;
    static bool decode(std::span<const uint8_t> payload, CgiReply& out);
};

struct CgiQueryRequest {
    static constexpr std::size_t kBytes = 434;
    char host[256] = {};
    uint16_t port = 0;
    char user[128] = {};
    char password[32] = {};
    int32_t brandId = 0;
    int32_t group = 0;
    uint64_t key = 0;

    void encode(std::span<uint8_t, kBytes> out) const;
    static bool decode(std::span<const uint8_t> payload, CgiQueryRequest& out);
};

struct CgiInitRequest {
    static constexpr std::size_t kBytes = 438;
    char host[256] = {};
    uint16_t port = 0;
    char user[128] = {};
    char password[32] = {};
    int32_t brandId = 0;
    uint32_t timeoutSeconds = 0; // 0: 20
    int32_t channel = 0;
    uint64_t key = 0;

    void encode(std::span<uint8_t, kBytes> out) const;
    static bool decode(std::span<const uint8_t> payload, CgiInitRequest& out);
};

struct CgiQueryResult {
    static constexpr std::size_t kBytes = 4616;
    static constexpr std::size_t kTextBytes = 4448;
    int32_t result = 0;
    uint32_t itemCount = 0;
    std::array<uint8_t, kValueSlots> states {};
    std::array<std::array<uint8_t, 3>, kValueSlots> ranges {}; // start, end, step
    std::array<char, kTextBytes> text {};
    uint64_t key = 0;

    void encode(std::span<uint8_t, kBytes> out) const;
    static bool decode(std::span<const uint8_t> payload, CgiQueryResult& out);
};

// Fills the device and account of a request; false (request untouched) when a text does
// not fit its field: a password over 31 characters is refused, never cut.
bool setDeviceTarget(CgiDeviceRequest& request, std::string_view host, uint16_t port, std::string_view user,
    std::string_view password);

// Copies text into a zero-terminated field; false (field untouched) when it does not fit
// or holds a zero byte. Over-long input is refused, never cut.
bool putField(std::span<char> field, std::string_view text);
// The text of a zero-terminated field (all of it when no terminator).
std::string_view fieldText(std::span<const char> field);

} // namespace kernel::cgi
