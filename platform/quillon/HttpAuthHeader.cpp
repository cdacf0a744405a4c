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
            ++i;
        } else {
            const qsizetype valueStart = i;
            while (i < n && text[i] != ',')
                ++i;
            value = text.mid(valueStart, i - valueStart).trimmed();
        }
        if (!name.isEmpty() && out.count(name) == 0)
            out[name] = value;
    }
    return out;
}

QByteArray authorizationFor(const QByteArray& challenge, const QByteArray& method, const QByteArray& target,
    const QString& user, const QString& password)
{
    const qsizetype digest = challenge.indexOf("Digest ");
    if (digest >= 0) {
        auto p = parseAuthParams(challenge.mid(digest + 7));
        const QByteArray algorithm = p.count("algorithm") ? p["algorithm"].toUpper() : QByteArray("MD5");
        if (algorithm != "MD5" || p["nonce"].isEmpty())
            return {};
        const QByteArray realm = p["realm"];
        const QByteArray ha1 = md5Hex(user.toUtf8() + ':' + realm + ':' + password.toUtf8());
        const QByteArray ha2 = md5Hex(method + ':' + target);
        const bool qopAuth = p.count("qop") != 0 && p["qop"].split(',').contains("auth");
        QByteArray header = "Digest username=" + quoted(user.toUtf8()) + ", realm=" + quoted(realm)
            + ", nonce=" + quoted(p["nonce"]) + ", uri=" + quoted(target) + ", algorithm=MD5";
        if (qopAuth) {
            const QByteArray cnonce = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
            const QByteArray nc = "00000001";
            header += ", qop=auth, nc=" + nc + ", cnonce=" + quoted(cnonce) + ", response="
                + quoted(md5Hex(ha1 + ':' + p["nonce"] + ':' + nc + ':' + cnonce + ":auth:" + ha2));
        } else {
            header += ", response=" + quoted(md5Hex(ha1 + ':' + p["nonce"] + ':' + ha2));
        }
        if (p.count("opaque"))
            header += ", opaque=" + quoted(p["opaque"]);
        return header;
    }
    if (challenge.startsWith("Basic") || challenge.contains(" Basic") || challenge.contains(",Basic"))
        return "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
    return {};
}

} // namespace platform::quillon
