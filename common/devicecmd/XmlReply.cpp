/*
 * Turns reply text into a pugixml document through the shared safe loader and offers small helpers
 * over it. They find the first RESPONSE element, give names with any namespace prefix dropped,
 * pick attributes by position, list element-only children and read integers strictly. Callers load
 * once with LoadReply, then pass the returned nodes and attribute values to the other helpers.
 * Those nodes stay valid only while the document lives, and nothing here keeps state between
 * calls.
 */
#include "common/devicecmd/XmlReply.h"

#include "common/xml/SafeXml.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace Module_XML {

bool LoadReply(pugi::xml_document& doc, std::string_view text)
{
    return common::xml::loadSafeXml(doc, text);
}

pugi::xml_node FirstResponse(const pugi::xml_document& doc)
{
    // find_node searches depth-first through the whole document, so a RESPONSE nested inside
    // another element is found too. The name match is exact and case-sensitive, with no prefix
    // stripping.
    return doc.find_node([](const pugi::xml_node& n) {
        return n.type() == pugi::node_element && std::strcmp(n.name(), "RESPONSE") == 0;
    });
}

namespace {
std::string_view afterPrefix(const char* name)
{
    const std::string_view s(name);
    const auto colon = s.find(':');
    // Only the first colon counts: "a:RET" gives "RET" and "a:b:c" gives "b:c".
    return colon == std::string_view::npos ? s : s.substr(colon + 1);
}
} // namespace

std::string_view BaseName(const pugi::xml_node& node)
{
    return afterPrefix(node.name());
}
std::string_view BaseName(const pugi::xml_attribute& attribute)
{
    return afterPrefix(attribute.name());
}

pugi::xml_attribute NthAttribute(const pugi::xml_node& node, int n)
{
    pugi::xml_attribute a = node.first_attribute();
    // An n of 0 or below returns the first attribute. Running out of attributes early stops on the
    // empty attribute.
    for (int i = 0; a && i < n; ++i)
        a = a.next_attribute();
    return a;
}

pugi::xml_node FirstElement(const pugi::xml_node& node)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            return c;
    return {};
}

// The handles point into the document and must not outlive it.
std::vector<pugi::xml_node> Elements(const pugi::xml_node& node)
{
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            out.push_back(c);
    return out;
}

std::string_view Trim(std::string_view text)
{
    // Only space, tab, CR and LF count as blanks.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<int32_t> ToInt32(std::string_view text)
{
    text = Trim(text);
    // std::from_chars rejects a leading '+', so it is dropped here.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    // The text is read as a 64-bit value and range-checked explicitly. Trailing characters, as in
    // "12a", fail the end check.
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<int16_t> ToInt16(std::string_view text)
{
    const auto v = ToInt32(text);
    if (!v || *v < std::numeric_limits<int16_t>::min() || *v > std::numeric_limits<int16_t>::max())
        return std::nullopt;
    return static_cast<int16_t>(*v);
}

std::optional<int32_t> ToInt32Rounded(std::string_view text)
{
    text = Trim(text);
    std::string_view digits = text;
    // The sign is removed only for the digit check; text itself keeps it for the later parse.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    const auto point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction
        = point == std::string_view::npos ? std::string_view {} : digits.substr(point + 1);
    const auto allDigits
        = [](std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; };
    // An empty part counts as all digits, so ".5" and "5." pass while "." and "" do not. "1e3"
    // fails on the 'e'.
    if (whole.empty() && fraction.empty())
        return std::nullopt;
    if (!allDigits(whole) || !allDigits(fraction))
        return std::nullopt;
    // Whole numbers go through the strict integer path, which keeps its sign handling.
    if (point == std::string_view::npos)
        return ToInt32(text);
    // text cannot be empty here because one of its parts has digits. The '+' is dropped again
    // because the floating-point from_chars also rejects it.
    std::string plain(text.front() == '+' ? text.substr(1) : text);
    double value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec != std::errc() || end != plain.data() + plain.size())
        return std::nullopt;
    const double rounded = std::nearbyint(value); // the default mode rounds halves to even
    // The range is checked on the double before the cast, since a cast of an out-of-range value is
    // undefined. For example, "3000000000.5" gives nullopt.
    if (rounded < std::numeric_limits<int32_t>::min() || rounded > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(rounded);
}

std::optional<int16_t> ToInt16Rounded(std::string_view text)
{
    const auto v = ToInt32Rounded(text);
    // "32767.6" rounds to 32768 and is refused here, while "-32768.4" rounds to -32768 and fits.
    if (!v || *v < std::numeric_limits<int16_t>::min() || *v > std::numeric_limits<int16_t>::max())
        return std::nullopt;
    return static_cast<int16_t>(*v);
}

std::vector<std::string> SplitFields(std::string_view text, char separator)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        // Each separator ends one field, so n separators give n+1 fields: "a," gives "a" and "".
        const size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

} // namespace Module_XML
