#pragma once
// The SSDP messages of the device search (UPnP Device Architecture 1.1): the M-SEARCH
// request, its unicast answer, and the device description behind the answer's LOCATION.
// Both the searching control and the simulated devices use these.
#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <string_view>

namespace platform::scoutwell {

inline constexpr char kRecorderType[] = "urn:dv-station:device:Recorder:1";
inline constexpr char kDecoderType[] = "urn:dv-station:device:Decoder:1";
inline constexpr char kSearchAll[] = "ssdp:all";
inline constexpr char kMulticastGroup[] = "239.255.255.250";
inline constexpr quint16 kSsdpPort = 1900;
inline constexpr qsizetype kMaxDatagramBytes = 8 * 1024;

// hostHeader is "239.255.255.250:1900" for the real segment.
QByteArray makeSearchRequest(const QByteArray& searchTarget, int mxSeconds, const QByteArray& hostHeader);
QByteArray makeSearchResponse(
    const QByteArray& searchTarget, const QByteArray& usn, const QByteArray& location);

struct SsdpMessage {
    QByteArray startLine;
    std::map<QByteArray, QByteArray> headers; // names in upper case
    QByteArray header(const QByteArray& name) const;
};
// Empty when the datagram is no SSDP message (too long, no header end, no start line).
std::optional<SsdpMessage> parseSsdp(const QByteArray& datagram);

struct DeviceDescription {
    QString deviceType;
    QString name; // friendlyName
    QString brand; // manufacturer
    QString model; // modelName
    QString udn;
};
// Reads the device element of a description; empty when it is no such document.
std::optional<DeviceDescription> parseDescription(std::string_view xml);

} // namespace platform::scoutwell
