// The simulated device's check of a client's Authorization header, in both modes, and
// the user name it reads from one.
#include "tools/simulator/devicehttp/HttpAuth.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace simulator::devicehttp;
    static HttpAuth auth = [] {
        HttpAuth a;
        (void)a.challenge(AuthMode::Digest, QStringLiteral("device"));
        return a;
    }();
    const auto header = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)HttpAuth::claimedUser(header);
    for (const AuthMode mode : { AuthMode::Basic, AuthMode::Digest })
        (void)auth.verify(mode, QStringLiteral("device"), QStringLiteral("admin"), QStringLiteral("pw"),
            "GET", "/cgi-bin/a.cgi", header);
    return 0;
}
