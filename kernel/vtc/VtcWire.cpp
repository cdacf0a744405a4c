/*
 * Encodes and decodes the control connection's messages: base64 for the login credentials,
 * builders that lay out a 4-byte header followed by a big-endian 16-bit field or a body in a
 * fixed-size WireMessage, and the login request and reply in both directions. Each builder starts
 * from a smaller one and overwrites size last. The parsers take a span and return nullopt when the
 * lengths it declares do not fit.
 */
#include "kernel/vtc/VtcWire.h"

#include <algorithm>
#include <cstring>

namespace kernel::vtc {

namespace {
// The standard base64 alphabet; the index is a 6-bit value.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kAlphabet. It returns -1 for any character outside the alphabet, including '='.
int decodeChar(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

// Packs three bytes at a time into a 24-bit value and emits four 6-bit indices. A tail of one or
// two bytes becomes two or three characters plus padding: "ab" gives three characters and one '=',
// "a" gives two characters and "==". Empty input gives an empty string.
std::string base64Encode(std::string_view in)
{
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // The condition i + 2 < size needs a full triple to remain, so the loop ends with 0, 1 or 2
    // bytes left over.
    for (; i + 2 < in.size(); i += 3) {
        const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i < in.size()) {
        uint32_t v = uint8_t(in[i]) << 16;
        if (i + 1 < in.size())
            v |= uint8_t(in[i + 1]) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        // With only one leftover byte, the third character is '=' as well.
        out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Accepts only lengths that are a multiple of four. '=' is taken only in the third or fourth place
// of the last quartet, and any character after a '=' fails. Each quartet yields 3 bytes, less one
// per '='. Empty input gives an empty string.
std::optional<std::string> base64Decode(std::string_view in)
{
    if (in.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(in.size() / 4 * 3);
    for (std::size_t i = 0; i < in.size(); i += 4) {
        const bool last = i + 4 == in.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = in[i + k];
            // A '=' anywhere else falls through to decodeChar and fails there.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad > 0)
                return std::nullopt; // data after padding
            v[k] = decodeChar(c);
            if (v[k] < 0)
                return std::nullopt;
        }
        // Four 6-bit values form 24 bits, taken high byte first; padded places count as zero.
        const uint32_t w = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out += char(w >> 16);
        if (pad < 2)
            out += char((w >> 8) & 0xFF);
        if (pad < 1)
            out += char(w & 0xFF);
    }
    return out;
}

// Holds type, code and the big-endian value; the size is 4.
WireMessage makeHeaderOnly(uint8_t type, uint8_t code, uint16_t value)
{
    WireMessage m;
    m.bytes[0] = type;
    m.bytes[1] = code;
    putBe16(&m.bytes[2], value);
    m.size = kHeaderBytes;
    return m;
}

// Adds one big-endian 16-bit field at bytes 4 and 5; the size is 6.
WireMessage makeWithField(uint8_t type, uint8_t code, uint16_t value, uint16_t field)
{
    WireMessage m = makeHeaderOnly(type, code, value);
    putBe16(&m.bytes[4], field);
    m.size = 6;
    return m;
}

// The field carries the body length. Data longer than kMaxBody is cut, so 600 bytes become a field
// of 512 followed by 512 bytes, size 518, which fits the array's header, length and kMaxBody.
WireMessage makeWithBody(uint8_t type, uint8_t code, uint16_t value, std::span<const uint8_t> data)
{
    const std::size_t n = std::min(data.size(), kMaxBody);
    WireMessage m = makeWithField(type, code, value, uint16_t(n));
    if (n > 0)
        std::memcpy(&m.bytes[6], data.data(), n);
    m.size = 6 + n;
    return m;
}

WireMessage makeSetParam(uint16_t seq, uint8_t option)
{
    // The field value 3 is the length of what follows: the 2-byte parameter id and the 1-byte
    // option, for size 9.
    WireMessage m = makeWithField(kTypeRequest, kCmdSetParam, seq, 3);
    putBe16(&m.bytes[6], kParamTransferOption);
    m.bytes[8] = option;
    m.size = 9;
    return m;
}

WireMessage makeBufferAnnounce(uint16_t transferId, uint16_t tag, uint32_t size)
{
    // The transfer id goes in the header value and the tag in the field, then a 32-bit size, for
    // 10 bytes.
    WireMessage m = makeWithField(kTypeBufferAnnounce, 0, transferId, tag);
    putBe32(&m.bytes[6], size);
    m.size = 10;
    return m;
}

// Refuses a kind above 1, a data login (kind 1) with session 0, a "user:password" text over
// kMaxCredentialsText, or a user over kMaxUserChars. Otherwise it writes the header and then the
// record, with base64 credentials and an 8-byte extension.
std::optional<std::vector<uint8_t>> buildLoginMessage(uint16_t seq, const LoginRequest& login)
{
    if (login.kind > 1 || (login.kind == 1 && login.sessionId == 0))
        return std::nullopt;
    const std::string plain = login.user + ":" + login.password;
    if (plain.size() > kMaxCredentialsText || login.user.size() > kMaxUserChars)
        return std::nullopt;
    const std::string cred = base64Encode(plain);
    const std::size_t u = login.user.size();
    const std::size_t b = cred.size();
    // The record is 22 + u + b bytes, and its length field counts the 20 + u + b after itself. For
    // user "abc" and password "xyz", "abc:xyz" is 7 bytes and encodes to 12 characters, so the
    // record is 37 bytes with length 35, and the message is 41 bytes.
    std::vector<uint8_t> out(kHeaderBytes + 22 + u + b, 0);
    out[0] = kTypeRequest;
    out[1] = kCmdLogin;
    putBe16(&out[2], seq);
    uint8_t* r = &out[kHeaderBytes];
    putBe16(r + 0, uint16_t(20 + u + b));
    r[2] = login.kind;
    // A control login always sends session 0.
    putBe16(r + 3, login.kind == 0 ? 0 : login.sessionId);
    r[5] = login.ack;
    putBe16(r + 6, login.up ? 1 : 0);
    putBe16(r + 8, uint16_t(u));
    std::memcpy(r + 10, login.user.data(), u);
    putBe16(r + 10 + u, uint16_t(b));
    std::memcpy(r + 12 + u, cred.data(), b);
    // The extension length of 8 covers the marker, main queue, transfer option and five trailing
    // bytes left zero by the vector.
    putBe16(r + 12 + u + b, 8);
    r[14 + u + b] = kExtensionMarker;
    r[15 + u + b] = login.mainQueue;
    r[16 + u + b] = login.transferOption;
    return out;
}

// rec starts after the length field, so its offsets are 2 lower than in buildLoginMessage. A
// broken structure gives nullopt. A credential failure only leaves credentialsOk false, so the
// caller still gets the user and session fields.
std::optional<LoginParse> parseLoginRecord(std::span<const uint8_t> rec)
{
    // kind(1) session(2) ack(1) up(2) u(2) user b(2) credentials [extension]
    if (rec.size() < 8)
        return std::nullopt;
    LoginParse out;
    ParsedLogin& l = out.login;
    l.kind = rec[0];
    l.sessionId = getBe16(&rec[1]);
    l.ack = rec[3];
    l.up = getBe16(&rec[4]) != 0;
    const std::size_t u = getBe16(&rec[6]);
    // Fails on u > 127, or when there is no room for the user and the 2-byte credentials length
    // after it.
    if (u > kMaxUserChars || 8 + u + 2 > rec.size())
        return std::nullopt;
    l.user.assign(reinterpret_cast<const char*>(&rec[8]), u);
    const std::size_t b = getBe16(&rec[8 + u]);
    if (10 + u + b > rec.size())
        return std::nullopt;
    const std::string_view cred(reinterpret_cast<const char*>(&rec[10 + u]), b);
    std::size_t pos = 10 + u + b;
    // The extension is optional. If it is absent, shorter than 3 bytes, runs past the end or lacks
    // the marker, it is ignored and extended stays false.
    if (pos + 2 <= rec.size()) {
        const std::size_t extLen = getBe16(&rec[pos]);
        if (extLen >= 3 && pos + 2 + extLen <= rec.size() && rec[pos + 2] == kExtensionMarker) {
            l.extended = true;
            l.mainQueue = rec[pos + 3];
            l.transferOption = rec[pos + 4];
        }
    }
    // Credentials: base64 of "user:password"; a decoded text longer than 68 is refused.
    if (b <= 128) {
        if (auto plain = base64Decode(cred); plain && plain->size() <= kMaxCredentialsText + 1) {
            // The decoded text must begin with exactly the record's user name followed by ':'.
            // Everything after those u + 1 characters is the password, which may be empty or
            // contain ':'.
            if (plain->size() > u && plain->compare(0, u, l.user) == 0 && (*plain)[u] == ':') {
                l.password = plain->substr(u + 1);
                out.credentialsOk = l.password.size() <= kMaxPasswordChars;
            }
        }
    }
    return out;
}

// The plain form puts kind, session, ack and keep-alive right after the header, for size 10. The
// extended form puts the marker and a length byte of 14 first, then the same fields; the bytes
// past them stay zero from the array, for size 20.
WireMessage makeLoginReply(uint8_t result, uint16_t seq, const LoginReply& reply)
{
    WireMessage m = makeHeaderOnly(kTypeResponse, result, seq);
    uint8_t* p = &m.bytes[kHeaderBytes];
    if (reply.extended) {
        p[0] = kExtensionMarker;
        p[1] = 14;
        p[2] = reply.kind;
        putBe16(p + 3, reply.sessionId);
        p[5] = reply.ack;
        putBe16(p + 6, reply.keepAliveSeconds);
        m.size = kHeaderBytes + 16;
    } else {
        p[0] = reply.kind;
        putBe16(p + 1, reply.sessionId);
        p[3] = reply.ack;
        putBe16(p + 4, reply.keepAliveSeconds);
        m.size = kHeaderBytes + 6;
    }
    return m;
}

std::optional<LoginReply> parseLoginReplyBody(std::span<const uint8_t> body)
{
    LoginReply r;
    std::span<const uint8_t> f;
    // A first byte equal to the marker selects the extended form. Byte 1 must then equal the
    // remaining length exactly and be at least 6, so the six field bytes fit. Otherwise the body
    // must be exactly 6 bytes.
    if (body.size() >= 2 && body[0] == kExtensionMarker) {
        if (body.size() != std::size_t(2 + body[1]) || body[1] < 6)
            return std::nullopt;
        r.extended = true;
        f = body.subspan(2);
    } else {
        if (body.size() != 6)
            return std::nullopt;
        f = body;
    }
    r.kind = f[0];
    r.sessionId = getBe16(&f[1]);
    r.ack = f[3];
    // Keep-alive is read only for kind 0; any other kind reports 0.
    r.keepAliveSeconds = r.kind == 0 ? getBe16(&f[4]) : 0;
    return r;
}

} // namespace kernel::vtc
