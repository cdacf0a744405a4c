#pragma once
// HTTP authentication headers: the parameter lists of WWW-Authenticate and Authorization,
// and the client's answer to a Basic or Digest (MD5, qop "auth") challenge. The control
// remembers a device's challenge, never an account: each request answers it with its own.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace platform::quillon {

// Splits "k=v, k2="v 2"" into names (lower case) and unquoted values.
std::map<QByteArray, QByteArray> parseAuthParams(const QByteArray& text);

// What a device asked for in a 401 reply.
struct AuthChallenge {
    enum class Scheme { Basic, Digest };
    Scheme scheme = Scheme::Basic;
    QByteArray realm;
    QByteArray nonce;
    QByteArray opaque;
    bool qopAuth = false;
    bool stale = false;
};

// The challenge to answer among a reply's WWW-Authenticate values: Digest (MD5) when
// offered, else Basic. Empty when none can be answered.
std::optional<AuthChallenge> pickChallenge(const std::vector<QByteArray>& wwwAuthenticate);

// The Authorization value for one request. nonceCount is the request's use of the
// challenge's nonce, counted from 1 (Digest with qop only).
QByteArray authorizationFor(const AuthChallenge& challenge, const QByteArray& method,
    const QByteArray& target, const QString& user, const QString& password, std::uint32_t nonceCount);

} // namespace platform::quillon
