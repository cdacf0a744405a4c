/*
 * Builds the CGI paths, reply tags and XML body for recorder trigger and manual-recording
 * requests, and reads the account id from an answer. The trigger requests get their server and
 * channel by splitting the channel code by kChannelsPerServer.
 */
#include "viewer/events/TriggerRequests.h"

#include "common/devicecmd/XmlDocuments.h"
#include "viewer/events/EventIntake.h"

#include <charconv>

namespace viewer::events {
namespace {

std::string userData(const MDTriggerItem& item)
{
    return std::to_string(item.channelCode / kChannelsPerServer) + ","
        + std::to_string(item.channelCode % kChannelsPerServer) + "," + std::to_string(item.triggerId) + ","
        + std::to_string(item.time);
}

} // namespace

std::string CmsTriggerPath(const MDTriggerItem& item, int32_t cameraId, bool customSupport)
{
    if (customSupport)
        return "/event/cmstrigger.cgi?action=custom&camera=" + std::to_string(cameraId)
            + "&subtype=" + std::to_string(item.typeCode) + "&userdata=" + userData(item);
    // The motion form carries only the camera and timestamp, so type, trigger id and channel are
    // dropped.
    return "/event/cmstrigger.cgi?action=motion&camera=" + std::to_string(cameraId)
        + "&timestamp=" + std::to_string(item.time);
}

std::string CmsTriggerTag(const MDTriggerItem& item)
{
    return "cmstrigger," + std::to_string(item.channelCode / kChannelsPerServer) + "-"
        + std::to_string(item.channelCode % kChannelsPerServer);
}

std::string CustomEventBody(const MDTriggerItem& item, int32_t cameraId)
{
    return std::string(Module_XML::kActionXmlPrefix) + "<CMD ID=\"16395\" ><UserData>CUSTOM_SET,"
        + userData(item) + "</UserData><Param><CH>" + std::to_string(cameraId)
        + "</CH><Type>3002</Type><Index>" + std::to_string(item.typeCode) + "</Index></Param></CMD>";
}

std::string ManualRecordPath(int32_t uid, std::string_view channelList)
{
    // The channel list goes in as given, without escaping.
    return "/system/manualrecord.cgi?uid=" + std::to_string(uid) + "&camera=" + std::string(channelList)
        + "&action=1";
}

std::string ManualRecordTag(int server, std::string_view channelList)
{
    return "manualrecord," + std::to_string(server) + "-" + std::string(channelList);
}

int32_t ParseAccountId(std::string_view result)
{
    // Leading spaces and tabs, plus trailing spaces, CR and LF, are trimmed, so a space, 42, CR
    // and LF give 42.
    while (!result.empty() && (result.front() == ' ' || result.front() == '\t'))
        result.remove_prefix(1);
    while (!result.empty() && (result.back() == ' ' || result.back() == '\r' || result.back() == '\n'))
        result.remove_suffix(1);
    int32_t id = 0;
    const auto [end, ec] = std::from_chars(result.data(), result.data() + result.size(), id);
    // Any leftover character, an empty string or an out-of-range number gives 0, so "42a" gives 0.
    // A leading minus is accepted.
    if (ec != std::errc() || end != result.data() + result.size())
        return 0;
    return id;
}

} // namespace viewer::events
