/*
 * Packs and unpacks the event-picture job and its result as fixed-size little-endian records, each
 * field at a fixed offset. Integers go through put32 and get32, narrow texts are copied into
 * zero-filled fields and read back up to their first zero, and folder, name and path go through
 * the picture module's wide-field helpers. A sender calls valid() before encode, because encode
 * cuts an overlong narrow text without saying so. PostGEPResult builds a result record and hands
 * its bytes to the message framework for the destination module.
 */
#include "kernel/control/workers/WorkerMessages.h"

#include "kernel/mct/MessageFramework.h"
#include "kernel/stream/pictures/PictureFiles.h"

#include <cstring>

namespace kernel::control::workers {
namespace {

using stream::pictures::getWideField;
using stream::pictures::putWideField;
using stream::pictures::utf16Length;

// Writes the least significant byte first, so the record is little-endian whatever the host's
// order; 0x01020304 becomes the bytes 04 03 02 01.
void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Each byte is widened to uint32_t before its shift, so p[3] << 24 cannot shift into the sign bit
// of a promoted int.
uint32_t get32(const uint8_t* p)
{
    return uint32_t { p[0] } | uint32_t { p[1] } << 8 | uint32_t { p[2] } << 16 | uint32_t { p[3] } << 24;
}

// Copies at most size - 1 bytes and writes no terminator, so the field must already be zero, as
// the zero-initialised record in encode is; the last byte then always stays 0.
void putText(uint8_t* field, std::size_t size, const std::string& text)
{
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Stops at the first zero or at the field's end, so a field with no terminator still yields at
// most size characters, e.g. 16 for the address.
std::string getText(const uint8_t* field, std::size_t size)
{
    const auto* begin = reinterpret_cast<const char*>(field);
    return std::string(begin, strnlen(begin, size));
}

// A text holding a zero byte would come back shorter through getText, so it is refused together
// with texts too long for their field.
bool plainText(const std::string& s, std::size_t max)
{
    return s.size() <= max && s.find('\0') == std::string::npos;
}

} // namespace

// Each limit leaves room for a terminator: 15 of 16 address bytes, 31 of 32 for user and password,
// 127 of 128 wide characters for folder and name. The last test checks the whole picture path: a
// 127-character folder, a separator, a 127-character name and ".bmp" make 259 wide characters,
// over the 255 the result record carries.
bool GEPRequest::valid() const
{
    return plainText(address, kAddressChars) && plainText(user, kCredentialChars)
        && plainText(password, kCredentialChars) && utf16Length(folder) <= kFolderChars
        && utf16Length(name) <= kFolderChars && utf16Length(file(".bmp").string()) <= kResultPathChars;
}

std::array<uint8_t, GEPRequest::kBytes> GEPRequest::encode() const
{
    // Zero-filled first, because putText writes no terminator and relies on the zeros after the
    // copied text.
    std::array<uint8_t, kBytes> out {};
    // Offsets: id 0, address 4..19, video port 20, user 24..55, password 56..87, camera 88, time
    // stamp 92, folder 96..351, name 352..607, which adds up to the 608 bytes of kBytes.
    put32(out.data(), static_cast<uint32_t>(id));
    putText(out.data() + 4, 16, address);
    put32(out.data() + 20, static_cast<uint32_t>(videoPort));
    putText(out.data() + 24, 32, user);
    putText(out.data() + 56, 32, password);
    put32(out.data() + 88, static_cast<uint32_t>(cameraId));
    put32(out.data() + 92, static_cast<uint32_t>(timeStamp));
    putWideField(std::span<uint8_t>(out).subspan(96, 256), folder);
    putWideField(std::span<uint8_t>(out).subspan(352, 256), name);
    return out;
}

bool GEPRequest::decode(std::span<const uint8_t> payload, GEPRequest& out)
{
    // Only the exact record size is accepted; the fields are not checked, so a decoded job can
    // still fail valid(), e.g. with a 16-character address.
    if (payload.size() != kBytes)
        return false;
    out.id = static_cast<int32_t>(get32(payload.data()));
    out.address = getText(payload.data() + 4, 16);
    out.videoPort = static_cast<int32_t>(get32(payload.data() + 20));
    out.user = getText(payload.data() + 24, 32);
    out.password = getText(payload.data() + 56, 32);
    out.cameraId = static_cast<int32_t>(get32(payload.data() + 88));
    out.timeStamp = static_cast<int32_t>(get32(payload.data() + 92));
    out.folder = getWideField(payload.subspan(96, 256));
    out.name = getWideField(payload.subspan(352, 256));
    return true;
}

std::filesystem::path GEPRequest::file(std::string_view extension) const
{
    return stream::pictures::pictureFile(folder, name, extension);
}

std::array<uint8_t, GEPResult::kBytes> GEPResult::encode() const
{
    // Offsets: id 0, result 4, path as 256 wide characters at 8..519, time stamp 520, 524 bytes in
    // all.
    std::array<uint8_t, kBytes> out {};
    put32(out.data(), static_cast<uint32_t>(id));
    put32(out.data() + 4, static_cast<uint32_t>(result));
    std::string text = path;
    // Cut to the field at a character boundary rather than overrun it.
    while (!text.empty() && !putWideField(std::span<uint8_t>(out).subspan(8, 512), text)) {
        uint8_t last = 0;
        // Pops bytes while the byte just removed was a continuation byte (10xxxxxx), stopping
        // after the lead byte, so no half character stays at the end.
        do { // drop the last whole character
            last = static_cast<uint8_t>(text.back());
            text.pop_back();
        } while (!text.empty() && (last & 0xC0) == 0x80);
    }
    put32(out.data() + 520, static_cast<uint32_t>(timeStamp));
    return out;
}

bool GEPResult::decode(std::span<const uint8_t> payload, GEPResult& out)
{
    // As in GEPRequest::decode, only the exact size is taken and the fields are read without
    // further checks.
    if (payload.size() != kBytes)
        return false;
    out.id = static_cast<int32_t>(get32(payload.data()));
    out.result = static_cast<int32_t>(get32(payload.data() + 4));
    out.path = getWideField(payload.subspan(8, 512));
    out.timeStamp = static_cast<int32_t>(get32(payload.data() + 520));
    return true;
}

void PostGEPResult(int32_t result, int32_t id, int32_t timeStamp, const std::filesystem::path& path,
    uint16_t destinationModule)
{
    // The record is encoded into a local array and its bytes are handed over with their length;
    // the send's return value is not looked at.
    GEPResult r { id, result, path.string(), timeStamp };
    const auto payload = r.encode();
    mct::MCT_SendMessage(0, mct::GEP_MSG_RESULT, 0, destinationModule, 0, 0, payload.data(), payload.size());
}

} // namespace kernel::control::workers
