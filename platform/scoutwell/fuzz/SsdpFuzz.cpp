// Any host on the segment can answer a device search: its datagram, and the description
// behind the answer's LOCATION, go to the same readers as a recorder's.
#include "platform/scoutwell/SsdpMessage.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace platform::scoutwell;
    const auto datagram = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto m = parseSsdp(datagram)) {
        if (m->startLine.isEmpty())
            __builtin_trap();
        const QUrl location(QString::fromUtf8(m->header("LOCATION")), QUrl::StrictMode);
        (void)location.port(80);
        (void)location.path(QUrl::FullyEncoded);
        (void)location.host();
        (void)m->header("USN");
        (void)m->header("ST");
    }
    (void)parseDescription(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
