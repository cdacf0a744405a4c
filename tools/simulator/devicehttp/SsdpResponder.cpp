/*
 * Answers SSDP discovery from one UDP socket. listen binds the socket, shared and joined to the
 * multicast group when asked. Each readyRead drains all queued datagrams and replies by unicast
 * only to an M-SEARCH with MAN "ssdp:discover" whose target matches this device. The config and
 * HTTP port are read again for every datagram.
 */
#include "tools/simulator/devicehttp/SsdpResponder.h"

#include "platform/scoutwell/SsdpMessage.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace simulator::devicehttp {

namespace ssdp = platform::scoutwell;

SsdpResponder::SsdpResponder(std::shared_ptr<DeviceState> state, QObject* parent)
    : QObject(parent)
    , state_(std::move(state))
    , socket_(new QUdpSocket(this))
{
    connect(socket_, &QUdpSocket::readyRead, this, &SsdpResponder::onReadyRead);
}

bool SsdpResponder::listen(const QHostAddress& address, quint16 port, bool joinMulticast)
{
    // Sharing the address lets other listeners on the host bind the SSDP port too; a loopback test
    // binds it plainly.
    const auto mode = joinMulticast ? QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint
                                    : QUdpSocket::DefaultForPlatform;
    if (!socket_->bind(address, port, mode))
        return false;
    if (joinMulticast)
        socket_->joinMulticastGroup(QHostAddress(QString::fromLatin1(ssdp::kMulticastGroup)));
    return true;
}

quint16 SsdpResponder::port() const
{
    return socket_->localPort();
}

void SsdpResponder::onReadyRead()
{
    while (socket_->hasPendingDatagrams()) {
        // The buffer is one byte over the limit, so an oversized datagram comes in longer than the
        // limit instead of cut to exactly its size.
        const QNetworkDatagram datagram = socket_->receiveDatagram(ssdp::kMaxDatagramBytes + 1);
        const auto message = ssdp::parseSsdp(datagram.data());
        if (!message || !message->startLine.startsWith("M-SEARCH ")
            || message->header("MAN") != "\"ssdp:discover\"")
            continue;
        const DeviceConfig config = state_->config();
        const QByteArray ownType
            = config.kind == DeviceKind::Recorder ? ssdp::kRecorderType : ssdp::kDecoderType;
        const QByteArray wanted = message->header("ST");
        const QByteArray uuid = "uuid:" + config.uuid.toUtf8();
        if (wanted != ownType && wanted != ssdp::kSearchAll && wanted != "upnp:rootdevice" && wanted != uuid)
            continue;
        // A search-all is answered with the device's own type as ST. The USN is then the uuid
        // followed by "::" and that type.
        const QByteArray st = wanted == ssdp::kSearchAll ? ownType : wanted;
        // LOCATION uses the configured address, not the one the request arrived on.
        const QByteArray location = "http://" + config.address.toString().toUtf8() + ':'
            + QByteArray::number(state_->httpPort()) + "/upnp/description.xml";
        socket_->writeDatagram(ssdp::makeSearchResponse(st, uuid + "::" + st, location),
            datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()));
    }
}

} // namespace simulator::devicehttp
