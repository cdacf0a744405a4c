#pragma once
// Composing the engine's HTTP requests: the request text, a template request's URL from
// the brand's forms, its reply form, and the value conversions both ways.
#include "kernel/cgi/BrandTemplate.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kernel::cgi {

inline constexpr std::size_t kRequestTextBytes = 1024;
inline constexpr std::size_t kUrlBytes = 512;

// One parameter of a running command (its index in the group, channel, start delay and
// value text). In a get the reply fills the value.
struct ParamEntry {
    int index = 0;
    int channel = 0;
    int delayMs = 0;
    std::string value;
    bool found = false;
};

// Standard Base64 (RFC 4648) without line breaks.
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

// Every byte but A-Z a-z 0-9 - . _ ~ as %XX; nothing when the text holds a control
// character (which could end the request line or a header).
std::optional<std::string> percentEncode(std::string_view text);
bool hasControl(std::string_view text);

// The request text: request line, Basic authorisation (always, an empty account as ":"),
// Host, "Connection: close", the extra header (ending in CRLF) or none, the empty line,
// the body. Nothing when it would not fit `capacity` with a terminating zero, or when a
// segment holds a line break.
std::optional<std::string> composeText(std::string_view method, std::string_view path, std::string_view user,
    std::string_view password, std::string_view host, std::string_view extraHeader, std::string_view body,
    std::size_t capacity = kRequestTextBytes);

// The request text with the Authorization value and every appearance of the password
// (as given and percent-encoded) replaced, for debug output.
std::string redactRequest(std::string_view text, std::string_view password = {});

enum class ComposeError { None, GroupNotFound, FormsDiffer, NoConversion, ControlCharacter, TooLong };

struct ComposedUrl {
    ComposeError error = ComposeError::None;
    std::string url;
};

// The path with query of one request: the parameters share one form (get or set).
ComposedUrl composeUrl(const CgiBrandTemplate& brand, std::string_view user, std::string_view password,
    bool set, int group, std::span<const int> params, std::span<const ParamEntry> entries);

// Request side: the device's text of a value, or nothing when it has no conversion. A
// value written "(text)" with at most 8 characters inside passes maps and ranges as the text.
std::optional<std::string> valueOut(const CgiBrandTemplate& brand, int code, std::string_view value);
// Reply side: the system's text of a device value; nothing when a map or range has none
// (string maps and unknown codes keep the value).
std::optional<std::string> valueIn(const CgiBrandTemplate& brand, int code, std::string_view value);

enum class ReplyKind { Keyed = 0, Match = 1, BodyArea = 2, CallerBuffer = 3, File = 4, Xml = 5 };

struct ReplyForm {
    ReplyKind kind = ReplyKind::Keyed;
    std::string match;
    std::vector<std::string> keys; // one per parameter of the request
    std::vector<int> converters; // the value-map code of each
    bool star = false; // a key may stand anywhere in a line
    std::string endMarker;
    std::string fileName;
};

enum class FormError { None, GroupNotFound, FormsDiffer, NoValue };

// The reply form of the parameters of one request.
FormError readReplyForm(const CgiBrandTemplate& brand, bool set, int group, std::span<const int> params,
    std::span<const ParamEntry> entries, ReplyForm& out);

} // namespace kernel::cgi
