/*
 * Runs one blocking SSDP search. runSearch sends an M-SEARCH to each target from one UDP socket,
 * then collects "200" answers until a window of mxSeconds plus one second ends or kMaxDevices
 * distinct devices have answered. After that it fetches and parses each answer's description in
 * turn, each over a new TCP connection. Answers are kept only when LOCATION is plain http at the
 * sender's own address, and they are deduplicated by USN, or by LOCATION when USN is empty.
 * Devices whose description fails to fetch or parse are left out of the result.
 */
#include "platform/scoutwell/SsdpSearch.h"

#include "platform/scoutwell/SsdpMessage.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QUrl>

#include <set>

namespace platform::scoutwell {
namespace {

// A reply that grows past this size is dropped whole in fetchDescription, not truncated.
constexpr qint64 kMaxDescriptionBytes = 64 * 1024;
constexpr int kMaxDevices = 256;

struct Answer {
    QHostAddress from;
    QUrl location;
    QByteArray usn;
};

// GET of a description over HTTP/1.0, read until the device closes; empty on any failure.
QByteArray fetchDescription(const QUrl& url, int timeoutMs)
{
    QTcpSocket socket;
    // One deadline covers both the connect and the read, so a slow connect leaves less time for
    // the body.
    QDeadlineTimer deadline(timeoutMs);
    socket.connectToHost(url.host(), static_cast<quint16>(url.port(80)));
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        return {};
    const QByteArray path
        = url.path(QUrl::FullyEncoded).isEmpty() ? QByteArray("/") : url.path(QUrl::FullyEncoded).toUtf8();
    socket.write("GET " + path + " HTTP/1.0\r\nHost: " + url.host().toUtf8() + ':'
        + QByteArray::number(url.port(80)) + "\r\nConnection: close\r\n\r\n");
    QByteArray reply;
    // With HTTP/1.0 and Connection: close the body ends when the device closes. The loop stops as
    // soon as no data arrives in time, which covers both a closed socket and a stalled one.
    while (!deadline.hasExpired()) {
        if (!socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        reply += socket.readAll();
        if (reply.size() > kMaxDescriptionBytes)
            return {};
    }
    reply += socket.readAll();
    const qsizetype end = reply.indexOf("\r\n\r\n");
    // The status is read at a fixed offset after "HTTP/1.x ": for "HTTP/1.1 200 OK", mid(9, 3) is
    // "200". No other header is examined, and the body is everything after the blank line.
    if (end < 0 || !reply.startsWith("HTTP/1.") || reply.mid(9, 3) != "200")
        return {};
    return reply.mid(end + 4);
}

} // namespace

std::vector<FoundDevice> runSearch(const SearchSettings& settings)
{
    std::vector<SearchTarget> targets = settings.targets;
    if (targets.empty())
        targets.push_back({ QHostAddress(QString::fromLatin1(kMulticastGroup)), kSsdpPort });

    QUdpSocket socket;
    // Port 0 lets the system pick a free port, and the unicast answers come back to it.
    if (!socket.bind(QHostAddress::AnyIPv4, 0))
        return {};
    // SSDP's recommended hop limit keeps the search on the local segment.
    socket.setSocketOption(QAbstractSocket::MulticastTtlOption, 2);
    for (const SearchTarget& target : targets) {
        const QByteArray host = target.address.toString().toUtf8() + ':' + QByteArray::number(target.port);
        socket.writeDatagram(
            makeSearchRequest(settings.searchTarget, settings.mxSeconds, host), target.address, target.port);
    }

    std::vector<Answer> answers;
    std::set<QByteArray> seen;
    // With the default mxSeconds of 2, answers are gathered for 3 seconds.
    QDeadlineTimer window((settings.mxSeconds + 1) * 1000);
    while (!window.hasExpired() && static_cast<int>(answers.size()) < kMaxDevices) {
        // When nothing arrives before the window ends, the loop goes round once more and the
        // expired window stops it.
        if (!socket.hasPendingDatagrams()
            && !socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, window.remainingTime()))))
            continue;
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket.receiveDatagram(kMaxDatagramBytes + 1);
            const auto message = parseSsdp(datagram.data());
            if (!message || !message->startLine.startsWith("HTTP/1.1 200"))
                continue;
            const QUrl location(QString::fromUtf8(message->header("LOCATION")), QUrl::StrictMode);
            // Descriptions are read only from the device that answered, never from another host.
            if (!location.isValid() || location.scheme() != QLatin1String("http")
                || QHostAddress(location.host()) != QHostAddress(datagram.senderAddress().toIPv4Address()))
                continue;
            const QByteArray usn = message->header("USN");
            // A device that answers twice is fetched only once.
            const QByteArray key = usn.isEmpty() ? location.toEncoded() : usn;
            if (!seen.insert(key).second)
                continue;
            answers.push_back({ datagram.senderAddress(), location, usn });
        }
    }

    std::vector<FoundDevice> found;
    for (const Answer& answer : answers) {
        const QByteArray body = fetchDescription(answer.location, settings.descriptionTimeoutMs);
        const auto description = parseDescription(std::string_view(body.constData(), body.size()));
        if (!description)
            continue;
        // The address is rebuilt from its IPv4 value so it prints as a plain dotted address. The
        // port falls back to 80 when LOCATION has none.
        found.push_back({ QHostAddress(answer.from.toIPv4Address()).toString(), answer.location.port(80),
            description->name, description->brand, description->model, description->deviceType,
            QString::fromUtf8(answer.usn) });
    }
    return found;
}

} // namespace platform::scoutwell
