/*
 * Byte-level encoders for what the CGI control sends. Form values escape every byte outside the
 * unreserved set. Request targets keep reserved characters and valid escapes, and escape
 * everything else. The host check accepts an IP literal or a name of ASCII letters, digits, '-'
 * and '.'. Each function works on the UTF-8 bytes of a QString, so one non-ASCII character becomes
 * several %XX escapes.
 */
#include "platform/quillon/FormEncoding.h"

#include <QHostAddress>

namespace platform::quillon {
namespace {

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Characters allowed unencoded in a path or query besides the unreserved ones (RFC 3986).
bool isTargetChar(unsigned char c)
{
    static constexpr std::string_view kAllowed = "!$&'()*+,;=:@/?";
    return isUnreserved(c) || kAllowed.find(static_cast<char>(c)) != std::string_view::npos;
}

// Writes the high nibble first, in upper-case hex: a space (0x20) becomes "%20", and the UTF-8
// bytes C3 A9 of "é" become "%C3%A9".
void appendEscaped(QByteArray& out, unsigned char c)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.append('%');
    out.append(kHex[c >> 4]);
    out.append(kHex[c & 0x0F]);
}

} // namespace

QByteArray percentEncodeFormValue(const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    // In the worst case every byte becomes three characters.
    out.reserve(utf8.size() * 3);
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c))
            out.append(ch);
        else
            appendEscaped(out, c);
    }
    return out;
}

QByteArray actionXmlWireBody(const QString& actionXmlBody)
{
    const QString prefix = QString::fromLatin1(kActionXmlPrefix);
    const QString document
        = actionXmlBody.startsWith(prefix) ? actionXmlBody.mid(prefix.size()) : actionXmlBody;
    return QByteArray(kActionXmlPrefix) + percentEncodeFormValue(document);
}

std::optional<QByteArray> requestTarget(const QString& pathAndQuery)
{
    const QByteArray utf8 = pathAndQuery.toUtf8();
    if (utf8.isEmpty() || utf8.front() != '/')
        return std::nullopt;
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // A '%' is kept only when two hex digits follow it, and i + 2 < size keeps both reads in
        // range. For example "%2F" stays as written, "%zz" becomes "%25zz", and a '%' at the end
        // becomes "%25".
        if (c == '%' && i + 2 < utf8.size() && isHex(utf8[i + 1]) && isHex(utf8[i + 2]))
            out.append(utf8[i]);
        else if (c != '%' && isTargetChar(c))
            out.append(utf8[i]);
        else
            appendEscaped(out, c);
    }
    return out;
}

bool isUsableHost(const QString& address)
{
    // 253 characters is the longest DNS name.
    if (address.isEmpty() || address.size() > 253)
        return false;
    // IPv4 and IPv6 literals are accepted as QHostAddress parses them, including the colons that
    // the name check below would refuse.
    if (QHostAddress probe; probe.setAddress(address))
        return true;
    // Any other character, such as ':', '/', '@', '?' or a blank, refuses the address, so a name
    // cannot change which URL is requested.
    for (QChar ch : address) {
        const char16_t c = ch.unicode();
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace platform::quillon
