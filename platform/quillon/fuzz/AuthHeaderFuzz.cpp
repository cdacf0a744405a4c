// A device's WWW-Authenticate values: the parameter reader, the choice among the values
// (split at line ends, as several headers) and the answer built from the choice.
#include "platform/quillon/HttpAuthHeader.h"

#include <QList>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace platform::quillon;
    const auto text = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)parseAuthParams(text);
    std::vector<QByteArray> values;
    for (const QByteArray& line : text.split('\n'))
        values.push_back(line);
    if (const auto challenge = pickChallenge(values)) {
        for (const std::uint32_t count : { 1u, 0xFFFFFFFFu })
            (void)authorizationFor(*challenge, "GET", "/cgi-bin/a.cgi?x=1", QStringLiteral("admin"),
                QStringLiteral("pw"), count);
    }
    return 0;
}
