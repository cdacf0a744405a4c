// A server's WWW-Authenticate value: the parameter reader, and the answer built from it.
#include "platform/quillon/HttpAuthHeader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace platform::quillon;
    const auto challenge = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)parseAuthParams(challenge);
    (void)authorizationFor(
        challenge, "GET", "/cgi-bin/a.cgi?x=1", QStringLiteral("admin"), QStringLiteral("pw"));
    return 0;
}
