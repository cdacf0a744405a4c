/*
 * Removes one recorder slot and everything that refers to it. If the device supports custom events
 * and a control is present, RemoveKDT first asks it to switch them off. It then blanks the slot in
 * the edit list and writes the default rights for the slot into every group. Each channel is reset
 * together with its icon, analytics and regions, and the e-map nodes that namesRecorder matches
 * are erased. The after-change checks run next, then saveCheck, and finally the recorder rights
 * are saved from KDTList.
 */
#include "setup/nvr/RecorderRemoval.h"

#include "common/emapdb/EMap.h"
#include "setup/configdb/PrivilegeWriter.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/deviceproto/RecorderCgi.h"
#include "setup/nvr/AfterRecorderChange.h"
#include "setup/nvr/BatchDetection.h"
#include "setup/nvr/RecorderCommit.h"

#include <charconv>

namespace setup::nvr {

namespace db = Module_DB_Access;

namespace {

// Node types. A recorder node carries the recorder number in iMap_ID. A camera-group node carries
// it in sParent after one leading character.
constexpr int16_t kRecorderNode = 2, kCameraGroupNode = 3;

// A camera-group node matches only when everything after the first character of sParent parses as
// the number. For example, with number 3, "x3" matches, "x3a" fails the at == to check, and "x" is
// refused by the size check.
bool namesRecorder(const db::EMapGroupInfo& node, int number)
{
    if (node.iMap_Type == kRecorderNode)
        return node.iMap_ID == number;
    if (node.iMap_Type != kCameraGroupNode || node.sParent.size() < 2)
        return false;
    int parent = 0;
    const char* from = node.sParent.data() + 1;
    const char* to = node.sParent.data() + node.sParent.size();
    const auto [at, ec] = std::from_chars(from, to, parent);
    return ec == std::errc {} && at == to && parent == number;
}

// Restores channel c to the empty state: texts cleared, channel number c + 1, channel id and
// intelligent id -1, port 80, power 1. Presets are renumbered 1..kMaxPreset with empty names and
// images.
void resetChannel(db::KDTInfo& k, int c)
{
    k.sSub_CH_Name[c].clear();
    k.sSub_CH_IP[c].clear();
    k.sSub_CH_UserName[c].clear();
    k.sSub_CH_Password[c].clear();
    k.sSub_CH_VideoFormat[c].clear();
    k.sSub_CH_Resolution[c].clear();
    k.sSub_CH_PTZCap[c].clear();
    k.iSub_Channel[c] = static_cast<int16_t>(c + 1);
    k.iSub_ChannelID[c] = -1;
    k.iSub_CH_HttpPort[c] = 80;
    k.iSub_CH_Brand[c] = k.iSub_CH_VideoID[c] = k.iSub_CH_Audio[c] = 0;
    k.bSub_CH_PTZ[c] = k.bEventSet[c] = k.bSub_CH_Cam_MD_Enabled[c] = false;
    k.iPower[c] = 1;
    k.lSub_CH_IntelligentID[c] = -1;
    auto& presets = k.Sub_CH_Presets[c];
    for (int p = 0; p < db::kMaxPreset; ++p) {
        presets.iSub_CH_PresetNo[p] = static_cast<int16_t>(p + 1);
        presets.sSub_CH_PresetName[p].clear();
        presets.sSub_CH_PresetImage[p].clear();
    }
}

} // namespace

// For example, channels 2 gives "&customevent_c1=0&customevent_c2=0". Zero or fewer channels give
// an empty string.
std::string CustomEventsOff(int channels)
{
    std::string parameters;
    for (int n = 1; n <= channels; ++n)
        parameters += "&customevent_c" + std::to_string(n) + "=0";
    return parameters;
}

void RemoveKDT(int16_t number, AfterRecorderChange& after, const RemovalPorts& ports)
{
    // Numbers outside 1..kMaxKDT are ignored. The slot index i is number - 1, so number 1 is slot
    // 0.
    if (number < 1 || number > db::kMaxKDT)
        return;
    const int i = number - 1;
    auto& k = db::KDTEditList()[i];
    // The device request reads the slot's address, port and credentials, so it has to run before
    // they are cleared below.
    if (k.bKDT_CEventSupport && ports.control)
        ModuleCGI::SetKDTCustomEvent(*ports.control,
            { k.sKDT_IP, k.iKDT_HttpPort, k.sKDT_UserName, k.sKDT_Password },
            CustomEventsOff(k.iKDT_Maxchannel), 0);

    k.bModified = true; // the marker that writes the slot and announces the change
    k.bNeedSave = false;
    k.iKDT_Num = 0;
    k.sKDT_Name.clear();
    k.sKDT_IP.clear();
    k.sKDT_UserName.clear();
    k.sKDT_Password.clear();
    k.sKDT_DeviceType.clear();
    k.iKDT_HttpPort = 80;
    k.iKDT_VideoPort = 554;
    k.iKDT_Maxchannel = k.iKDT_SummerTime = k.iKDT_TimeZoneNum = 0;
    k.bKDT_N_EventSupport = k.bKDT_CEventSupport = false;

    // The same default rights string goes into slot i of every group, in the group list and in the
    // group edit list alike.
    const std::string rights = DefaultRecorderRights();
    for (int g = 0; g < db::kGroupCount; ++g) {
        db::GroupList()[g].CHPrivilege[i] = rights;
        db::GroupEditList()[g].CHPrivilege[i] = rights;
    }
    for (int c = 0; c < db::kMaxChannel; ++c) {
        resetChannel(k, c);
        ResetChannelIcon(i, c, {});
        ResetChannelAnalytics(i, c, false);
        DropChannelRegions(i, c);
    }
    auto& nodes = db::EMapGroupEditList();
    // erase_if returns how many nodes it removed, so dropped is true only when at least one node
    // named this recorder.
    const bool dropped
        = std::erase_if(nodes, [number](const db::EMapGroupInfo& n) { return namesRecorder(n, number); }) > 0;
    if (dropped && !nodes.empty())
        nodes.front().bChanged = true; // the node table is rewritten without them
    // These checks run after the slot is blanked, so they see the recorder gone. The default start
    // check runs for arguments 0, 1 and 2.
    after.CheckPatternAfterKDTChange();
    after.CheckDefaultStartAfterKDTChange(0);
    after.CheckDefaultStartAfterKDTChange(1);
    after.CheckDefaultStartAfterKDTChange(2);
    // The rights table is saved from KDTList, not from the edit list that was changed above.
    ports.saveCheck();
    db::SaveNVRPrivilege(db::KDTList());
}

} // namespace setup::nvr
