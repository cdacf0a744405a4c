/*
 * Implements the fixed-layout encode and decode of the by-value message records, and the bounded
 * text helpers that fill their character fields. Writer and Reader walk a record from front to
 * back, so each encode and its decode must list the same fields in the same order with the same
 * widths. Decode first insists on the exact kBytes size, then copies field by field. Text fields
 * are copied whole, padding included, and are forced to end in a zero on the way in, so fieldText
 * on a decoded record stays inside its array.
 */
#include "kernel/cgi/CgiRecords.h"

#include <algorithm>
#include <cstring>

namespace kernel::cgi {
namespace {

// Sequential little-endian writer and reader over a fixed record.
class Writer {
public:
    explicit Writer(std::span<uint8_t> out)
        : out_(out)
    {
        // Zero-fills the whole record before any field is written, so the output never depends on
        // what the span held before.
        std::fill(out.begin(), out.end(), uint8_t { 0 });
    }
    void u16(uint16_t v) { bytes(&v, 2); }
    void u32(uint32_t v) { bytes(&v, 4); }
    void u64(uint64_t v) { bytes(&v, 8); }
    // Fields are laid back to back with no alignment padding: a two-byte port at offset 256 is
    // followed directly by a field at 258.
    void bytes(const void* p, std::size_t n)
    {
        // Records are little-endian, like every machine this runs on.
        std::memcpy(out_.data() + at_, p, n);
        at_ += n;
    }

private:
    std::span<uint8_t> out_;
    std::size_t at_ = 0;
};

class Reader {
public:
    explicit Reader(std::span<const uint8_t> in)
        : in_(in)
    {
    }
    uint16_t u16()
    {
        uint16_t v = 0;
        bytes(&v, 2);
        return v;
    }
    uint32_t u32()
    {
        uint32_t v = 0;
        bytes(&v, 4);
        return v;
    }
    uint64_t u64()
    {
        uint64_t v = 0;
        bytes(&v, 8);
        return v;
    }
    void bytes(void* p, std::size_t n)
    {
        std::memcpy(p, in_.data() + at_, n);
        at_ += n;
    }
    // A text field always ends with a zero inside the engine.
    template <std::size_t N> void text(char (&field)[N])
    {
        // The full fixed-width field is taken from the payload and its last byte is then
        // overwritten, so an unterminated sender text is cut to N-1 characters rather than read
        // past.
        bytes(field, N);
        field[N - 1] = '\0';
    }

private:
    std::span<const uint8_t> in_;
    std::size_t at_ = 0;
};

} // namespace

bool putField(std::span<char> field, std::string_view text)
{
    // The terminator needs room, so a 31-character text fits a 32-byte field and a 32-character
    // one does not. A zero byte is refused because fieldText would return less than was given.
    if (field.empty() || text.size() >= field.size() || text.find('\0') != std::string_view::npos)
        return false;
    // Only the text and one terminator are written; bytes after the terminator keep their earlier
    // contents.
    std::memcpy(field.data(), text.data(), text.size());
    field[text.size()] = '\0';
    return true;
}

bool setDeviceTarget(CgiDeviceRequest& request, std::string_view host, uint16_t port, std::string_view user,
    std::string_view password)
{
    // All three sizes are checked before any field is written, so a text that is too long leaves
    // every field of the request as it was.
    if (host.size() >= sizeof request.host || user.size() >= sizeof request.user
        || password.size() >= sizeof request.password)
        return false;
    putField(request.host, host);
    putField(request.user, user);
    putField(request.password, password);
    request.port = port;
    return true;
}

std::string_view fieldText(std::span<const char> field)
{
    // Stops at the first zero; with none, end is field.end() and the whole array counts as text.
    const auto end = std::find(field.begin(), field.end(), '\0');
    return { field.data(), static_cast<std::size_t>(end - field.begin()) };
}

void CgiReply::encode(std::span<uint8_t, kBytes> out) const
{
    // Layout: result at 0, text at 4 (32 bytes), requester at 36, request at 44, which makes 52
    // bytes.
    Writer w(out);
    w.u32(static_cast<uint32_t>(result));
    w.bytes(text, sizeof text);
    w.u64(requester);
    w.u64(request);
}

bool CgiReply::decode(std::span<const uint8_t> payload, CgiReply& out)
{
    // A payload of any other size is refused and out is left untouched.
    if (payload.size() != kBytes)
        return false;
    Reader r(payload);
    out.result = static_cast<int32_t>(r.u32());
    r.text(out.text);
    out.requester = r.u64();
    out.request = r.u64();
    return true;
}

void CgiQueryRequest::encode(std::span<uint8_t, kBytes> out) const
{
    // Offsets: host 0, port 256, user 258, password 386, brandId 418, group 422, key 426, for 434
    // bytes in all.
    Writer w(out);
    w.bytes(host, sizeof host);
    w.u16(port);
    w.bytes(user, sizeof user);
    w.bytes(password, sizeof password);
    w.u32(static_cast<uint32_t>(brandId));
    w.u32(static_cast<uint32_t>(group));
    w.u64(key);
}

bool CgiQueryRequest::decode(std::span<const uint8_t> payload, CgiQueryRequest& out)
{
    if (payload.size() != kBytes)
        return false;
    Reader r(payload);
    r.text(out.host);
    out.port = r.u16();
    r.text(out.user);
    r.text(out.password);
    out.brandId = static_cast<int32_t>(r.u32());
    out.group = static_cast<int32_t>(r.u32());
    out.key = r.u64();
    return true;
}

void CgiInitRequest::encode(std::span<uint8_t, kBytes> out) const
{
    // Offsets: host 0, port 256, user 258, password 386, brandId 418, timeoutSeconds 422, channel
    // 426, key 430, for 438 bytes.
    Writer w(out);
    w.bytes(host, sizeof host);
    w.u16(port);
    w.bytes(user, sizeof user);
    w.bytes(password, sizeof password);
    w.u32(static_cast<uint32_t>(brandId));
    w.u32(timeoutSeconds);
    w.u32(static_cast<uint32_t>(channel));
    w.u64(key);
}

bool CgiInitRequest::decode(std::span<const uint8_t> payload, CgiInitRequest& out)
{
    if (payload.size() != kBytes)
        return false;
    Reader r(payload);
    r.text(out.host);
    out.port = r.u16();
    r.text(out.user);
    r.text(out.password);
    out.brandId = static_cast<int32_t>(r.u32());
    out.timeoutSeconds = r.u32();
    out.channel = static_cast<int32_t>(r.u32());
    out.key = r.u64();
    return true;
}

void CgiQueryResult::encode(std::span<uint8_t, kBytes> out) const
{
    // Offsets: states (38 bytes) at 8, ranges (38 × 3 = 114 bytes) at 46, text (4448) at 160, key
    // at 4608, for 4616 bytes.
    Writer w(out);
    w.u32(static_cast<uint32_t>(result));
    w.u32(itemCount);
    w.bytes(states.data(), states.size());
    w.bytes(ranges.data(), sizeof ranges);
    w.bytes(text.data(), text.size());
    w.u64(key);
}

bool CgiQueryResult::decode(std::span<const uint8_t> payload, CgiQueryResult& out)
{
    if (payload.size() != kBytes)
        return false;
    Reader r(payload);
    out.result = static_cast<int32_t>(r.u32());
    out.itemCount = r.u32();
    r.bytes(out.states.data(), out.states.size());
    r.bytes(out.ranges.data(), sizeof out.ranges);
    r.bytes(out.text.data(), out.text.size());
    // The text array is read raw, so its last byte is forced to zero here, as Reader::text does
    // for plain char arrays.
    out.text.back() = '\0';
    out.key = r.u64();
    return true;
}

} // namespace kernel::cgi
