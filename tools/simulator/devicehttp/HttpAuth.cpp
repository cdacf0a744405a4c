/*
 * Issues 401 challenges and checks Authorization headers for Basic and Digest. challenge keeps
 * each Digest nonce in a queue of the latest kNoncesKept, and verify accepts only nonces still in
 * that queue and advances their use count. A Digest challenge must therefore come before its
 * verify, on the same HttpAuth object.
 */
#include "tools/simulator/devicehttp/HttpAuth.h"

#include "platform/quillon/HttpAuthHeader.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>

namespace simulator::devicehttp {
namespace {

constexpr std::size_t kNoncesKept = 256;

QByteArray md5Hex(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Differences are ORed over every byte rather than returning at the first mismatch, so the
    // time taken does not depend on where the bytes differ.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QByteArray HttpAuth::challenge(AuthMode mode, const QString& realm)
{
    if (mode == AuthMode::Basic)
        return "Basic realm=\"" + realm.toUtf8() + "\"";
    // Two random 64-bit values in hex without zero padding, so a nonce is up to 32 characters
    // long.
    QByteArray nonce = QByteArray::number(QRandomGenerator::global()->generate64(), 16)
        + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    nonces_.push_back({ nonce, 0 });
    if (nonces_.size() > kNoncesKept)
        nonces_.pop_front();
    return "Digest realm=\"" + realm.toUtf8() + "\", qop=\"auth\", algorithm=MD5, nonce=\"" + nonce
        + "\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"";
}

QString HttpAuth::claimedUser(const QByteArray& authorization)
{
    if (authorization.startsWith("Basic ")) {
        const QByteArray decoded = QByteArray::fromBase64(authorization.mid(6).trimmed());
        const qsizetype colon = decoded.indexOf(':');
        return QString::fromUtf8(colon < 0 ? decoded : decoded.left(colon));
    }
    if (authorization.startsWith("Digest "))
        return QString::fromUtf8(platform::quillon::parseAuthParams(authorization.mid(7))["username"]);
    return {};
}

bool HttpAuth::verify(AuthMode mode, const QString& realm, const QString& user, const QString& password,
    const QByteArray& method, const QByteArray& target, const QByteArray& authorization)
{
    if (mode == AuthMode::None)
        return true;
    if (mode == AuthMode::Basic) {
        if (!authorization.startsWith("Basic "))
            return false;
        const QByteArray expected = (user + QLatin1Char(':') + password).toUtf8().toBase64();
        return sameBytes(authorization.mid(6).trimmed(), expected);
    }
    if (!authorization.startsWith("Digest "))
        return false;
    auto p = platform::quillon::parseAuthParams(authorization.mid(7));
    // The uri is compared with the request target as received, still encoded, byte for byte.
    if (p["username"] != user.toUtf8() || p["realm"] != realm.toUtf8() || p["uri"] != target)
        return false;
    const QByteArray nonceValue = p["nonce"];
    auto nonce
        = std::find_if(nonces_.begin(), nonces_.end(), [&](const Nonce& n) { return n.value == nonceValue; });
    if (nonce == nonces_.end())
        return false;
    const QByteArray ha1 = md5Hex(user.toUtf8() + ':' + realm.toUtf8() + ':' + password.toUtf8());
    const QByteArray ha2 = md5Hex(method + ':' + p["uri"]);
    // Without qop the plain MD5(HA1:nonce:HA2) is compared; the response is lowercased because
    // md5Hex gives lowercase hex.
    if (p.count("qop") == 0)
        return sameBytes(p["response"].toLower(), md5Hex(ha1 + ':' + p["nonce"] + ':' + ha2));
    bool numeric = false;
    const quint32 count = p["nc"].toUInt(&numeric, 16);
    // nc is hex and must exceed the highest count accepted for this nonce: a first use with
    // nc=00000001 passes against 0 and stores 1, and a repeat of 00000001 is refused.
    if (p["qop"] != "auth" || !numeric || count <= nonce->lastCount)
        return false;
    const QByteArray expected
        = md5Hex(ha1 + ':' + p["nonce"] + ':' + p["nc"] + ':' + p["cnonce"] + ":auth:" + ha2);
    if (!sameBytes(p["response"].toLower(), expected))
        return false;
    // The count is stored only after the response matched, so a wrong response does not use up a
    // count.
    nonce->lastCount = count;
    return true;
}

} // namespace simulator::devicehttp
