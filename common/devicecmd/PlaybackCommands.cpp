/*
 * Builds playback and manual-record CMD documents with CmdDocument and reads group ids and the
 * fisheye mode from replies with pugixml. Each reader returns a neutral value (0 or empty) when
 * the reply does not load. PlayGroupIdOfReply combines the return code with the GroupID, so only a
 * granted group comes out above 0.
 */
#include "common/devicecmd/PlaybackCommands.h"

#include "common/devicecmd/CmdDocument.h"
#include "common/devicecmd/XmlDocuments.h"
#include "common/devicecmd/XmlReply.h"

#include <algorithm>

namespace Module_XML {

std::string Compose_PlaybackControl_XML(
    int32_t groupId, int16_t action, int16_t direction, int16_t speed, int32_t time)
{
    CmdDocument cmd(NvrCommandId::PlaybackControl);
    cmd.add("GroupID", groupId).add("Action", action).add("Direction", direction).add("Speed", speed);
    cmd.add("Time", time);
    return cmd.text();
}

std::string Compose_ManualRecord_XML(int16_t serverIndex, std::string_view channelList, bool start)
{
    CmdDocument cmd(start ? NvrCommandId::StartManualRecord : NvrCommandId::StopManualRecord);
    cmd.userData(std::to_string(serverIndex));
    // CHList is added even when the list is empty, so the document always carries it.
    pugi::xml_node list = CmdDocument::addTo(cmd.param(), "CHList", std::string_view());
    for (const std::string& item : SplitFields(channelList, ','))
        if (!item.empty())
            CmdDocument::addTo(list, "CH", item);
    return cmd.text();
}

int32_t Load_PlaybackGroupID_XML(std::string_view reply)
{
    pugi::xml_document doc;
    if (!LoadReply(doc, reply))
        return 0;
    int32_t id = 0;
    // When several GroupID elements appear, the last numeric one wins; a non-numeric one ends the
    // read with -1.
    for (const pugi::xml_node& c : Elements(FirstResponse(doc))) {
        if (BaseName(c) != "GroupID")
            continue;
        const auto v = ToInt32(c.text().get());
        if (!v)
            return -1;
        id = *v;
    }
    return id;
}

int32_t PlayGroupIdOfReply(std::string_view reply)
{
    const int32_t ret = Load_GetRetCode_XML(reply);
    // Example: RET 2001 gives -2001, which PlayGroupRefusalText maps to the no-resource text.
    if (ret > 0)
        return -ret;
    if (ret < 0)
        return 0;
    // Clamped at 0, so a -1 from an unreadable GroupID cannot pass for a refusal code.
    return std::max(Load_PlaybackGroupID_XML(reply), 0);
}

int32_t PlayGroupRefusalText(int32_t groupId)
{
    return groupId == -kNoPlaybackResource ? kTextNoPlaybackResource : kTextPlaybackRequestFailed;
}

std::string Load_GetFishEyeMode(std::string_view reply)
{
    pugi::xml_document doc;
    if (!LoadReply(doc, reply))
        return {};
    std::string mode;
    // The last Mode4FishEye element wins.
    for (const pugi::xml_node& c : Elements(FirstResponse(doc)))
        if (BaseName(c) == "Mode4FishEye")
            mode = c.text().get();
    return mode;
}

} // namespace Module_XML
