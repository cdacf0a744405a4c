/*
 * Packs the per-kind parameter blocks, reads their notify texts back, and drives one brand row
 * through a chain of camera HTTP requests. runIOSetting finds the row by brand id, lets its open
 * accept the kind and checks the notify texts. It then loops: the row composes a path, the user
 * and password tags are replaced with percent-encoded credentials, fetch sends the path through
 * the engine and waits for the final answer, and the row parses the reply. A parse marks progress
 * through the handle's next callback or ends the run through result, which fills the outcome.
 */
#include "kernel/cgi/EventServerSetup.h"

#include "kernel/cgi/CgiTransmit.h"
#include "kernel/cgi/EventServerRowKit.h"
#include "kernel/cgi/HttpCompose.h"
#include "kernel/mct/MessageCodes.h"
#include "kernel/mct/MessageFramework.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

namespace kernel::cgi {
namespace {

// The input layout starts with two words in bytes 0..7, so host is at 8 (64 bytes), path at 72
// (128) and message at 200 (128), ending at 328. The motion layout has no words and ends at 320.
constexpr std::size_t kInputHost = 8, kInputPath = 72, kInputMessage = 200;
constexpr std::size_t kMotionHost = 0, kMotionPath = 64, kMotionMessage = 192;

void putText(IOSettingParams& p, std::size_t offset, std::size_t size, std::string_view text)
{
    // At most size-1 bytes are copied, so the zero-initialised field keeps a terminator; a
    // 70-character host is silently cut to 63.
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(p.raw.data() + offset, text.data(), n);
}

void putWord(IOSettingParams& p, int index, int32_t v)
{
    // Word n occupies bytes 4n..4n+3, in host byte order.
    std::memcpy(p.raw.data() + 4 * index, &v, 4);
}

} // namespace

IOSettingParams IOSettingParams::input(
    int32_t input, int32_t trigger, std::string_view host, std::string_view path, std::string_view message)
{
    IOSettingParams p;
    putWord(p, 0, input);
    putWord(p, 1, trigger);
    putText(p, kInputHost, 64, host);
    putText(p, kInputPath, 128, path);
    putText(p, kInputMessage, 128, message);
    return p;
}

IOSettingParams IOSettingParams::motion(
    std::string_view host, std::string_view path, std::string_view message)
{
    IOSettingParams p;
    putText(p, kMotionHost, 64, host);
    putText(p, kMotionPath, 128, path);
    putText(p, kMotionMessage, 128, message);
    return p;
}

IOSettingParams IOSettingParams::output(int32_t output, int32_t state)
{
    IOSettingParams p;
    putWord(p, 0, output);
    putWord(p, 1, state);
    return p;
}

IOSettingParams IOSettingParams::removal(uint32_t value)
{
    IOSettingParams p;
    // The unsigned value is stored bit for bit, so 0xFFFFFFFF reads back through word(0) as -1.
    putWord(p, 0, static_cast<int32_t>(value));
    return p;
}

int32_t IOSettingParams::word(int index) const
{
    int32_t v = 0;
    std::memcpy(&v, raw.data() + 4 * index, 4);
    return v;
}

std::string_view IOSettingParams::text(std::size_t offset, std::size_t size) const
{
    const char* p = raw.data() + offset;
    // strnlen stops at the field size, so a field with no terminator still yields at most size
    // characters.
    return { p, strnlen(p, size) };
}

std::string_view IOSettingHandle::host() const
{
    // Every kind other than input set-up, keep-alive included, reads the motion layout.
    return kind == kIosInputSetup ? params.text(kInputHost, 64) : params.text(kMotionHost, 64);
}

std::string_view IOSettingHandle::path() const
{
    return kind == kIosInputSetup ? params.text(kInputPath, 128) : params.text(kMotionPath, 128);
}

std::string_view IOSettingHandle::message() const
{
    return kind == kIosInputSetup ? params.text(kInputMessage, 128) : params.text(kMotionMessage, 128);
}

bool ioSettingTextAllowed(std::string_view text)
{
    // The unsigned char cast keeps negative chars out of isalnum; an empty text passes.
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '~' || c == '/'
            || c == ':' || c == '-';
    });
}

const IOSettingBrandRow* findIOSettingRow(int32_t brandId)
{
    for (const auto& row : ioSettingBrandTable())
        if (row.brandId == brandId)
            return &row;
    return nullptr;
}

namespace {

// One URL fetch through the engine, waiting for its final answer.
std::optional<std::string> fetch(uint16_t own, const IOSettingCamera& camera, std::string_view path)
{
    // The request lives on the heap so its address stays fixed; replies carry that address and are
    // matched against it below.
    auto request = std::make_unique<CgiTransmitRequest>();
    std::vector<uint8_t> buffer(64 * 1024);
    if (CGI_SendTransmitRequest(*request, own, camera.host, camera.port, camera.user, camera.password, path,
            buffer.data(), static_cast<uint32_t>(buffer.size()), 1)
        != 0)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(camera.timeoutSeconds + 10);
    std::optional<std::string> text;
    bool over = false;
    while (!over && std::chrono::steady_clock::now() < deadline) {
        uint8_t payload[64];
        uint16_t length = sizeof payload;
        const uint16_t code = mct::MCT_ReceiveMessage(own, nullptr, payload, &length, 500);
        CgiReply reply;
        // Messages that are empty-coded, too long, undecodable or for another request are ignored.
        if (code == 0 || length > sizeof payload || !CgiReply::decode({ payload, length }, reply)
            || reply.request != reinterpret_cast<uint64_t>(request.get()))
            continue;
        // An accept with a nonzero result is a refusal and ends the wait with no text; an accept
        // with zero just keeps waiting for the done message.
        if (code == mct::CGI_MSG_TRANSMIT_ACCEPT && reply.result != 0)
            over = true;
        if (code == mct::CGI_MSG_TRANSMIT_DONE) {
            over = true;
            if (reply.result == 0)
                text = std::string(reinterpret_cast<const char*>(buffer.data()), request->bufferSize);
        }
    }
    // The request and buffer stay alive until the engine lets go of them.
    CGI_WaitRequestFree(request.get());
    // Empty on refusal, a failed done, or reaching the deadline.
    return text;
}

} // namespace

IOSettingOutcome runIOSetting(uint16_t ownModule, int32_t brandId, const IOSettingCamera& camera,
    int32_t kind, int32_t queryKind, const IOSettingParams& params)
{
    IOSettingOutcome outcome;
    const IOSettingBrandRow* row = findIOSettingRow(brandId);
    if (!row)
        return outcome;
    IOSettingHandle h;
    bool over = false;
    bool advanced = false;
    // Both callbacks capture locals by reference, so they are valid only during this call.
    h.next = [&](uint32_t) { advanced = true; };
    h.result = [&](uint32_t, int32_t status, uint32_t value, const IOSettingCapability* cap) {
        over = true;
        outcome.status = status;
        outcome.value = value;
        if (cap)
            outcome.capability = *cap;
    };
    h.params = params;
    // A nonzero return means the row refuses this kind; status stays -1.
    if (row->open(h, kind, queryKind) != 0)
        return outcome;
    // Only these kinds put notify texts into requests, so only they are checked.
    if (kind == kIosInputSetup || kind == kIosMotionSetup || kind == kIosKeepAlive) {
        if (!ioSettingTextAllowed(h.host()) || !ioSettingTextAllowed(h.path())
            || !ioSettingTextAllowed(h.message()))
            return outcome;
    }
    // A bound on the requests of one run: the longest row sends 48.
    for (int guard = 0; guard < 64 && !over; ++guard) {
        std::string path;
        const int32_t composed = queryKind ? row->composeQuery(h, path) : row->composeJob(h, path);
        if (composed != 0 || path.empty())
            return outcome; // nothing to send for this kind: -1
        if (!path.starts_with('/'))
            path.insert(path.begin(), '/');
        for (const auto& [tag, text] : { std::pair { "<u>", camera.user }, { "<w>", camera.password } }) {
            const auto encoded = percentEncode(text);
            if (!encoded)
                return outcome;
            // The search resumes past the inserted text, so a credential that itself contains a
            // tag is not replaced again.
            for (auto at = path.find(tag); at != std::string::npos; at = path.find(tag, at + encoded->size()))
                path.replace(at, 3, *encoded);
        }
        ++outcome.requests;
        const auto reply = fetch(ownModule, camera, path);
        // An empty reply counts as a transport failure, like no reply.
        if (!reply || reply->empty()) {
            outcome.status = -1;
            outcome.value = 0;
            return outcome;
        }
        // Cleared before each parse so a parse that calls neither callback is caught below.
        advanced = false;
        if (queryKind)
            row->parseQuery(h, *reply);
        else
            row->parseJob(h, *reply);
        if (!over && !advanced)
            return outcome; // a row that neither went on nor ended
    }
    // Reached when result fired, or after 64 requests with status still -1.
    return outcome;
}

} // namespace kernel::cgi
