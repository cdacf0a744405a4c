/*
 * Builds the HTTP request text a device is sent and, from a brand template, the URL and reply form
 * of a request for one group's parameters, converting values between system and device text.
 * composeUrl and readReplyForm resolve the requested parameters the same way, require them all to
 * share one form code and then expand that form: '#' becomes a channel, a bracketed section
 * repeats once per extra parameter, and tags such as <g>, <p> and <v> are filled per parameter in
 * order. valueOut converts values for requests and valueIn converts reply values back, both chosen
 * by code band. composeText produces the final request with Basic credentials, and redactRequest
 * masks those credentials and the password for output.
 */
#include "kernel/cgi/HttpCompose.h"

#include <algorithm>
#include <cctype>

namespace kernel::cgi {
namespace {

// Standard Base64 alphabet. A character's position is its 6-bit value, which base64Decode recovers
// by a linear search of the first 64 entries.
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Replaces every '#' with the channel in decimal, so "ch#/<p>" with channel 3 becomes "ch3/<p>".
// Text without '#' comes back unchanged.
std::string replaceHash(std::string_view text, int channel)
{
    std::string out;
    for (const char c : text) {
        if (c == '#')
            out += std::to_string(channel);
        else
            out += c;
    }
    return out;
}

// The form with its bracketed text repeated once for every parameter after the first.
std::string expandBrackets(std::string_view form, std::size_t count)
{
    // Only the first '[' and the first ']' after it count; with either missing the form is
    // returned as is. Example: form "set?<p>=<v>[&<p>=<v>]" with count 3 gives
    // "set?<p>=<v>&<p>=<v>&<p>=<v>", and count 1 drops the bracketed text entirely.
    const auto open = form.find('[');
    const auto close = form.find(']', open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || close == std::string_view::npos)
        return std::string(form);
    std::string out(form.substr(0, open));
    const auto field = form.substr(open + 1, close - open - 1);
    for (std::size_t i = 1; i < count; ++i)
        out += field;
    return out;
}

// Null for a negative or too large index; callers report that as GroupNotFound.
const CgiParamDef* paramDef(const CgiGroupDef& g, int index)
{
    return index >= 0 && index < static_cast<int>(g.params.size()) ? &g.params[index] : nullptr;
}

// A group code outside the brand's list yields empty text, so a <g> tag expands to nothing.
std::string groupCodeText(const CgiBrandTemplate& brand, const CgiParamDef& p)
{
    if (p.groupCode >= 0 && p.groupCode < static_cast<int>(brand.groupCodes.size()))
        return brand.groupCodes[p.groupCode];
    return {};
}

} // namespace

std::string base64Encode(std::string_view bytes)
{
    std::string out;
    // Four output characters per started three-byte block, e.g. 4 bytes reserve 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Encodes whole 3-byte blocks and leaves i at the first byte of a remainder of zero, one or
    // two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8
            | uint8_t(bytes[i + 2]);
        out += kB64[v >> 18 & 63];
        out += kB64[v >> 12 & 63];
        out += kB64[v >> 6 & 63];
        out += kB64[v & 63];
    }
    // One byte left gives two characters and "=="; two bytes give three characters and "=". For
    // example "ab" packs to 0x616200 and encodes as "YWI=".
    if (i + 1 == bytes.size()) {
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        out += kB64[v >> 18 & 63];
        out += kB64[v >> 12 & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kB64[v >> 18 & 63];
        out += kB64[v >> 12 & 63];
        out += kB64[v >> 6 & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text)
{
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (const char c : text) {
        // Decoding stops at the first '=' and ignores anything after it. Any other character
        // outside the alphabet, including whitespace or line breaks, makes the whole decode fail.
        if (c == '=')
            break;
        const char* p = std::find(kB64, kB64 + 64, c);
        if (p == kB64 + 64)
            return std::nullopt;
        // Bits collect six at a time and a byte is emitted whenever eight are ready. Older bits
        // shift out of the 32-bit accumulator, and fewer than eight bits left at the end are
        // dropped.
        acc = acc << 6 | static_cast<uint32_t>(p - kB64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>(acc >> bits & 0xFF);
        }
    }
    return out;
}

bool hasControl(std::string_view text)
{
    // Control means bytes below 0x20 and DEL; bytes from 0x80 up are not controls here.
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

std::optional<std::string> percentEncode(std::string_view text)
{
    if (hasControl(text))
        return std::nullopt;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Unreserved characters pass. Every other byte, including bytes from 0x80 up, becomes %
        // and two upper-case hex digits, so a space becomes "%20".
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

std::optional<std::string> composeText(std::string_view method, std::string_view path, std::string_view user,
    std::string_view password, std::string_view host, std::string_view extraHeader, std::string_view body,
    std::size_t capacity)
{
    // Method, path and host are rejected only for CR or LF, while user and password are rejected
    // for any control character. extraHeader and body are appended unchecked, so the extra header
    // must bring its own CRLF.
    auto breaks = [](std::string_view t) { return t.find_first_of("\r\n") != std::string_view::npos; };
    if (breaks(method) || breaks(path) || breaks(host) || hasControl(user) || hasControl(password))
        return std::nullopt;
    std::string out;
    out.reserve(256 + body.size());
    out.append(method).append(" ").append(path).append(" HTTP/1.1\r\n");
    std::string account(user);
    account.append(":").append(password);
    // The account is always sent, so an empty user and password encode ":" as "Og==".
    out.append("Authorization: Basic ").append(base64Encode(account)).append("\r\n");
    if (!host.empty())
        out.append("Host: ").append(host).append("\r\n");
    out.append("Connection: close\r\n");
    out.append(extraHeader);
    out.append("\r\n");
    out.append(body);
    // One byte is kept for a terminating zero: with the default capacity of 1024 the text may be
    // at most 1023 bytes.
    if (out.size() + 1 > capacity)
        return std::nullopt;
    return out;
}

std::string redactRequest(std::string_view text, std::string_view password)
{
    std::string out(text);
    // Each hit becomes "***" and the search resumes after it. An empty secret is skipped so it
    // cannot match everywhere.
    auto hide = [&](std::string_view secret) {
        if (secret.empty())
            return;
        for (auto at = out.find(secret); at != std::string::npos; at = out.find(secret, at + 3))
            out.replace(at, secret.size(), "***");
    };
    // The plain password is hidden first, then its percent-encoded form as it would appear in a
    // URL. A password made only of unreserved characters encodes to itself and is already gone by
    // the second pass.
    hide(password);
    if (const auto encoded = percentEncode(password))
        hide(*encoded);
    const std::string_view field = "Authorization: Basic ";
    // Only the first Authorization header is masked, from after "Basic " up to its CRLF or the end
    // of the text.
    const auto at = out.find(field);
    if (at != std::string::npos) {
        const auto end = out.find("\r\n", at);
        out.replace(
            at + field.size(), (end == std::string::npos ? out.size() : end) - at - field.size(), "***");
    }
    return out;
}

std::optional<std::string> valueOut(const CgiBrandTemplate& brand, int code, std::string_view value)
{
    // Codes 100 to 254 are maps and ranges, where a parenthesised literal bypasses the lookup:
    // "(auto)" is sent as "auto". A value with more than eight characters inside the parentheses
    // goes through the lookup instead.
    const bool mapOrRange = (code >= 100 && code <= 254);
    if (mapOrRange && value.size() >= 2 && value.front() == '(' && value.back() == ')'
        && value.size() - 2 <= 8)
        return std::string(value.substr(1, value.size() - 2));
    // An index must be one to six decimal digits, which keeps stoul from throwing or overflowing.
    auto index = [&]() -> std::optional<std::size_t> {
        if (value.empty()
            || !std::all_of(value.begin(), value.end(), [](char c) { return std::isdigit(uint8_t(c)); })
            || value.size() > 6)
            return std::nullopt;
        return static_cast<std::size_t>(std::stoul(std::string(value)));
    };
    // Value map: the index selects a text, e.g. texts {"off","on"} with value "1" give "on". A
    // missing map, a non-index value or an index past the end gives nothing.
    if (code >= 100 && code <= 199) {
        const auto* map = brand.valueMap(code);
        const auto i = index();
        if (!map || !i || *i >= map->texts.size())
            return std::nullopt;
        return map->texts[*i];
    }
    // Value range: the index selects a number, which is sent in decimal.
    if (code >= 200 && code <= 254) {
        const auto* range = brand.valueRange(code);
        const auto i = index();
        if (!range || !i || *i >= range->numbers.size())
            return std::nullopt;
        return std::to_string(range->numbers[*i]);
    }
    // String map: the value must equal a key exactly, and the first such pair's text is sent.
    if (code >= 300 && code <= 399) {
        const auto* map = brand.stringMap(code);
        if (!map)
            return std::nullopt;
        for (const auto& [key, text] : map->pairs)
            if (key == value)
                return text;
        return std::nullopt;
    }
    // Codes outside these bands, including negative ones and 255 to 299, pass the value unchanged.
    return std::string(value);
}

std::optional<std::string> valueIn(const CgiBrandTemplate& brand, int code, std::string_view value)
{
    // This is the inverse of valueOut's value map: the first text equal to the value gives its
    // index in decimal.
    if (code >= 100 && code <= 199) {
        const auto* map = brand.valueMap(code);
        if (!map)
            return std::nullopt;
        for (std::size_t i = 0; i < map->texts.size(); ++i)
            if (map->texts[i] == value)
                return std::to_string(i);
        return std::nullopt;
    }
    if (code >= 200 && code <= 254) {
        const auto* range = brand.valueRange(code);
        // A range with fewer than three numbers cannot hold the layout read below, so it converts
        // nothing.
        if (!range || range->numbers.size() < 3)
            return std::nullopt;
        const int32_t v = leadingNumber(value);
        const auto& n = range->numbers;
        // Matching order: a value equal to the first number gives 0, up to the second gives 1,
        // above the last gives 0, and otherwise the first index whose number is at least the value
        // wins. With numbers {0,10,20,30}, "15" gives "2" and "35" gives "0".
        if (v == n[0])
            return "0";
        if (v <= n[1])
            return "1";
        if (v > n.back())
            return "0";
        for (std::size_t i = 1; i < n.size(); ++i)
            if (n[i] >= v)
                return std::to_string(i);
        return std::nullopt;
    }
    // String map: the first pair whose text equals the value gives its key. Unlike maps and
    // ranges, an unmatched value or a missing map keeps the value as is.
    if (code >= 300 && code <= 399) {
        if (const auto* map = brand.stringMap(code))
            for (const auto& [key, text] : map->pairs)
                if (text == value)
                    return key;
        return std::string(value);
    }
    return std::string(value);
}

ComposedUrl composeUrl(const CgiBrandTemplate& brand, std::string_view user, std::string_view password,
    bool set, int group, std::span<const int> params, std::span<const ParamEntry> entries)
{
    // Each requested index must name a parameter of the group and an entry. Entries are addressed
    // by that index, not by position in params.
    const CgiGroupDef* g = brand.findGroupDef(group);
    if (!g || params.empty())
        return { ComposeError::GroupNotFound, {} };
    std::vector<const CgiParamDef*> defs;
    for (const int i : params) {
        const auto* p = paramDef(*g, i);
        if (!p || i >= static_cast<int>(entries.size()))
            return { ComposeError::GroupNotFound, {} };
        defs.push_back(p);
    }
    // The form code comes from the first parameter, and every other parameter must use the same
    // one, since one URL carries them all.
    const int formCode = set ? defs[0]->setForm : defs[0]->getForm;
    for (const auto* p : defs)
        if ((set ? p->setForm : p->getForm) != formCode)
            return { ComposeError::FormsDiffer, {} };
    if (formCode < 0 || formCode >= static_cast<int>(brand.forms.size()))
        return { ComposeError::GroupNotFound, {} };
    // '#' in the form takes the first parameter's channel. The bracket section is then repeated so
    // that there is one set of tags per parameter.
    const std::string form
        = expandBrackets(replaceHash(brand.forms[formCode], entries[params[0]].channel), params.size());
    std::string out;
    // Separate counters let the k-th <g>, <p> and <v> each use the k-th parameter. Tags past the
    // parameter count, and unknown tags, produce nothing.
    std::size_t gi = 0, pi = 0, vi = 0;
    for (std::size_t at = 0; at < form.size();) {
        if (form[at] != '<') {
            out += form[at++];
            continue;
        }
        const auto close = form.find('>', at);
        // A '<' with no later '>' is copied literally together with the rest of the form.
        if (close == std::string::npos) {
            out += form.substr(at);
            break;
        }
        const std::string_view tag = std::string_view(form).substr(at + 1, close - at - 1);
        at = close + 1;
        if (tag == "g" && gi < defs.size()) {
            out += replaceHash(groupCodeText(brand, *defs[gi]), entries[params[gi]].channel);
            ++gi;
        } else if (tag == "p" && pi < defs.size()) {
            out += replaceHash(defs[pi]->name, entries[params[pi]].channel);
            ++pi;
        } else if (tag == "v" && vi < defs.size()) {
            // Each value is converted to device text first and then percent-encoded. A value with
            // no conversion or with a control character fails the whole URL.
            const auto device = valueOut(brand, defs[vi]->valueMap, entries[params[vi]].value);
            if (!device)
                return { ComposeError::NoConversion, {} };
            const auto encoded = percentEncode(*device);
            if (!encoded)
                return { ComposeError::ControlCharacter, {} };
            out += *encoded;
            ++vi;
        } else if (tag == "u" || tag == "w") {
            const auto encoded = percentEncode(tag == "u" ? user : password);
            if (!encoded)
                return { ComposeError::ControlCharacter, {} };
            out += *encoded;
        }
    }
    // The URL must be shorter than kUrlBytes, leaving room for a terminating zero.
    if (out.size() >= kUrlBytes)
        return { ComposeError::TooLong, {} };
    return { ComposeError::None, std::move(out) };
}

FormError readReplyForm(const CgiBrandTemplate& brand, bool set, int group, std::span<const int> params,
    std::span<const ParamEntry> entries, ReplyForm& out)
{
    // Resolves and checks the parameters the same way composeUrl does, but with the parse form
    // codes. On these early failures out keeps its previous contents.
    const CgiGroupDef* g = brand.findGroupDef(group);
    if (!g || params.empty())
        return FormError::GroupNotFound;
    std::vector<const CgiParamDef*> defs;
    for (const int i : params) {
        const auto* p = paramDef(*g, i);
        if (!p || i >= static_cast<int>(entries.size()))
            return FormError::GroupNotFound;
        defs.push_back(p);
    }
    const int code = set ? defs[0]->parseSetForm : defs[0]->parseGetForm;
    for (const auto* p : defs)
        if ((set ? p->parseSetForm : p->parseGetForm) != code)
            return FormError::FormsDiffer;
    if (code < 0 || code >= static_cast<int>(brand.parseForms.size()))
        return FormError::FormsDiffer;
    const std::string_view form = brand.parseForms[code];
    // out is reset only once a form has been chosen.
    out = ReplyForm {};
    // A form starting with <m> takes its text from the match forms, and every parameter must share
    // the same match form index.
    if (form.starts_with("<m>")) {
        out.kind = ReplyKind::Match;
        const int m = defs[0]->matchForm;
        for (const auto* p : defs)
            if (p->matchForm != m)
                return FormError::FormsDiffer;
        if (m < 0 || m >= static_cast<int>(brand.matchForms.size()))
            return FormError::FormsDiffer;
        out.match = brand.matchForms[m];
        return FormError::None;
    }
    // <f>, <r> and <w> only set the kind; the second character of the form decides which.
    if (form.starts_with("<f>") || form.starts_with("<r>") || form.starts_with("<w>")) {
        out.kind = form[1] == 'f' ? ReplyKind::BodyArea
            : form[1] == 'r'      ? ReplyKind::CallerBuffer
                                  : ReplyKind::File;
        return FormError::None;
    }
    out.kind = form.starts_with("<xml>") ? ReplyKind::Xml : ReplyKind::Keyed;
    // The part between the first '[' and the last ']' describes one value. Without such a pair in
    // order it is empty, and the form fails with NoValue.
    const auto open = form.find('[');
    const auto close = form.rfind(']');
    std::string_view inner = open == std::string_view::npos || close == std::string_view::npos || close < open
        ? std::string_view {}
        : form.substr(open + 1, close - open - 1);
    // A leading '*' sets star and is not part of the key form.
    if (inner.starts_with("*")) {
        out.star = true;
        inner.remove_prefix(1);
    }
    const auto v = inner.find("<v>");
    if (v == std::string_view::npos)
        return FormError::NoValue;
    // The text before <v> is the key form; the text after it is the end marker, where (n), (r) and
    // (s) stand for newline, carriage return and space. Example: inner "<p>=<v>(n)" with a
    // parameter named "bright" gives key "bright=" and end marker "\n".
    const std::string_view keyForm = inner.substr(0, v);
    std::string marker(inner.substr(v + 3));
    for (const auto& [from, to] : { std::pair { "(n)", "\n" }, { "(r)", "\r" }, { "(s)", " " } }) {
        for (auto at = marker.find(from); at != std::string::npos; at = marker.find(from, at + 1))
            marker.replace(at, 3, to);
    }
    out.endMarker = marker;
    // Each parameter's key: the key form with its own <g> and <p>.
    for (std::size_t i = 0; i < defs.size(); ++i) {
        std::string key;
        for (std::size_t at = 0; at < keyForm.size();) {
            if (keyForm.substr(at).starts_with("<g>")) {
                key += replaceHash(groupCodeText(brand, *defs[i]), entries[params[i]].channel);
                at += 3;
            } else if (keyForm.substr(at).starts_with("<p>")) {
                key += replaceHash(defs[i]->name, entries[params[i]].channel);
                at += 3;
            } else {
                key += keyForm[at++];
            }
        }
        // Keys are cut to 128 characters.
        if (key.size() > 128)
            key.resize(128);
        out.keys.push_back(std::move(key));
        // converters stays parallel to keys and holds each parameter's value-map code.
        out.converters.push_back(defs[i]->valueMap);
    }
    return FormError::None;
}

} // namespace kernel::cgi
