/*
 * Builds and reads the XML commands for a recorder's event action list and camera motion-detection
 * switches. The Compose functions turn a KDTMDData's CHEventActionList into command documents with
 * every value double-quoted. Load_CHEventAct_XML refills that list from a 32777 reply, and
 * LoadCameraEventSetting turns a 4113 status reply into a comma-joined list of failed channel IDs.
 * Both readers walk the reply with LoadResponse, Elements and BaseName.
 */
#include "setup/deviceproto/EventActions.h"

#include "common/devicecmd/XmlReply.h"
#include "setup/deviceproto/ReplyWalk.h"

namespace Module_XML {
namespace {

// Wraps a number in double quotes so it can stand as an attribute value: 5 gives "5".
std::string quoted(int64_t v)
{
    return "\"" + std::to_string(v) + "\"";
}

} // namespace

// Clears only the state a poll fills; the action list, the pending switches and lActionListResult
// stay, so a later push still works from the last list read.
void KDTMDData::startPoll()
{
    sBasicEventKDT.clear();
    bAnswered = false;
    iTriggerState = {};
    iCustomEvent = {};
}

std::string Get_EventAction_XML()
{
    return "<CMD ID=\"32777\" ></CMD>";
}

std::string Get_CameraEventStatus_XML()
{
    return "<CMD ID=\"4113\" />";
}

// The first parameter is unused. Every entry is sent as it stands, so an entry switched off goes
// out with Enable "0" rather than being dropped.
std::string Compose_CHEventAct_XML(int16_t, const KDTMDData& record)
{
    std::string lines;
    for (const CHEventAction& a : record.CHEventActionList) {
        lines += "<Action CH=" + quoted(a.CH) + " Event=" + quoted(a.Event)
            + " ActionGroup=" + quoted(a.ActionGroup) + " TriggerID=" + quoted(a.TriggerID) + " DigitalOut="
            + quoted(a.DigitalOut) + " Preset=" + quoted(a.Preset) + " DigitalOutID=" + quoted(a.DigitalOutID)
            + " DigitalOutState=" + quoted(a.DigitalOutState) + " DODuration=" + quoted(a.DODuration)
            + " PresetDest=" + quoted(a.PresetDest) + " Enable=" + quoted(a.Enable) + "/>\r\n";
    }
    return "<CMD ID=\"32775\"><Param><ActionList>" + lines + "</ActionList></Param></CMD>";
}

// Channel c gets CameraEnable 1 when any enabled entry for c carries event 2001; every other
// attribute is sent as 0. With maxChannel 0 or less the MotionDetectList is empty.
std::string Compose_SetInteliInfo_XML(int16_t maxChannel, const KDTMDData& record)
{
    std::string lines;
    for (int c = 1; c <= maxChannel; ++c) {
        int camera = 0;
        for (const CHEventAction& a : record.CHEventActionList) {
            if (a.CH == c && a.Event == kEventCameraMotion && a.Enable == 1) {
                camera = 1;
                break;
            }
        }
        lines += "<MotionDetect CH=" + quoted(c) + " Enable=" + quoted(0) + " CameraEnable =" + quoted(camera)
            + " AlarmInterval =" + quoted(0) + " AlarmLevel = " + quoted(0) + " History =" + quoted(0)
            + " Sensitivity=" + quoted(0) + "/>\r\n";
    }
    return "<CMD ID=\"32788\"><Param><MotionDetectList>" + lines + "</MotionDetectList></Param></CMD>";
}

// Event is read as a 32-bit number and every other known attribute as a 16-bit one. An unreadable
// number stops the read at once with -1, leaving the entries filled so far. A reply without an
// ActionList returns 1 and leaves the list unchanged.
int32_t Load_CHEventAct_XML(std::string_view reply, KDTMDData& record)
{
    LoadedReply r;
    if (!LoadResponse(r, reply))
        return kActionListNoDocument;
    if (!r.response)
        return kActionListFailed;
    for (const pugi::xml_node& list : Elements(r.response)) {
        if (BaseName(list) != "ActionList")
            continue;
        // Returns before assign, so an empty ActionList keeps the stored list.
        if (ChildNodeCount(list) == 0)
            return kActionListEmpty;
        // Entries are indexed by child position, so a child that is not an Action element leaves
        // its slot at default values.
        record.CHEventActionList.assign(ChildNodeCount(list), CHEventAction {});
        int j = 0;
        for (pugi::xml_node child = list.first_child(); child; child = child.next_sibling(), ++j) {
            if (child.type() != pugi::node_element || BaseName(child) != "Action")
                continue;
            CHEventAction& e = record.CHEventActionList[j];
            for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
                const std::string_view name = BaseName(a);
                if (name == "Event") {
                    const auto v = ToInt32Rounded(a.value());
                    if (!v)
                        return kActionListFailed;
                    e.Event = *v;
                    continue;
                }
                // An unknown attribute name maps to null and is skipped.
                int16_t* field = name == "CH"   ? &e.CH
                    : name == "ActionGroup"     ? &e.ActionGroup
                    : name == "TriggerID"       ? &e.TriggerID
                    : name == "Enable"          ? &e.Enable
                    : name == "DigitalOut"      ? &e.DigitalOut
                    : name == "Preset"          ? &e.Preset
                    : name == "DigitalOutID"    ? &e.DigitalOutID
                    : name == "DigitalOutState" ? &e.DigitalOutState
                    : name == "DODuration"      ? &e.DODuration
                    : name == "PresetDest"      ? &e.PresetDest
                                                : nullptr;
                if (field == nullptr)
                    continue;
                const auto v = ToInt16Rounded(a.value());
                if (!v)
                    return kActionListFailed;
                *field = *v;
            }
        }
    }
    return kActionListRead;
}

// A missing response, or a RET that is unreadable or not 0, gives an empty string, the same as no
// failures.
std::string LoadCameraEventSetting(std::string_view reply)
{
    LoadedReply r;
    if (!LoadResponse(r, reply) || !r.response)
        return {};
    for (pugi::xml_attribute a = r.response.first_attribute(); a; a = a.next_attribute()) {
        if (BaseName(a) == "RET") {
            const auto ret = ToInt32Rounded(a.value());
            if (!ret || *ret != 0)
                return {};
        }
    }
    std::string failed;
    for (const pugi::xml_node& list : Elements(r.response)) {
        if (BaseName(list) != "CHList")
            continue;
        for (const pugi::xml_node& ch : Elements(list)) {
            if (BaseName(ch) != "CH")
                continue;
            std::string id, md;
            for (pugi::xml_attribute a = ch.first_attribute(); a; a = a.next_attribute()) {
                if (BaseName(a) == "ID")
                    id = a.value();
                else if (BaseName(a) == "MDRet")
                    md = a.value();
            }
            // An unreadable MDRet empties the whole result. A non-zero MDRet appends that CH's ID,
            // so failures on IDs 2 and 4 give "2,4".
            const auto mdRet = ToInt32Rounded(md);
            if (!mdRet)
                return {};
            if (*mdRet != 0)
                failed += (failed.empty() ? "" : ",") + id;
        }
    }
    return failed;
}

} // namespace Module_XML
