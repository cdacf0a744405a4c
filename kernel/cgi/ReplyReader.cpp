/*
 * Reads one HTTP reply that arrives in pieces and fills the targets of a reply form from it. feed
 * collects the head until the first blank line and ends at once on a status other than 200. onHead
 * then picks chunked, Content-Length or until-close framing, and onBody removes that framing.
 * deliver holds back the first body bytes until they either match the refusal text or can no
 * longer match it, then passes them to parse, which works by form: keyed lines, a match text, a
 * body area, a caller buffer or a file. Internal step codes are mapped to results by deliver and
 * finalResult, and after the first result done_ makes later feeds and closes return nothing or 0.
 */
#include "kernel/cgi/ReplyReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace kernel::cgi {
namespace {

// A body that begins with this text is reported as 401 even though the HTTP status was 200.
constexpr std::string_view kRefused = "ERROR: bad account/password";
constexpr std::size_t kLineBytes = 1024;

std::string lower(std::string_view s)
{
    std::string out(s);
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// "HTTP/d.d code": the code, or nothing when the line is no status line.
std::optional<int> statusOf(std::string_view line)
{
    // Skips the version and any blanks, then reads the decimal code, so "HTTP/1.1 200 OK" gives
    // 200.
    if (!line.starts_with("HTTP/"))
        return std::nullopt;
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    auto rest = line.substr(blank + 1);
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    int code = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), code);
    if (ec != std::errc {} || end == rest.data())
        return std::nullopt;
    return code;
}

// The result of a parse step once the reply is over.
int finalResult(int r)
{
    // A reply that ends while a step still wants more data (1) or after a body area was cut short
    // (-4) still counts as 0. A match that was never found (2) or a line overflow (-2) becomes -1.
    switch (r) {
    case 0:
    case 1:
    case -4:
        return 0;
    case -5:
        return kCgiBufferFull;
    case -3:
        return 401;
    default:
        return -1;
    }
}

} // namespace

ReplyReader::ReplyReader(const CgiBrandTemplate* brand, ReplyForm form, ReplyTargets& targets)
    : brand_(brand)
    , form_(std::move(form))
    , targets_(targets)
{
    // One value and one found flag per key, both reset, so takeLine and parseKeyed can index them
    // by key position.
    targets_.values.assign(form_.keys.size(), {});
    targets_.found.assign(form_.keys.size(), false);
}

ReplyReader::~ReplyReader()
{
    if (file_)
        std::fclose(file_);
}

std::optional<int> ReplyReader::feed(std::span<const char> bytes)
{
    // The end helper marks the reply done and closes any open file before it hands back the
    // result.
    if (done_)
        return std::nullopt;
    auto end = [&](int r) -> std::optional<int> {
        done_ = true;
        if (file_) {
            std::fclose(file_);
            file_ = nullptr;
        }
        return r;
    };
    if (headDone_) {
        if (const auto r = onBody({ bytes.data(), bytes.size() }))
            return end(*r);
        return std::nullopt;
    }
    const std::size_t before = head_.size();
    head_.append(bytes.data(), bytes.size());
    // The status is taken as soon as a first newline has arrived. 204 ends with 0 because it has
    // no body to read, and any other non-200 code is returned as the result.
    if (const auto eol = head_.find('\n'); eol != std::string::npos) {
        const auto code = statusOf(std::string_view(head_).substr(0, eol));
        if (!code)
            return end(-1);
        status_ = *code;
        if (status_ != 200)
            return end(status_ == 204 ? 0 : status_);
    }
    // Whichever terminator comes first in the buffer ends the head, so a server that uses bare LF
    // line ends is also accepted.
    const auto crlf = head_.find("\r\n\r\n");
    const auto lf = head_.find("\n\n");
    std::size_t bodyAt = std::string::npos;
    if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf))
        bodyAt = crlf + 4;
    else if (lf != std::string::npos)
        bodyAt = lf + 2;
    // A head still missing its blank line after kHeadBytes, or one that ends past that limit, is
    // treated as an HTTP error instead of being buffered without end.
    if (bodyAt == std::string::npos)
        return head_.size() >= kHeadBytes ? end(kCgiHttpError) : std::nullopt;
    if (bodyAt > kHeadBytes)
        return end(kCgiHttpError);
    (void)before;
    // Bytes that arrived with the end of the head are already body, so they go to onBody once the
    // framing is known.
    const std::string rest = head_.substr(bodyAt);
    head_.resize(bodyAt);
    headDone_ = true;
    if (const auto r = onHead())
        return end(*r);
    if (const auto r = onBody(rest))
        return end(*r);
    return std::nullopt;
}

std::optional<int> ReplyReader::onHead()
{
    bool haveLength = false;
    bool chunked = false;
    std::string_view text = head_;
    // Scanning starts after the first newline, so the status line is never read as a header.
    for (std::size_t at = text.find('\n'); at != std::string_view::npos;) {
        const auto next = text.find('\n', at + 1);
        const auto line = text.substr(at + 1, (next == std::string_view::npos ? text.size() : next) - at - 1);
        at = next;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string name = lower(trim(line.substr(0, colon)));
        const auto value = trim(line.substr(colon + 1));
        if (name == "content-length") {
            uint64_t n = 0;
            const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec == std::errc {} && p != value.data()) {
                haveLength = true;
                remaining_ = n;
            }
        } else if (name == "transfer-encoding" && lower(value).find("chunked") != std::string::npos) {
            chunked = true;
        }
    }
    // Chunked encoding takes priority over Content-Length. Without either, body_ keeps its initial
    // framing.
    if (chunked)
        body_ = Body::Chunked;
    else if (haveLength)
        body_ = Body::ByLength;
    // With Content-Length 0 no body bytes will come, so the reply finishes here.
    if (body_ == Body::ByLength && remaining_ == 0)
        return finish();
    return std::nullopt;
}

std::optional<int> ReplyReader::onBody(std::string_view bytes)
{
    switch (body_) {
    case Body::ToClose:
        return bytes.empty() ? std::nullopt : deliver(bytes);
    case Body::ByLength: {
        // Bytes past the declared length are dropped, and the reply finishes when the count
        // reaches zero.
        const auto take = static_cast<std::size_t>(std::min<uint64_t>(remaining_, bytes.size()));
        remaining_ -= take;
        if (take)
            if (const auto r = deliver(bytes.substr(0, take)))
                return r;
        return remaining_ == 0 ? std::optional<int>(finish()) : std::nullopt;
    }
    case Body::Chunked:
        break;
    }
    // For example, "4\r\nWiki\r\n0\r\n\r\n" reads size 4, delivers "Wiki", uses DataEnd to consume
    // the CRLF, reads size 0, then finishes on the empty trailer line. A line may span several
    // feeds because chunkLine_ keeps the partial text.
    while (!bytes.empty()) {
        switch (chunk_) {
        case Chunk::Size:
        case Chunk::DataEnd:
        case Chunk::Trailer: {
            const auto eol = bytes.find('\n');
            chunkLine_.append(bytes.substr(0, eol == std::string_view::npos ? bytes.size() : eol));
            // A size or trailer line over 256 bytes ends the reply with -1.
            if (chunkLine_.size() > 256)
                return -1;
            if (eol == std::string_view::npos)
                return std::nullopt;
            bytes.remove_prefix(eol + 1);
            const std::string line(trim(chunkLine_));
            chunkLine_.clear();
            if (chunk_ == Chunk::DataEnd) {
                chunk_ = Chunk::Size;
                continue;
            }
            if (chunk_ == Chunk::Trailer) {
                if (line.empty())
                    return finish();
                continue;
            }
            uint64_t size = 0;
            // from_chars stops at the first non-hex character, so a size such as "1a;name=v" still
            // reads as 26.
            const auto [p, ec] = std::from_chars(line.data(), line.data() + line.size(), size, 16);
            if (ec != std::errc {} || p == line.data())
                return -1;
            if (size == 0) {
                chunk_ = Chunk::Trailer;
                continue;
            }
            chunkLeft_ = size;
            chunk_ = Chunk::Data;
            break;
        }
        case Chunk::Data: {
            const auto take = static_cast<std::size_t>(std::min<uint64_t>(chunkLeft_, bytes.size()));
            chunkLeft_ -= take;
            if (const auto r = deliver(bytes.substr(0, take)))
                return r;
            bytes.remove_prefix(take);
            if (chunkLeft_ == 0)
                chunk_ = Chunk::DataEnd;
            break;
        }
        case Chunk::SizeLineEnd:
            chunk_ = Chunk::Size;
            break;
        }
    }
    return std::nullopt;
}

std::optional<int> ReplyReader::deliver(std::string_view bytes)
{
    std::string held;
    // For example, a first piece "ERR" is held. If the next piece completes the refusal text the
    // result is 401; at the first byte that differs, everything held is parsed together with the
    // new bytes.
    if (!prefixChecked_) {
        prefix_.append(bytes);
        if (prefix_.starts_with(kRefused))
            return 401;
        if (prefix_.size() < kRefused.size() && kRefused.starts_with(prefix_))
            return std::nullopt; // could still become the refusal
        prefixChecked_ = true;
        held = std::move(prefix_);
        prefix_.clear();
        bytes = held;
    }
    const int r = parse(bytes, false);
    parsedAny_ = true;
    // 0 means the form has all it needs, so reading stops early with success. A truncated body
    // area (-4) also ends with success, and other negative codes go back to feed as they are.
    if (r == 0)
        return 0;
    if (r < 0) {
        switch (r) {
        case -5:
            return kCgiBufferFull;
        case -4:
            return 0;
        case -3:
            return 401;
        default:
            return r;
        }
    }
    // A positive code means more data is wanted, so reading continues.
    lastResult_ = r;
    return std::nullopt;
}

int ReplyReader::finish()
{
    std::string held;
    // A body shorter than the refusal text that is still a prefix of it was never parsed, so it is
    // parsed now. Otherwise the empty final parse only flushes what the form still holds.
    if (!prefixChecked_) {
        prefixChecked_ = true;
        held = std::move(prefix_);
    }
    int r = parse(held, true);
    // The XML form is read only after its body area holds the whole body.
    if (form_.kind == ReplyKind::Xml && targets_.bodyArea)
        parseXmlReply(brand_, form_, *targets_.bodyArea, targets_);
    return finalResult(r);
}

int ReplyReader::closed()
{
    // A second call, or a call after feed already produced a result, changes nothing and returns
    // 0.
    if (done_)
        return 0;
    done_ = true;
    // A connection that ends before a whole head is no reply.
    const int r = headDone_ ? finish() : -1;
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    return r;
}

int ReplyReader::parse(std::string_view bytes, bool final)
{
    switch (form_.kind) {
    case ReplyKind::Keyed:
        return parseKeyed(bytes, final);
    case ReplyKind::Match: {
        pending_.append(bytes);
        // An empty match text is never found, so such a reply can only end by overflow (-2) or by
        // closing, which finalResult turns into -1.
        if (!form_.match.empty() && pending_.find(form_.match) != std::string::npos)
            return 0;
        if (pending_.size() >= kLineBytes)
            return -2;
        return 2;
    }
    case ReplyKind::BodyArea:
    case ReplyKind::Xml: {
        if (!targets_.bodyArea)
            return 1;
        std::string& area = *targets_.bodyArea;
        // The area grows to at most kBodyAreaBytes. The excess is dropped and reported as -4,
        // which ends reading. Without an area the bytes are discarded.
        const std::size_t room = kBodyAreaBytes - std::min(kBodyAreaBytes, area.size());
        area.append(bytes.substr(0, room));
        return bytes.size() > room ? -4 : 1;
    }
    case ReplyKind::CallerBuffer: {
        // Copies go at callerDelivered and stop at callerRoom. Any overflow gives -5, which
        // becomes kCgiBufferFull. The delivered count grows even when callerBuffer is null.
        const uint32_t room = targets_.callerRoom - std::min(targets_.callerRoom, targets_.callerDelivered);
        const auto take = static_cast<uint32_t>(std::min<std::size_t>(room, bytes.size()));
        if (take && targets_.callerBuffer)
            std::memcpy(targets_.callerBuffer + targets_.callerDelivered, bytes.data(), take);
        targets_.callerDelivered += take;
        return take < bytes.size() ? -5 : 1;
    }
    case ReplyKind::File: {
        // The file is opened only on the first non-final call that has data, so a reply with no
        // body creates no file. The final call closes it and returns 0.
        if (!file_ && !final) {
            file_ = std::fopen(form_.fileName.c_str(), "wb");
            if (!file_)
                return -1;
        }
        if (file_ && !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
            return -1;
        if (final) {
            if (file_) {
                std::fclose(file_);
                file_ = nullptr;
            }
            return 0;
        }
        return 1;
    }
    }
    return -1;
}

int ReplyReader::parseKeyed(std::string_view bytes, bool final)
{
    pending_.append(bytes);
    if (!form_.endMarker.empty()) {
        std::size_t at = 0;
        // Every complete line before an end marker is taken, and the unfinished tail stays in
        // pending_ for the next piece.
        for (auto end = pending_.find(form_.endMarker); end != std::string::npos;
             end = pending_.find(form_.endMarker, at)) {
            takeLine(std::string_view(pending_).substr(at, end - at));
            at = end + form_.endMarker.size();
        }
        pending_.erase(0, at);
        if (pending_.size() > kLineBytes)
            pending_.clear(); // a line longer than any key and value can hold
    }
    // Without an end marker, or for a tail with no marker, the rest of the reply is taken as one
    // last line.
    if (final && !pending_.empty()) {
        takeLine(pending_);
        pending_.clear();
    }
    // Reading stops as soon as every key is found. With no keys at all, all_of is true and the
    // first piece ends the reply.
    const bool all = std::all_of(targets_.found.begin(), targets_.found.end(), [](bool f) { return f; });
    return all ? 0 : 1;
}

void ReplyReader::takeLine(std::string_view line)
{
    for (std::size_t i = 0; i < form_.keys.size(); ++i) {
        if (targets_.found[i])
            continue;
        const std::string& key = form_.keys[i];
        std::size_t at = 0;
        // With star the key may appear anywhere in the line; otherwise the line must start with
        // it. The value is everything after the key, minus one trailing '\r'.
        if (form_.star) {
            at = line.find(key);
            if (at == std::string_view::npos)
                continue;
        } else if (!line.starts_with(key)) {
            continue;
        }
        auto value = line.substr(at + key.size());
        if (!value.empty() && value.back() == '\r')
            value.remove_suffix(1);
        // When valueIn gives nothing, the slot keeps its value but the key still counts as found.
        if (brand_) {
            if (auto text = valueIn(*brand_, form_.converters[i], value))
                targets_.values[i] = std::move(*text);
        } else {
            targets_.values[i] = std::string(value);
        }
        // A line fills at most one key, the first unfound one that matches.
        targets_.found[i] = true;
        return;
    }
}

} // namespace kernel::cgi
