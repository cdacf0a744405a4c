/*
 * Checks whether a text is a strict dotted IPv4 address and, when it is not, hands it to the
 * host-name resolver. A dotted address passes through unchanged. If the lookup throws, the
 * exception is logged and the original text is returned.
 */
#include "common/text/AddressText.h"

#include "common/log/Module_Log.h"
#include "common/text/Module_GetIpbyName.h"

#include <exception>

namespace Module_PublicFunction {
namespace {

// With at most three digits the value stays below 1000, so the int cannot overflow. A non-digit
// fails before the leading-zero test is reached.
bool isOctet(std::string_view part)
{
    if (part.empty() || part.size() > 3)
        return false;
    int value = 0;
    for (char c : part) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (part.size() > 1 && part.front() == '0')
        return false;
    return value <= 255;
}

} // namespace

bool CheckIP(std::string_view text)
{
    int parts = 0;
    for (;;) {
        const size_t dot = text.find('.');
        // substr(0, npos) takes the rest of the text as the last part. For example, "1.2.3.4.5"
        // fails when its fifth part raises parts to 5.
        if (!isOctet(text.substr(0, dot)) || ++parts > 4)
            return false;
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    return parts == 4;
}

std::string proTrandferIPAddress(std::string_view text)
{
    try {
        if (CheckIP(text))
            return std::string(text);
        return Module_GetIpbyName::GetIPFromHostName(text);
    } catch (const std::exception& e) {
        Module_Log::LogError("Module_PublicFunction - proTrandferIPAddress", e.what());
        return std::string(text);
    }
}

} // namespace Module_PublicFunction
