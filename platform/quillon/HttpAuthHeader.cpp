/*
 * Reads WWW-Authenticate values and builds the Authorization value for one request.
 * parseAuthParams splits a parameter list. parseOne turns one header value into an AuthChallenge,
 * or refuses it. pickChallenge chooses among a reply's values, preferring Digest. authorizationFor
 * then answers the chosen challenge with Basic credentials or an MD5 Digest response, adding a
 * fresh client nonce when qop "auth" was offered. No state is kept between calls.
 */
#include "platform/quillon/HttpAuthHeader.h"

#include <QCryptographicHash>
#include <QList>
#include <QRandomGenerator>

namespace platform::quillon {
namespace {

QByteArray md5Hex(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// Escapes '"' and '\' with a backslash, so a value containing them stays one quoted string: a"b
// becomes "a\"b".
QByteArray quoted(const QByteArray& value)
{
    QByteArray out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\')
            out.append('\\');
        out.append(c);
    }
    return out + '"';
}

} // namespace

// Skips blanks and commas, then reads a name up to '=' or ','. A quoted value runs to the next
// unescaped quote, taking the character after a backslash literally. An unquoted value runs to the
// next comma and is trimmed. For example realm="a,b", nonce=x gives realm a,b and nonce x.
std::map<QByteArray, QByteArray> parseAuthParams(const QByteArray& text)
{
    std::map<QByteArray, QByteArray> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == ','))
            ++i;
        const qsizetype nameStart = i;
        while (i < n && text[i] != '=' && text[i] != ',')
            ++i;
        const QByteArray name = text.mid(nameStart, i - nameStart).trimmed().toLower();
        // A token without '=' is dropped, and the outer loop goes on from the ',' or the end of
        // the text.
        if (i >= n || text[i] != '=')
            continue;
        ++i;
        QByteArray value;
        if (i < n && text[i] == '"') {
            ++i;
            while (i < n && text[i] != '"') {
                if (text[i] == '\\' && i + 1 < n)
                    ++i;
                value.append(text[i++]);
            }
            // Steps past the closing quote; an unclosed quote simply ends the value at the end of
            // the text.
            ++i;
        } else {
            const qsizetype valueStart = i;
            while (i < n && text[i] != ',')
                ++i;
            value = text.mid(valueStart, i - valueStart).trimmed();
        }
        // When a name appears more than once, its first value is kept.
        if (!name.isEmpty() && out.count(name) == 0)
            out[name] = value;
    }
    return out;
}

namespace {

// The scheme is the first word in lower case and the rest is the parameter list. Basic keeps only
// the realm, since the default scheme is Basic. Digest needs the MD5 algorithm, which is assumed
// when none is named, and a nonce. Any other scheme is refused.
std::optional<AuthChallenge> parseOne(const QByteArray& value)
{
    const QByteArray text = value.trimmed();
    const qsizetype blank = text.indexOf(' ');
    const QByteArray scheme = (blank < 0 ? text : text.left(blank)).toLower();
    auto p = parseAuthParams(blank < 0 ? QByteArray() : text.mid(blank + 1));
    AuthChallenge c;
    c.realm = p["realm"];
    if (scheme == "basic")
        return c;
    if (scheme != "digest")
        return std::nullopt;
    const QByteArray algorithm = p.count("algorithm") ? p["algorithm"].toUpper() : QByteArray("MD5");
    if (algorithm != "MD5" || p["nonce"].isEmpty())
        return std::nullopt;
    c.scheme = AuthChallenge::Scheme::Digest;
    c.nonce = p["nonce"];
    c.opaque = p["opaque"];
    c.stale = p["stale"].toLower() == "true";
    // qop may list several values: "auth,auth-int" still sets qopAuth.
    for (const QByteArray& q : p["qop"].split(','))
        c.qopAuth = c.qopAuth || q.trimmed() == "auth";
    return c;
}

} // namespace

// Returns the first Digest challenge as soon as it is found. Otherwise it returns the first Basic
// one, and values it cannot parse are skipped.
std::optional<AuthChallenge> pickChallenge(const std::vector<QByteArray>& wwwAuthenticate)
{
    std::optional<AuthChallenge> basic;
    for (const QByteArray& value : wwwAuthenticate) {
        auto c = parseOne(value);
        if (c && c->scheme == AuthChallenge::Scheme::Digest)
            return c;
        if (c && !basic)
            basic = c;
    }
    return basic;
}

QByteArray authorizationFor(const AuthChallenge& challenge, const QByteArray& method,
    const QByteArray& target, const QString& user, const QString& password, std::uint32_t nonceCount)
{
    if (challenge.scheme == AuthChallenge::Scheme::Basic)
        return "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
    const QByteArray& nonce = challenge.nonce;
    // ha1 hashes user:realm:password and ha2 hashes method:target. The response then hashes both
    // together with the nonce.
    const QByteArray ha1 = md5Hex(user.toUtf8() + ':' + challenge.realm + ':' + password.toUtf8());
    const QByteArray ha2 = md5Hex(method + ':' + target);
    QByteArray header = "Digest username=" + quoted(user.toUtf8()) + ", realm=" + quoted(challenge.realm)
        + ", nonce=" + quoted(nonce) + ", uri=" + quoted(target) + ", algorithm=MD5";
    if (challenge.qopAuth) {
        // A new random client nonce, in hex, for each header.
        const QByteArray cnonce = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        // The count is written as eight hex digits: 1 gives "00000001" and 26 gives "0000001a".
        const QByteArray nc = QByteArray::number(nonceCount, 16).rightJustified(8, '0');
        header += ", qop=auth, nc=" + nc + ", cnonce=" + quoted(cnonce)
            + ", response=" + quoted(md5Hex(ha1 + ':' + nonce + ':' + nc + ':' + cnonce + ":auth:" + ha2));
    } else {
        // Without qop the response is MD5(ha1:nonce:ha2), with no nc or cnonce.
        header += ", response=" + quoted(md5Hex(ha1 + ':' + nonce + ':' + ha2));
    }
    // The opaque value is sent back only when the device gave one.
    if (!challenge.opaque.isEmpty())
        header += ", opaque=" + quoted(challenge.opaque);
    return header;
}

} // namespace platform::quillon
