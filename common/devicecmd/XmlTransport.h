#pragma once
// The synchronous sender of one XML command: the CMD document posted as an ActionXmlBody
// through the CGI command control, the reply read and the request released before it
// returns. Used on the user-interface thread; it blocks until the reply is in or the
// 60-second time-out has passed.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::quillon {
class Quillon;
}

namespace Module_PublicFunction {

// The reply text, or empty when the control refused the request or it failed. The body is
// "type=action&xml=" and the document as it stands; the control encodes it for the wire.
// wait and eventFlag are handed to the control unchanged (1 and 1 for a read reply).
std::string SendXMLWithTranmit(platform::quillon::Quillon& control, std::string_view address, int32_t port,
    std::string_view user, std::string_view password, int32_t mode, std::string_view document, int32_t wait,
    int32_t eventFlag);
// The same with its own wait for the reply; the control's time-out is 60 seconds again after.
std::string SendXMLWithTranmit(platform::quillon::Quillon& control, std::string_view address, int32_t port,
    std::string_view user, std::string_view password, int32_t mode, std::string_view document, int32_t wait,
    int32_t eventFlag, int32_t timeout_s);

} // namespace Module_PublicFunction
