/*
 * Builds the SSDP search request and its unicast answer as plain header text, and reads incoming
 * datagrams and device descriptions. parseSsdp cuts a datagram at the blank line that ends its
 * headers, keeps the first line as the start line, and stores each later "name: value" line under
 * its upper-cased name. header() upper-cases its argument to match those keys. parseDescription
 * loads the XML through the shared safe loader, then reads only the texts of the device element's
 * children.
 */
#include "platform/scoutwell/SsdpMessage.h"

#include "common/xml/SafeXml.h"

#include <QList>

namespace platform::scoutwell {

QByteArray makeSearchRequest(const QByteArray& searchTarget, int mxSeconds, const QByteArray& hostHeader)
{
    // Each header ends in CRLF and an empty line closes the message, which is the end that
    // parseSsdp searches for.
    return "M-SEARCH * HTTP/1.1\r\nHOST: " + hostHeader
        + "\r\nMAN: \"ssdp:discover\"\r\nMX: " + QByteArray::number(mxSeconds) + "\r\nST: " + searchTarget
        + "\r\nUSER-AGENT: Linux/6 UPnP/1.1 Drumvane/1.0\r\n\r\n";
}

QByteArray makeSearchResponse(
    const QByteArray& searchTarget, const QByteArray& usn, const QByteArray& location)
{
    return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nEXT:\r\nLOCATION: " + location
        + "\r\nSERVER: Linux/6 UPnP/1.1 DeviceSimulator/1.0\r\nST: " + searchTarget + "\r\nUSN: " + usn
        + "\r\n\r\n";
}

QByteArray SsdpMessage::header(const QByteArray& name) const
{
    // Keys were upper-cased when stored, so header("man") finds MAN. A missing header gives an
    // empty array, the same as a header that is present with no value.
    auto it = headers.find(name.toUpper());
    return it == headers.end() ? QByteArray() : it->second;
}

std::optional<SsdpMessage> parseSsdp(const QByteArray& datagram)
{
    // runSearch receives up to kMaxDatagramBytes + 1 bytes, so a datagram cut at that size is
    // refused here instead of being parsed as a shorter message.
    if (datagram.size() > kMaxDatagramBytes)
        return std::nullopt;
    const qsizetype end = datagram.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    // Lines are split on LF only, and trimmed() removes the CR left at each end. Anything after
    // the blank line, such as a body, is ignored.
    const QList<QByteArray> lines = datagram.left(end).split('\n');
    SsdpMessage message;
    message.startLine = lines.front().trimmed();
    if (message.startLine.isEmpty())
        return std::nullopt;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // A line with no colon, or one that starts with a colon, is skipped. A repeated name keeps
        // its last value.
        if (colon > 0)
            message.headers[lines[i].left(colon).trimmed().toUpper()] = lines[i].mid(colon + 1).trimmed();
    }
    return message;
}

std::optional<DeviceDescription> parseDescription(std::string_view xml)
{
    pugi::xml_document doc;
    if (!common::xml::loadSafeXml(doc, xml))
        return std::nullopt;
    // Only the device element directly under the root is read. A missing child text becomes an
    // empty string rather than a failure.
    const pugi::xml_node device = doc.document_element().child("device");
    if (!device)
        return std::nullopt;
    auto text
        = [&](const char* name) { return QString::fromUtf8(device.child(name).text().get()).trimmed(); };
    return DeviceDescription { text("deviceType"), text("friendlyName"), text("manufacturer"),
        text("modelName"), text("UDN") };
}

} // namespace platform::scoutwell
