/*
 * Percent-encodes text and decodes it again. Escape reads the input as UTF-8, keeps ASCII letters,
 * digits and @*_+-./, writes other UTF-16 units below 256 as %XX and the rest as %uXXXX. Unescape
 * reverses both forms, passes anything else through unchanged, and returns UTF-8.
 */
#include "common/devicecmd/EscapeText.h"

#include <QString>

namespace Module_PublicFunction {
namespace {

bool keeps(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'@'
        || c == u'*' || c == u'_' || c == u'+' || c == u'-' || c == u'.' || c == u'/';
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The value of count hexadecimal digits at from; -1 when one is missing or no digit.
int hexRun(const QString& s, qsizetype from, int count)
{
    // Bounds are checked first, so a sequence cut short at the end of the text is never read past
    // its end.
    if (from + count > s.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const int d = hexValue(s[from + i]);
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

} // namespace

std::string Escape(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QString in = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    std::string out;
    // Only a capacity hint; a %u unit takes six bytes.
    out.reserve(text.size() * 3);
    for (const QChar qc : in) {
        const char16_t c = qc.unicode();
        if (keeps(c)) {
            out += static_cast<char>(c);
        } else if (c < 256) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += "%u";
            out += kHex[(c >> 12) & 0xF];
            out += kHex[(c >> 8) & 0xF];
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string Unescape(std::string_view text)
{
    const QString in = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size();) {
        // %uXXXX is tried first. If four hex digits don't follow, the same '%' is retried as %XX,
        // and if both fail it is kept as a literal character, so "%4" at the end or "%zz" stay as
        // they are.
        if (in[i] == u'%') {
            if (i + 1 < in.size() && in[i + 1] == u'u') {
                const int unit = hexRun(in, i + 2, 4);
                if (unit >= 0) {
                    out += QChar(static_cast<char16_t>(unit));
                    i += 6;
                    continue;
                }
            }
            const int unit = hexRun(in, i + 1, 2);
            if (unit >= 0) {
                out += QChar(static_cast<char16_t>(unit));
                i += 3;
                continue;
            }
        }
        out += in[i];
        ++i;
    }
    return out.toStdString();
}

} // namespace Module_PublicFunction
