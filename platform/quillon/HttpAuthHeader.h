#pragma once
// HTTP authentication headers: the parameter lists of WWW-Authenticate and Authorization,
// and the client's answer to a Basic or Digest (MD5, qop "auth") challenge. The control
// answers challenges itself, per request, so that no account is ever cached for a host.
#include <QByteArray>
#include <QString>

#include <map>

namespace platform::quillon {

// Splits "k=v, k2="v 2"" into names (lower case) and unquoted values.
std::map<QByteArray, QByteArray> parseAuthParams(const QByteArray& text);

// The Authorization value that answers challenge (a WWW-Authenticate value) for one
// request; Digest is preferred when offered. Empty for other schemes.
QByteArray authorizationFor(const QByteArray& challenge, const QByteArray& method, const QByteArray& target,
    const QString& user, const QString& password);

} // namespace platform::quillon
