/*
 * Obtains a playback group by posting CMD documents in turn and waiting for each reply before
 * sending the next. A held group is released first and that reply is ignored. The reply to the new
 * request is read by PlayGroupIdOfReply.
 */
#include "common/devicecmd/PlayGroupRequest.h"

#include "common/devicecmd/CmdDocument.h"
#include "common/devicecmd/PlaybackCommands.h"
#include "common/devicecmd/XmlDocuments.h"
#include "platform/quillon/Quillon.h"

#include <QString>

#include <optional>
#include <string>

namespace Module_XML {
namespace {

QString q(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The reply of a waiting post, or nothing when the post failed.
std::optional<std::string> postAndWait(platform::quillon::Quillon& control, std::string_view address,
    int32_t port, std::string_view user, std::string_view password, const std::string& document)
{
    // Prefixes the document with kActionXmlPrefix and waits for the reply; a negative handle means
    // the post failed.
    const int handle = control.PostXML(
        q(address), port, q(user), q(password), 1, q(std::string(kActionXmlPrefix) + document), 1, -1);
    if (handle < 0)
        return std::nullopt;
    std::string reply = control.GetXMLReply(handle).toStdString();
    // Released after the reply has been copied, so no handle stays held.
    control.ReleaseRequest(1, handle);
    return reply;
}

} // namespace

int32_t RequestNewPlayGroupID(platform::quillon::Quillon& control, std::string_view address, int32_t port,
    std::string_view user, std::string_view password, int32_t heldGroupId)
{
    if (heldGroupId > 0) {
        CmdDocument release(NvrCommandId::RemovePlayGroupID, true);
        release.add("GroupID", heldGroupId);
        // The release's outcome is ignored; a new group is asked for either way.
        postAndWait(control, address, port, user, password, release.text());
    }
    CmdDocument request(NvrCommandId::GetPlayGroupID, true);
    request.add("KeepAlive", 0);
    const auto reply = postAndWait(control, address, port, user, password, request.text());
    // A failed post gives 0, the same "no group" value PlayGroupIdOfReply uses.
    return reply ? PlayGroupIdOfReply(*reply) : 0;
}

} // namespace Module_XML
