/*
 * Applies a channel-status reply to the in-memory recorder list. GetChannelStatus checks the
 * reply's return code, takes the server index from each UserData element, and hands each CH entry
 * of the following CHList to applyChannel for that slot. Elements are walked in order, so a CHList
 * before any readable UserData goes to slot 0. The short overload takes the current local time and
 * uses the shared KDTList.
 */
#include "common/devicecmd/PlaybackCommands.h"

#include "common/devicecmd/XmlReply.h"
#include "common/time/Module_Time.h"

namespace Module_XML {
namespace {

// Event markings stay visible at least this long before a status reply overwrites them.
constexpr int64_t kEventMarkHold_s = 10;

void applyChannel(const pugi::xml_node& ch, Module_DB_Access::KDTInfo& kdt, int64_t nowLocal)
{
    const auto number = ToInt16(NthAttribute(ch, 0).value());
    if (!number)
        return;
    // Channel numbers are 1-based. A number past kMaxChannel or past the recorder's own channel
    // count is ignored.
    const int index = *number - 1;
    if (index < 0 || index >= Module_DB_Access::kMaxChannel || kdt.iKDT_Maxchannel < index + 1)
        return;
    int32_t connected = 0, recording = 0;
    for (const pugi::xml_node& item : Elements(ch)) {
        const std::string_view name = BaseName(item);
        if (name == "Connected" || name == "InRecord") {
            const auto v = ToInt32(item.text().get());
            // One unreadable value drops the whole channel and keeps its old status.
            if (!v)
                return;
            (name == "Connected" ? connected : recording) = *v;
        }
    }
    const auto i = static_cast<size_t>(index);
    // A channel marked by an event at time 100 keeps the mark until a reply arrives at 111. At 110
    // the difference is 10, so the status is left alone.
    if (nowLocal - kdt.lSub_CH_LastEventTime[i] <= kEventMarkHold_s)
        return;
    // 2 means connected and recording, 1 connected only, 0 otherwise. Recording without connected
    // still gives 0.
    kdt.lSub_CH_Status[i] = connected == 1 ? (recording == 1 ? 2 : 1) : 0;
}

} // namespace

void GetChannelStatus(std::string_view reply, Module_DB_Access::KDTArray& kdtList, int64_t nowLocal)
{
    pugi::xml_document doc;
    if (!LoadReply(doc, reply))
        return;
    const pugi::xml_node response = FirstResponse(doc);
    // The third attribute of the response holds the return code. A missing, unreadable or non-zero
    // code means the reply is ignored.
    const auto ret = ToInt32(NthAttribute(response, 2).value());
    if (!ret || *ret != 0)
        return;
    int server = 0;
    for (const pugi::xml_node& c : Elements(response)) {
        const std::string_view name = BaseName(c);
        if (name == "UserData") {
            const auto fields = SplitFields(c.text().get(), ',');
            const auto v = fields.size() > 1 ? ToInt16(fields[1]) : std::nullopt;
            // A server index that cannot be read leaves the previous one, as any failing step does.
            if (v)
                server = *v;
        } else if (name == "CHList") {
            if (server < 0 || server >= Module_DB_Access::kMaxKDT)
                continue;
            for (const pugi::xml_node& ch : Elements(c))
                if (BaseName(ch) == "CH")
                    applyChannel(ch, kdtList[static_cast<size_t>(server)], nowLocal);
        }
    }
}

void GetChannelStatus(std::string_view reply)
{
    GetChannelStatus(
        reply, Module_DB_Access::KDTList(), common::time::StoredFromDate(Module_Time::LocalNow()));
}

} // namespace Module_XML
