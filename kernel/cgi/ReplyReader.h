#pragma once
// Reads one template request's reply as it arrives, in chunks of any size: the head
// (within 1 KB, header names in any case), the body (Content-Length, chunked or up to the
// close) and the reply form's parse of the body. The result is 0, an HTTP status other
// than 200 (204 counts as 0), -1 (unreadable reply or failed file), -2 (a match reply
// filled its buffer without the match), -8 (a head over 1 KB) or -11 (the caller's
// buffer was too small).
#include "kernel/cgi/BrandTemplate.h"
#include "kernel/cgi/CgiRecords.h"
#include "kernel/cgi/HttpCompose.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kernel::cgi {

inline constexpr std::size_t kHeadBytes = 1024;
inline constexpr std::size_t kBodyAreaBytes = 2048;

// Where the parsed reply goes.
struct ReplyTargets {
    std::vector<std::string> values; // one per key of a keyed or XML form
    std::vector<bool> found;
    std::string* bodyArea = nullptr; // "<f>" and "<xml>": at most kBodyAreaBytes
    uint8_t* callerBuffer = nullptr; // "<r>"
    uint32_t callerRoom = 0;
    uint32_t callerDelivered = 0;
};

class ReplyReader {
public:
    ReplyReader(const CgiBrandTemplate* brand, ReplyForm form, ReplyTargets& targets);
    ~ReplyReader();
    ReplyReader(const ReplyReader&) = delete;
    ReplyReader& operator=(const ReplyReader&) = delete;

    // Bytes received; a value when the reply is over.
    std::optional<int> feed(std::span<const char> bytes);
    // The peer closed the connection: the reply's result.
    int closed();

    // The head bytes seen so far (for the cookie capture).
    const std::string& head() const { return head_; }
    int status() const { return status_; }

private:
    enum class Body { ByLength, Chunked, ToClose };
    enum class Chunk { Size, SizeLineEnd, Data, DataEnd, Trailer };

    std::optional<int> onHead();
    std::optional<int> onBody(std::string_view bytes);
    std::optional<int> deliver(std::string_view bytes); // decoded body bytes to the parser
    int parse(std::string_view bytes, bool final);
    int parseKeyed(std::string_view bytes, bool final);
    void takeLine(std::string_view line);
    int finish(); // the end of the body

    const CgiBrandTemplate* brand_;
    ReplyForm form_;
    ReplyTargets& targets_;
    std::string head_;
    bool headDone_ = false;
    int status_ = 0;
    Body body_ = Body::ToClose;
    uint64_t remaining_ = 0;
    Chunk chunk_ = Chunk::Size;
    std::string chunkLine_;
    uint64_t chunkLeft_ = 0;
    std::string prefix_; // the first body bytes, until the refusal text can be ruled out
    bool prefixChecked_ = false;
    std::string pending_; // an unfinished line or an unmatched match text
    int lastResult_ = 0;
    bool parsedAny_ = false;
    std::FILE* file_ = nullptr;
    bool done_ = false;
};

// The XML reading of a "<xml>" reply: each key is a path of elements split at "."; a
// missing element leaves its value empty.
void parseXmlReply(
    const CgiBrandTemplate* brand, const ReplyForm& form, std::string_view body, ReplyTargets& out);

} // namespace kernel::cgi
