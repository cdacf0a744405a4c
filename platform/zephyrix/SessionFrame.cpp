/*
 * Builds and takes apart the length-prefixed frames of a session and computes the login proof.
 */
#include "platform/zephyrix/SessionFrame.h"

#include <QMessageAuthenticationCode>
#include <QtEndian>

namespace platform::zephyrix {

QByteArray encodeFrame(const QByteArray& document)
{
    QByteArray out(4, '\0');
    // A 4-byte document gets the header 00 00 00 04 in front of its bytes.
    qToBigEndian(static_cast<quint32>(document.size()), out.data());
    out += document;
    return out;
}

FrameResult takeFrame(QByteArray& buffer, QByteArray& document)
{
    if (buffer.size() < 4)
        return FrameResult::NeedMore;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    // The length is judged before its bytes arrive, so an oversize announcement is refused without
    // buffering the body.
    if (length > kMaxFrameBytes)
        return FrameResult::TooLong;
    if (static_cast<quint64>(buffer.size()) < 4ULL + length)
        return FrameResult::NeedMore;
    document = buffer.mid(4, length);
    buffer.remove(0, 4 + static_cast<qsizetype>(length));
    return FrameResult::Frame;
}

QByteArray loginProof(const QString& password, const QByteArray& nonce)
{
    return QMessageAuthenticationCode::hash(nonce, password.toUtf8(), QCryptographicHash::Sha256).toHex();
}

} // namespace platform::zephyrix
