/*
 * Reads recorder event-trigger settings and pushes them back along two paths. For "KDT" recorders,
 * GetKDTMDData reads the basic-event CGI answer into iTriggerState, and SetEventTriggerToNVR sends
 * custom-event or camera trigger parameters and judges the text reply. For "KDT856" recorders,
 * ChangeCHEventActionEnable switches the action list in memory. SetEventTriggerTo800 first reads
 * the list if needed, then sends the motion switches, action list, status query and reload as XML
 * commands, and finally rereads the state. The record's lActionListResult decides whether a switch
 * edits the list, starts a new one or is queued.
 */
#include "setup/deviceproto/EventTrigger.h"

#include "common/devicecmd/ModuleCGI.h"
#include "common/devicecmd/XmlDocuments.h"
#include "common/devicecmd/XmlReply.h"
#include "common/devicecmd/XmlTransport.h"
#include "common/lang/LangText.h"
#include "setup/deviceproto/RecorderCgi.h"
#include "setup/deviceproto/ServiceCommands.h"

#include <algorithm>

namespace Module_GridProcess {

using Module_PublicFunction::GetLangText;
using Module_XML::CHEventAction;
using Module_XML::kActionListEmpty;
using Module_XML::kActionListRead;
using Module_XML::kEventCameraMotion;

namespace {

// Passed to Reload_Config_XML after an event push.
constexpr int16_t kReloadAfterEvents = 5;

ModuleCGI::CgiTarget targetOf(const KDTInfo& server)
{
    return { server.sKDT_IP, server.iKDT_HttpPort, server.sKDT_UserName, server.sKDT_Password };
}

// The reply of one XML command, or nullopt when it fails the check by code.
std::optional<std::string> sendChecked(Quillon& control, const KDTInfo& server, const std::string& document)
{
    // An empty reply and a negative CheckSendRequestRet both count as failure.
    std::string reply = Module_PublicFunction::SendXMLWithTranmit(control, server.sKDT_IP,
        server.iKDT_HttpPort, server.sKDT_UserName, server.sKDT_Password, 1, document, 1, 1);
    if (reply.empty() || Module_XML::CheckSendRequestRet(reply) < 0)
        return std::nullopt;
    return reply;
}

// A new entry gets action group 1 and DO duration 10; every other field is 0.
CHEventAction newEntry(int16_t ch, int32_t event, int16_t enable)
{
    CHEventAction e;
    e.CH = ch;
    e.Event = event;
    e.Enable = enable;
    e.ActionGroup = 1;
    e.DODuration = 10;
    return e;
}

// Changes every entry with this channel and event, not only the first. When none matched,
// switching off adds nothing. Switching on copies the channel's first entry, keeping its group and
// outputs, then overrides CH, Event and Enable. A channel with no entries gets newEntry's
// defaults. For example, turning on event 2001 for channel 3, whose only entry is a 3002 in group
// 2, appends a group-2 entry for 2001.
void switchOnReadList(KDTMDData& record, int16_t ch, int32_t event, int16_t enable)
{
    auto& list = record.CHEventActionList;
    bool found = false;
    for (CHEventAction& a : list) { // a recorder may list one event in several groups
        if (a.CH == ch && a.Event == event) {
            a.Enable = enable;
            found = true;
        }
    }
    if (found || enable != 1)
        return;
    const auto same
        = std::find_if(list.begin(), list.end(), [ch](const CHEventAction& a) { return a.CH == ch; });
    CHEventAction e = same != list.end() ? *same : newEntry(ch, event, enable);
    e.CH = ch;
    e.Event = event;
    e.Enable = enable;
    list.push_back(e);
}

// Reads the recorder's list when it was never read and applies the switches made before.
bool ensureListRead(Quillon& control, const KDTInfo& server, KDTMDData& record)
{
    // A list already read is taken as current and not fetched again.
    if (record.lActionListResult == kActionListRead)
        return true;
    const int32_t r = GetCHEventAction(control, server, record);
    record.lActionListResult = r;
    if (r != kActionListRead && r != kActionListEmpty)
        return false;
    // An empty reply (2) counts as readable. The list is cleared here because Load_CHEventAct_XML
    // keeps the old list in that case.
    if (r == kActionListEmpty)
        record.CHEventActionList.clear();
    // During the replay the result is 1 or 2, so ChangeCHEventActionEnable applies each switch
    // instead of queuing it again. With 2, the first switch starts the list and later switches
    // edit it.
    const auto pending = std::move(record.pendingSwitches);
    record.pendingSwitches.clear();
    for (const auto& p : pending)
        ChangeCHEventActionEnable(p.enable, 0, p.channelIndex, p.event, record);
    // Marked read even after an empty reply, so later switches edit the list directly.
    record.lActionListResult = kActionListRead;
    return true;
}

void clearFailedChannels(KDTInfo& server, std::string_view list)
{
    // Items that are not numbers, or that fall outside 1..kMaxChannel, are skipped. Channel n
    // clears slot n-1, so "2,5" clears indices 1 and 4.
    for (const std::string& item : Module_XML::SplitFields(list, ',')) {
        const auto n = Module_XML::ToInt32(item);
        if (n && *n >= 1 && *n <= Module_DB_Access::kMaxChannel)
            server.bSub_CH_Cam_MD_Enabled[*n - 1] = false;
    }
}

QString fromUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

QString RecorderPrefix(const KDTInfo& server)
{
    return QStringLiteral("KDT:") + QString::number(server.iKDT_Num) + QLatin1Char('.')
        + fromUtf8(server.sKDT_Name) + QLatin1Char(' ');
}

int16_t TriggerStateOf(std::string_view value)
{
    if (value == "1,2")
        return 3;
    if (value == "1")
        return 1;
    if (value == "2")
        return 2;
    return 0;
}

EventReplyVerdict JudgeEventReply(std::string_view reply)
{
    // Any reply containing OK is a success unless its second line holds a non-empty value after
    // the first '=', cut at the next '='. That value is the failed-channel list: "OK\nfail=2,5"
    // gives FailedChannels "2,5".
    if (reply.find("OK") != std::string_view::npos) {
        const auto lf = reply.find('\n');
        if (lf == std::string_view::npos)
            return {};
        std::string_view second = reply.substr(lf + 1);
        second = second.substr(0, second.find('\n'));
        const auto eq = second.find('=');
        if (eq == std::string_view::npos)
            return {};
        std::string_view list = second.substr(eq + 1);
        list = list.substr(0, list.find('='));
        list = Module_XML::Trim(list);
        if (list.empty())
            return {};
        return { EventReply::FailedChannels, std::string(list) };
    }
    // Without OK, -5341 anywhere means UPnP forwarding, an empty reply or Error means a send
    // failure, and anything else is taken as a removed channel.
    if (!reply.empty() && reply.find("-5341") != std::string_view::npos)
        return { EventReply::UpnpForwarding, {} };
    if (reply.empty() || reply.find("Error") != std::string_view::npos)
        return { EventReply::SendFailed, {} };
    return { EventReply::ChannelRemoved, {} };
}

int32_t GetCHEventAction(Quillon& control, const KDTInfo& server, KDTMDData& record)
{
    const auto reply = sendChecked(control, server, Module_XML::Get_EventAction_XML());
    if (!reply)
        return Module_XML::kActionListFailed;
    return Module_XML::Load_CHEventAct_XML(*reply, record);
}

void GetKDTMDData2PRO(Quillon& control, KDTInfo& server, KDTMDData& record)
{
    // Only KDT856 recorders are read; any other type leaves the record untouched.
    if (server.sKDT_DeviceType != "KDT856")
        return;
    record.lActionListResult = Module_XML::kActionListFailed;
    const int32_t r = GetCHEventAction(control, server, record);
    record.lActionListResult = r;
    if (r != kActionListRead && r != kActionListEmpty)
        return;
    record.bAnswered = true;
    // Only channels with an intelligent ID of 1 or more are updated; the others keep their
    // previous trigger state and MD flag. The last entry matching the channel's iSub_Channel with
    // event 2001 decides. An empty list (2) turns every such channel off, and on is stored as
    // trigger state 2.
    const int channels = std::clamp<int>(server.iKDT_Maxchannel, 0, Module_DB_Access::kMaxChannel);
    for (int d = 0; d < channels; ++d) {
        if (server.lSub_CH_IntelligentID[d] < 1)
            continue;
        bool on = false;
        if (r == kActionListRead) {
            for (const CHEventAction& a : record.CHEventActionList)
                if (a.CH == server.iSub_Channel[d] && a.Event == kEventCameraMotion)
                    on = a.Enable == 1;
        }
        record.iTriggerState[d] = on ? 2 : 0;
        server.bSub_CH_Cam_MD_Enabled[d] = on;
    }
}

void ReadBasicEventAnswer(std::string answer, int16_t maxChannel, KDTMDData& record)
{
    // Line feeds are removed before trimming and splitting, so a multi-line answer splits as one
    // text.
    std::erase(answer, '\n');
    const std::string_view text = Module_XML::Trim(answer);
    if (!ModuleCGI::StartsWithOk(text))
        return;
    record.bAnswered = true;
    // Items are split on ';' after the leading OK. Channel n reads items[n], and only while n is
    // at most k, the count of items whose key contains camera_c. A value of "1,2" gives state 3,
    // and channels past k or past the items get 0.
    const auto items = Module_XML::SplitFields(text.substr(2), ';');
    int k = 0;
    for (const std::string& item : items)
        if (item.substr(0, item.find('=')).find("camera_c") != std::string::npos)
            ++k;
    const int channels = std::clamp<int>(maxChannel, 0, Module_DB_Access::kMaxChannel);
    for (int n = 1; n <= channels; ++n) {
        if (n > k || n >= static_cast<int>(items.size())) {
            record.iTriggerState[n - 1] = 0;
            continue;
        }
        const std::string& item = items[n];
        const auto eq = item.find('=');
        std::string_view value
            = eq == std::string::npos ? std::string_view {} : std::string_view(item).substr(eq + 1);
        value = value.substr(0, value.find('='));
        record.iTriggerState[n - 1] = TriggerStateOf(value);
    }
    // Item 0, past its first four characters, is kept for the next SetKDTBasicEvent call.
    record.sBasicEventKDT = items[0].size() > 4 ? items[0].substr(4) : std::string {};
}

void GetKDTMDData(Quillon& control, const KDTInfo& server, KDTMDData& record)
{
    const auto to = targetOf(server);
    // The GID request is made for every device type; only a "KDT" recorder then has its basic
    // events read.
    if (!ModuleCGI::GetGID(control, to.address, to.port, to.user, to.password)
        || server.sKDT_DeviceType != "KDT")
        return;
    ReadBasicEventAnswer(ModuleCGI::GetKDTBasicEvent(control, to), server.iKDT_Maxchannel, record);
}

void ChangeCHEventActionEnable(
    int16_t enable, int16_t, int16_t channelIndex, int32_t event, KDTMDData& record)
{
    // serverIndex is unused. channelIndex is zero-based and becomes CH channelIndex+1, while the
    // queue keeps the zero-based index for the later replay.
    const auto ch = static_cast<int16_t>(channelIndex + 1);
    if (record.lActionListResult == kActionListRead) {
        switchOnReadList(record, ch, event, enable);
    } else if (record.lActionListResult == kActionListEmpty) {
        record.CHEventActionList = { newEntry(ch, event, enable) };
        record.lActionListResult = kActionListRead;
    } else {
        record.pendingSwitches.push_back({ channelIndex, event, enable });
    }
}

int32_t SetEventTriggerToNVR(
    Quillon& control, const NoticeSink& notice, KDTInfo& server, int16_t mode, KDTMDData& record)
{
    if (mode != 0 && mode != 1)
        return 1;
    const int channels = std::clamp<int>(server.iKDT_Maxchannel, 0, Module_DB_Access::kMaxChannel);
    const auto to = targetOf(server);
    std::string params;
    std::string reply;
    if (mode == 0) {
        if (!server.bKDT_CEventSupport)
            return 1;
        // Only channels with a camera IP are sent, each pair led by '&', e.g. "&customevent_c1=0".
        for (int i = 0; i < channels; ++i)
            if (!server.sSub_CH_IP[i].empty())
                params += "&customevent_c" + std::to_string(i + 1) + "="
                    + std::to_string(record.iCustomEvent[i]);
        reply = ModuleCGI::SetKDTCustomEvent(control, to, params, 1);
    } else {
        // Indexed by trigger state, the reverse of TriggerStateOf (3 gives "1,2"). States outside
        // 0..3 are skipped, and the trailing '&' is dropped.
        static constexpr std::string_view kValue[] = { "", "1", "2", "1,2" };
        for (int i = 0; i < channels; ++i) {
            const int16_t state = record.iTriggerState[i];
            if (server.sSub_CH_IP[i].empty() || state < 0 || state > 3)
                continue;
            params += "camera_c" + std::to_string(i + 1) + "=" + std::string(kValue[state]) + "&";
        }
        if (!params.empty())
            params.pop_back();
        reply = ModuleCGI::SetKDTBasicEvent(control, to, params, record.sBasicEventKDT);
    }
    const EventReplyVerdict verdict = JudgeEventReply(reply);
    int32_t result = 1;
    switch (verdict.kind) {
    case EventReply::Success:
        break;
    // Failed channels are an error only for custom events. For triggers they clear those channels'
    // MD flags, are reported, and the call still returns 1.
    case EventReply::FailedChannels:
        if (mode == 0) {
            notice(GetLangText(722) + QStringLiteral(" KDT:") + QString::number(server.iKDT_Num)
                + QLatin1Char('.') + fromUtf8(server.sKDT_Name) + QStringLiteral(" CH: ")
                + fromUtf8(verdict.channels));
            result = -1;
        } else {
            clearFailedChannels(server, verdict.channels);
            notice(GetLangText(834) + fromUtf8(verdict.channels));
        }
        break;
    case EventReply::UpnpForwarding:
        notice(RecorderPrefix(server) + GetLangText(35));
        result = -1;
        break;
    case EventReply::SendFailed:
        notice(RecorderPrefix(server) + GetLangText(9));
        result = -1;
        break;
    case EventReply::ChannelRemoved:
        notice(RecorderPrefix(server) + GetLangText(34));
        result = -1;
        break;
    }
    // After a trigger push the states are read again whatever the verdict.
    if (mode == 1)
        GetKDTMDData(control, server, record);
    return result;
}

int32_t SetEventTriggerTo800(Quillon& control, const NoticeSink& notice, int16_t serverIndex, int16_t mode,
    KDTInfo& server, KDTMDData& record)
{
    // Commands go out in a fixed order. The first failure returns -1 and skips the rest, without
    // undoing commands already sent.
    if (!ensureListRead(control, server, record))
        return -1;
    const bool triggers = mode != 0;
    if (triggers
        && !sendChecked(
            control, server, Module_XML::Compose_SetInteliInfo_XML(server.iKDT_Maxchannel, record)))
        return -1;
    if (!sendChecked(control, server, Module_XML::Compose_CHEventAct_XML(serverIndex, record)))
        return -1;
    if (triggers) {
        const auto status = sendChecked(control, server, Module_XML::Get_CameraEventStatus_XML());
        if (!status)
            return -1;
        // Channels reported as failed lose their MD flag and are reported, but the push goes on to
        // the reload.
        const std::string failed = Module_XML::LoadCameraEventSetting(*status);
        if (!failed.empty()) {
            clearFailedChannels(server, failed);
            notice(GetLangText(834) + fromUtf8(failed));
        }
    }
    if (!sendChecked(control, server, Module_XML::Reload_Config_XML(kReloadAfterEvents)))
        return -1;
    // Trigger pushes reread the action list and motion states after the reload; the outcome of
    // that read does not change the result.
    if (triggers)
        GetKDTMDData2PRO(control, server, record);
    return 1;
}

} // namespace Module_GridProcess
