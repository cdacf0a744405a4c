#pragma once
// Framing and login proof of the protocol sessions (docs/protocols.md): each message is a
// 4-byte big-endian length followed by that many bytes of one UTF-8 XML document.
#include <QByteArray>
#include <QString>

namespace platform::zephyrix {

// Neither side accepts a longer message; a peer that announces one is dropped.
inline constexpr quint32 kMaxFrameBytes = 4 * 1024 * 1024;
// The first line a client sends on a device's HTTP port to turn the connection into a session.
inline constexpr char kUpgradeToken[] = "dv-session/1";

QByteArray encodeFrame(const QByteArray& document);

enum class FrameResult { Frame, NeedMore, TooLong };
// Takes the first whole message off the front of buffer into document.
FrameResult takeFrame(QByteArray& buffer, QByteArray& document);

// Proof of the account for a login: lower-case hex of HMAC-SHA256 keyed with the password
// over the nonce the device sent, so the password itself never crosses the wire.
QByteArray loginProof(const QString& password, const QByteArray& nonce);

} // namespace platform::zephyrix
