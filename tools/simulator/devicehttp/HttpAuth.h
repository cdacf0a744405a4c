#pragma once
// The device's side of HTTP authentication: Basic (RFC 7617) and Digest with MD5 and
// qop "auth" (RFC 7616), as recorders of this family ask for them.
#include "tools/simulator/devicehttp/DeviceState.h"

#include <QByteArray>
#include <QString>

#include <deque>

namespace simulator::devicehttp {

class HttpAuth {
public:
    // The WWW-Authenticate value of a 401 reply; Digest issues a fresh nonce.
    QByteArray challenge(AuthMode mode, const QString& realm);
    // True when the Authorization header proves the account for this method and target. A
    // Digest answer must count its nonce's uses upwards, so a replayed header is refused.
    bool verify(AuthMode mode, const QString& realm, const QString& user, const QString& password,
        const QByteArray& method, const QByteArray& target, const QByteArray& authorization);

    // The user name an Authorization header names (Basic or Digest), empty when none.
    static QString claimedUser(const QByteArray& authorization);

private:
    struct Nonce {
        QByteArray value;
        quint32 lastCount = 0; // the highest nonce count accepted so far
    };
    std::deque<Nonce> nonces_; // the latest nonces issued; older ones are refused
};

} // namespace simulator::devicehttp
