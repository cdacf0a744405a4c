/*
 * Builds and reads the simple parts of XML command traffic: a device-type check, an escape or
 * unescape of the three characters '<', '&' and '"', and three readers that each load a reply,
 * locate its first RESPONSE element through the XmlReply helpers and return a result code or the
 * UserData keyword. Each reader loads its own document, so calls are independent and share no
 * state.
 */
#include "common/devicecmd/XmlDocuments.h"

#include "common/devicecmd/XmlReply.h"

namespace Module_XML {

bool IsXmlFamily(std::string_view deviceType)
{
    return deviceType == "KDT856" || deviceType == "OrlaqPro";
}

namespace {
// The search resumes after the inserted text, so a replacement is never scanned again: "&amp;amp;"
// becomes "&amp;" in one pass, not "&".
void replaceAll(std::string& s, std::string_view from, std::string_view to)
{
    size_t at = 0;
    while ((at = s.find(from, at)) != std::string::npos) {
        s.replace(at, from.size(), to);
        at += to.size();
    }
}
} // namespace

std::string XMLFilter(bool escape, std::string& text)
{
    // Unescaping works in place on the caller's string and returns a copy of it. Because of this
    // order, "&amp;lt;" ends as "&lt;", not "<".
    if (!escape) {
        replaceAll(text, "&lt;", "<");
        replaceAll(text, "&amp;", "&");
        replaceAll(text, "&quot;", "\"");
        return text;
    }
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

int32_t CheckCMDReturn(std::string_view reply)
{
    pugi::xml_document doc;
    if (!LoadReply(doc, reply))
        return -1;
    int32_t result = -1;
    // Every attribute is visited and compared without its namespace prefix, so the last RET wins.
    // A missing RESPONSE has no attributes, which leaves -1.
    for (pugi::xml_attribute a = FirstResponse(doc).first_attribute(); a; a = a.next_attribute()) {
        if (BaseName(a) == "RET") {
            const auto v = ToInt32(a.value());
            // A RET that is present but not a number ends the scan at once with -1, even if a
            // later RET is numeric.
            if (!v)
                return -1;
            result = *v;
        }
    }
    return result;
}

int16_t CheckSendRequestRet(std::string_view reply)
{
    const int32_t ret = CheckCMDReturn(reply);
    // Success is remapped to 1, which leaves 0 to mean a code that does not fit 16 bits. The -1 of
    // a failed read passes through unchanged. Example: RET 70000 gives 0.
    if (ret == 0)
        return 1;
    if (ret < INT16_MIN || ret > INT16_MAX)
        return 0;
    return static_cast<int16_t>(ret);
}

int32_t Load_GetRetCode_XML(std::string_view reply)
{
    pugi::xml_document doc;
    if (!LoadReply(doc, reply))
        return -1;
    // This reads by position, not by name: in <RESPONSE Ver ID RET> the third attribute is RET. A
    // missing third attribute yields an empty value and so -1.
    const auto v = ToInt32(NthAttribute(FirstResponse(doc), 2).value());
    return v ? *v : -1;
}

std::string GetUserData(std::string_view reply)
{
    pugi::xml_document doc;
    if (!LoadReply(doc, reply))
        return {};
    std::string keyword;
    for (const pugi::xml_node& c : Elements(FirstResponse(doc))) {
        if (BaseName(c) == "UserData") {
            const std::string_view text = c.text().get();
            // Keeps the text before the first comma, or the whole text when there is none:
            // "GetCHSt,3" gives "GetCHSt". Only direct children count, and a later UserData
            // overwrites an earlier one.
            keyword = std::string(text.substr(0, text.find(',')));
        }
    }
    return keyword;
}

} // namespace Module_XML
