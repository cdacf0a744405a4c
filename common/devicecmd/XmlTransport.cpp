/*
 * Posts one XML command to a recorder through the control and hands back the reply text. Each call
 * sets the control's time-out and posts "type=action&xml=" followed by the document. On a valid
 * handle it then reads the reply and releases the handle, so no request stays held afterwards.
 */
#include "common/devicecmd/XmlTransport.h"

#include "common/devicecmd/XmlDocuments.h"
#include "platform/quillon/Quillon.h"

namespace Module_PublicFunction {
namespace {
constexpr int kTimeout_s = 60;

// The length is passed explicitly because a string_view need not end in a null.
QString q(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

std::string SendXMLWithTranmit(platform::quillon::Quillon& control, std::string_view address, int32_t port,
    std::string_view user, std::string_view password, int32_t mode, std::string_view document, int32_t wait,
    int32_t eventFlag)
{
    control.setTimeout(kTimeout_s);
    const QString body = q(Module_XML::kActionXmlPrefix) + q(document);
    const int handle = control.PostXML(q(address), port, q(user), q(password), mode, body, wait, eventFlag);
    // A negative handle means no request exists, so there is nothing to read or release.
    if (handle < 0)
        return {};
    std::string reply = control.GetXMLReply(handle).toStdString();
    control.ReleaseRequest(1, handle);
    return reply;
}

std::string SendXMLWithTranmit(platform::quillon::Quillon& control, std::string_view address, int32_t port,
    std::string_view user, std::string_view password, int32_t mode, std::string_view document, int32_t wait,
    int32_t eventFlag, int32_t timeout_s)
{
    control.setTimeout(timeout_s);
    const QString body = q(Module_XML::kActionXmlPrefix) + q(document);
    const int handle = control.PostXML(q(address), port, q(user), q(password), mode, body, wait, eventFlag);
    // The time-out is restored right after the post and before the handle is checked, so even a
    // refused request leaves the control at 60 seconds.
    control.setTimeout(kTimeout_s);
    if (handle < 0)
        return {};
    std::string reply = control.GetXMLReply(handle).toStdString();
    control.ReleaseRequest(1, handle);
    return reply;
}

} // namespace Module_PublicFunction
