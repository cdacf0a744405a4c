/*
 * Sends the recorder requests for playing one event: getting a play group, adding the event's
 * channel, starting playback and removing the group. Each call branches on the slot's device type.
 * XML-family recorders get command documents through PostXML, and other types get numbered
 * commands through ExecuteCommand or CreateCommand/SendCommand. SetUp releases the held group
 * before asking for a new one, and records the recorder and id in held_, which SendPlay and
 * Release read. SetUp also stores the channel that the numbered path's camera lookup reads.
 */
#include "viewer/events/EventPlayGroups.h"

#include "common/db/KDTInfo.h"
#include "common/devicecmd/CmdDocument.h"
#include "common/devicecmd/PlayGroupRequest.h"
#include "common/devicecmd/PlaybackCommands.h"
#include "common/devicecmd/XmlDocuments.h"
#include "common/devicecmd/XmlReply.h"
#include "common/log/Module_Log.h"
#include "common/time/DateTime.h"
#include "platform/quillon/Quillon.h"

#include <QString>

#include <utility>

namespace viewer::events {

namespace {

using Module_DB_Access::KDTInfo;

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Returns null for a negative index, for one at or past kMaxKDT, or for one past the span's end,
// so callers test for null instead of indexing kdts.
const KDTInfo* slotAt(std::span<const KDTInfo> kdts, int server)
{
    if (server < 0 || server >= Module_DB_Access::kMaxKDT || static_cast<size_t>(server) >= kdts.size())
        return nullptr;
    return &kdts[static_cast<size_t>(server)];
}

// A channel out of range gives camera 0 instead of reading outside iSub_ChannelID.
int cameraOf(const KDTInfo& slot, int channel)
{
    return channel >= 0 && channel < Module_DB_Access::kMaxChannel
        ? slot.iSub_ChannelID[static_cast<size_t>(channel)]
        : 0;
}

// The reply is never read: a handle of 0 or more is freed at once.
void postAndRelease(platform::quillon::Quillon& control, const KDTInfo& slot, const std::string& body)
{
    const int h = control.PostXML(q(slot.sKDT_IP), slot.iKDT_HttpPort, q(slot.sKDT_UserName),
        q(slot.sKDT_Password), 1, q(std::string(Module_XML::kActionXmlPrefix) + body), 1, -1);
    if (h >= 0)
        control.ReleaseRequest(1, h);
}

} // namespace

std::string RemovePlayGroupBody(int32_t groupId)
{
    Module_XML::CmdDocument cmd(Module_XML::NvrCommandId::RemovePlayGroupID, true);
    cmd.add("GroupID", groupId);
    return cmd.text();
}

std::string GetPlayGroupBody()
{
    Module_XML::CmdDocument cmd(Module_XML::NvrCommandId::GetPlayGroupID, true);
    cmd.add("KeepAlive", 0);
    return cmd.text();
}

std::string AddPlaybackChannelBody(std::string_view deviceType, int32_t groupId, int channel1)
{
    Module_XML::CmdDocument cmd(Module_XML::NvrCommandId::AddPlaybackChannel, true);
    cmd.add("GroupID", groupId);
    // channel1 counts from 1, as SetUp passes channel + 1. Only the KDT856 type wraps it in a
    // CHList element.
    if (deviceType == "KDT856") {
        pugi::xml_node list = Module_XML::CmdDocument::addTo(cmd.param(), "CHList", std::string_view());
        Module_XML::CmdDocument::addTo(list, "CH", channel1);
    } else {
        cmd.add("CH", channel1);
    }
    return cmd.text();
}

std::string GroupStopTimeText(int64_t seconds)
{
    const auto f = common::time::SplitDateTime(common::time::DateFromStored(seconds));
    return std::to_string(f.year) + "/" + std::to_string(f.month) + "/" + std::to_string(f.day) + " "
        + std::to_string(f.hour) + ":" + std::to_string(f.minute) + ":" + std::to_string(f.second);
}

EventPlayGroups::EventPlayGroups(platform::quillon::Quillon& control)
    : control_(control)
{
    // This sets the time-out on the control itself, so it bounds every request made through that
    // control, not only this object's.
    control_.setTimeout(kPlayGroupTimeoutSeconds);
}

void EventPlayGroups::Release(std::span<const KDTInfo> kdts, int64_t playStart)
{
    // held_ is cleared before anything is checked, so nothing is held afterwards even when the
    // slot is gone or the id is below 1. A second Release then does nothing.
    const HeldGroup old = std::exchange(held_, HeldGroup {});
    const KDTInfo* slot = slotAt(kdts, old.server);
    if (old.id < 1 || !slot)
        return;
    if (Module_XML::IsXmlFamily(slot->sKDT_DeviceType))
        postAndRelease(control_, *slot, RemovePlayGroupBody(old.id));
    else
        kdtControl(*slot, old.id, 0, GroupStopTimeText(playStart));
}

int32_t EventPlayGroups::SetUp(std::span<const KDTInfo> kdts, int server, int channel, int64_t playStart)
{
    // Release addresses the recorder that issued the old group, which may differ from `server`.
    Release(kdts, playStart);
    const KDTInfo* slot = slotAt(kdts, server);
    // For an invalid slot, Release has already cleared held_, channel_ keeps its old value, and 0
    // is returned.
    if (!slot)
        return 0;
    // channel_ must be set before kdtGroupId runs, because that call reads it to find the camera
    // id.
    channel_ = channel;
    int32_t id = 0;
    if (Module_XML::IsXmlFamily(slot->sKDT_DeviceType)) {
        id = Module_XML::RequestNewPlayGroupID(
            control_, slot->sKDT_IP, slot->iKDT_HttpPort, slot->sKDT_UserName, slot->sKDT_Password, 0);
        postAndRelease(control_, *slot, AddPlaybackChannelBody(slot->sKDT_DeviceType, id, channel + 1));
    } else {
        id = -1;
        // Up to four requests go out back to back. The loop stops at the first id of 1 or more,
        // and if all fail the last failing value is kept.
        for (int attempt = 0; attempt < kGroupRequestTries && id < 1; ++attempt)
            id = kdtGroupId(*slot);
    }
    // This is stored even when the id is below 1, so SendPlay still targets this server while
    // Release skips the remove.
    held_ = { server, id };
    return id;
}

bool EventPlayGroups::SendPlay(std::span<const KDTInfo> kdts, int64_t playStart)
{
    const KDTInfo* slot = slotAt(kdts, held_.server);
    if (!slot)
        return false;
    if (Module_XML::IsXmlFamily(slot->sKDT_DeviceType)) {
        const std::string body = std::string(Module_XML::kActionXmlPrefix)
            + Module_XML::Compose_PlaybackControl_XML(held_.id, 2, 1, 1, static_cast<int32_t>(playStart));
        control_.PostXML(q(slot->sKDT_IP), slot->iKDT_HttpPort, q(slot->sKDT_UserName),
            q(slot->sKDT_Password), 1, q(body), 0, 0);
        // The XML path returns false, so the caller does not start the clip's time from this call.
        return false;
    }
    // Numbered command 14 carries the group id, action 1 and the play start in seconds. It goes to
    // the camera of the channel that SetUp stored.
    const int h = control_.CreateCommand(0);
    control_.SetCommandParam(h, 0, QString::number(held_.id));
    control_.SetCommandParam(h, 1, QStringLiteral("1"));
    control_.SetCommandParam(h, 2, QString::number(playStart));
    control_.SendCommand(h, q(slot->sKDT_IP), slot->iKDT_HttpPort, q(slot->sKDT_UserName),
        q(slot->sKDT_Password), 1, cameraOf(*slot, channel_), 14, 1);
    control_.ReleaseRequest(0, h);
    return true;
}

int32_t EventPlayGroups::kdtGroupId(const KDTInfo& slot)
{
    // Numbered command 11 is addressed to the camera of channel_. A failed send returns -1 without
    // logging; an unparsable result is logged and also returns -1.
    const int h = control_.ExecuteCommand(q(slot.sKDT_IP), slot.iKDT_HttpPort, q(slot.sKDT_UserName),
        q(slot.sKDT_Password), 1, 11, cameraOf(slot, channel_), 1, -1);
    if (h < 0)
        return -1;
    const auto id = Module_XML::ToInt32(control_.GetCommandResult(h, 0).toStdString());
    control_.ReleaseRequest(0, h);
    if (!id) {
        Module_Log::LogError("Form_EventMonitor - GetEventPlayGroupID", "the recorder gave no group id");
        return -1;
    }
    return *id;
}

int32_t EventPlayGroups::kdtControl(
    const KDTInfo& slot, int32_t groupId, int action, const std::string& timeText)
{
    // Returns 0 when the command could not be sent. Returns -1 when the reply lacks "OK" or has no
    // second line that parses. Otherwise returns the number on the second line.
    const int h = control_.CreateCommand(0);
    control_.SetCommandParam(h, 0, QString::number(groupId));
    control_.SetCommandParam(h, 1, QString::number(action));
    control_.SetCommandParam(h, 2, q(timeText));
    const int r = control_.SendCommand(
        h, q(slot.sKDT_IP), slot.iKDT_HttpPort, q(slot.sKDT_UserName), q(slot.sKDT_Password), 1, 0, 14, 1);
    if (r < 0) {
        control_.ReleaseRequest(0, h);
        return 0;
    }
    const QString reply = control_.GetCommandReply(h);
    control_.ReleaseRequest(0, h);
    if (!reply.contains(QLatin1String("OK")))
        return -1;
    // A reply of "OK\n12" gives 12, and "OK" alone gives -1.
    const auto lines = reply.split(QLatin1Char('\n'));
    return lines.size() > 1 ? Module_XML::ToInt32(lines[1].trimmed().toStdString()).value_or(-1) : -1;
}

} // namespace viewer::events
