/*
 * Applies a recorder edit to the working copies. OpenRecorder copies a slot's records into a
 * RecorderEdit, and CheckCommit decides between commit, a removal question and a missing name.
 * CommitRecorder renames the recorder's e-map icons and node, lets CheckChannelhasChanged reset
 * channels whose address moved, folds the per-channel marks and writes the edit back before the
 * pattern and default-start checks. The channel resets reach the analytics settings, the motion,
 * object-loss and tripwire lists and the e-map icons, all indexed by zero-based slot and channel.
 */
#include "setup/nvr/RecorderCommit.h"

#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/emapdb/EMap.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/nvr/AfterRecorderChange.h"

namespace setup::nvr {

namespace db = Module_DB_Access;

namespace {

// The e-map map type of a recorder's group node. CommitRecorder matches it together with iMap_ID
// equal to the one-based recorder number.
constexpr int16_t kRecorderNode = 2;
constexpr int16_t kInfoPosition = 4;

// Rows store one-based numbers, so slot 0 with channel 2 matches rows with iServerNo 1 and
// iChannelNo 3. Matched rows get -1 in both numbers and are removed later by redim.
template <class Row> bool dropRows(std::vector<Row>& rows, int slot, int ch)
{
    bool dropped = false;
    for (auto& r : rows)
        if (r.iServerNo == slot + 1 && r.iChannelNo == ch + 1) {
            r.iServerNo = r.iChannelNo = -1;
            r.bChanged = true;
            dropped = true;
        }
    return dropped;
}

// Drops the marked rows; the list keeps a changed mark (its placeholder when it is left
// empty) so the next save rewrites the table without them.
template <class Row> void redim(std::vector<Row>& rows)
{
    const bool dropped
        = std::erase_if(rows, [](const Row& r) { return r.iServerNo == -1 || r.iChannelNo == -1; }) > 0;
    if (!dropped)
        return;
    if (rows.empty()) {
        Row placeholder {};
        placeholder.iServerNo = placeholder.iChannelNo = -1;
        rows.push_back(placeholder);
    }
    rows.front().bChanged = true;
}

// Returns channel i to the defaults of an empty channel: number i + 1, HTTP port 80, power 1, ids
// -1, stream settings -1, capabilities 0, every text cleared, and the same channel's pro fields
// cleared.
void resetChannelFields(db::KDTInfo& k, db::KDTProInfo& p, int i)
{
    k.iPower[i] = 1;
    k.sSub_CH_Name[i].clear();
    k.sSub_CH_IP[i].clear();
    k.iSub_Channel[i] = static_cast<int16_t>(i + 1);
    k.iSub_ChannelID[i] = -1;
    k.iSub_CH_HttpPort[i] = 80;
    k.sSub_CH_UserName[i].clear();
    k.sSub_CH_Password[i].clear();
    k.iSub_CH_Brand[i] = 0;
    k.sSub_CH_VideoFormat[i].clear();
    k.sSub_CH_Resolution[i].clear();
    k.iSub_CH_VideoID[i] = k.iSub_CH_Audio[i] = 0;
    k.sSub_CH_PTZCap[i].clear();
    k.bSub_CH_PTZ[i] = false;
    k.sSub_CH_MD_FishEyeModeList[i].clear();
    k.sSub_CH_FishEyeMode[i].clear();
    k.lSub_CH_IntelligentID[i] = -1;
    k.Sub_CH_FishEyeModes[i].clear();
    k.iCH_MultiStream[i] = k.iCH_FPS[i] = k.iCH_Quality[i] = k.iCH_Rotation[i] = -1;
    k.iCH_RateCtrl[i] = k.iCH_BitRate[i] = k.iCH_GOP[i] = -1;
    for (auto* t : { &k.sCH_ResolutionList, &k.sCH_FMTList, &k.sCH_FPS_Range, &k.sCH_Quality_Range,
             &k.sCH_RateCtrl_Range, &k.sCH_BitRate_Range, &k.sCH_Relativeformat, &k.sCH_FPS_List_Customer,
             &k.sCH_FPS_Customer, &k.sCH_PTZ_Speed_Range, &k.sCH_PTZ_PanTilt_Range, &k.sCH_Onvif_Quality,
             &k.sCH_Onvif_JPEG_FPS, &k.sCH_Onvif_MPEG_FPS, &k.sCH_Onvif_H264_FPS,
             &k.sCH_Onvif_JPEG_Resolution, &k.sCH_Onvif_MPEG_Resolution, &k.sCH_Onvif_H264_Resolution })
        (*t)[i].clear();
    k.iCH_PTZ_MoveContCap[i] = k.iCH_PTZ_ZoomContCap[i] = k.iCH_PTZ_FocusContCap[i] = k.iCH_PTZ_IrisContCap[i]
        = 0;
    p.bCH_Pro_ABS[i] = p.bCH_Pro_SetPreset[i] = false;
    p.iCH_Pro_SyncPreset[i] = p.iCH_Pro_AutoPanMode[i] = 0;
    p.CH_Pro_Streams[i] = {};
    for (auto* t : { &p.sCH_Pro_Mac, &p.sCH_Pro_Model, &p.sCH_Pro_AudioType, &p.sCH_Pro_LensModeList,
             &p.sCH_Pro_LensMode, &p.sCH_Pro_LeftDisplayModeList, &p.sCH_Pro_LeftDisplayMode,
             &p.sCH_Pro_RightDisplayModeList, &p.sCH_Pro_RightDisplayMode })
        (*t)[i].clear();
    p.lCH_Pro_RTPSPort[i] = 0;
}

} // namespace

RecorderEdit OpenRecorder(int16_t number)
{
    RecorderEdit edit;
    edit.number = number;
    // A number outside 1 to kMaxKDT leaves both records default-constructed, but the number is
    // still stored in the edit.
    if (number >= 1 && number <= db::kMaxKDT) {
        edit.current = db::KDTEditList()[number - 1];
        edit.currentPro = db::KDTProEditList()[number - 1];
    }
    // The per-channel marks start cleared, so CommitRecorder folds only the marks set during this
    // edit.
    edit.current.bSub_CH_Modified = {};
    edit.nameBox = edit.current.sKDT_Name;
    return edit;
}

// keepMotion keeps the motion enable and sensitivity as they are. Every other detection is
// switched off and set to its default sensitivity, and the channel is marked changed.
void ResetChannelAnalytics(int slot, int ch, bool keepMotion)
{
    auto& s = db::IntelligentSettingEditList()[slot];
    if (!keepMotion) {
        s.bMotionEnable[ch] = false;
        s.lMotionSensitivity[ch] = db::kDefaultSensitivity;
    }
    s.bMaliciousEnable[ch] = s.bObjectLossEnable[ch] = s.bTripwireEnable[ch] = false;
    s.lMaliciousSensitivity[ch] = s.lObjectLossSensitivity[ch] = db::kDefaultSensitivity;
    s.lTripwireSensitivity[ch] = db::kDefaultTripwireSensitivity;
    s.bChanged[ch] = true;
}

bool DropChannelRegions(int slot, int ch)
{
    bool dropped = dropRows(db::MotionROIEditList(), slot, ch);
    // dropped stands after the call so the || never skips it; the other order would leave the
    // later lists unsearched once one list matched.
    dropped = dropRows(db::ObjectLossROIEditList(), slot, ch) || dropped;
    dropped = dropRows(db::TripwireLineEditList(), slot, ch) || dropped;
    // All three lists are compacted whenever any one of them had a match.
    if (dropped) {
        redim(db::MotionROIEditList());
        redim(db::ObjectLossROIEditList());
        redim(db::TripwireLineEditList());
    }
    return dropped;
}

void ResetChannelIcon(int slot, int ch, const std::string& parent)
{
    auto& icons = db::EMapIconEditList()[slot];
    auto& icon = icons.iconSlots[ch];
    icon.dMapX = icon.dMapY = icon.dInfoX = icon.dInfoY = 0;
    icon.sParent = parent;
    icon.iInfo_Position = kInfoPosition;
    icons.bChanged[ch] = true;
}

CommitCheck CheckCommit(const RecorderEdit& edit)
{
    const auto& k = edit.current;
    bool channels = false;
    // Only channels below both iKDT_Maxchannel and kMaxChannel count. With no address among them,
    // removal is asked before the name is checked.
    for (int i = 0; i < k.iKDT_Maxchannel && i < db::kMaxChannel; ++i)
        channels = channels || !k.sSub_CH_IP[i].empty();
    if (!channels)
        return CommitCheck::AskRemoval;
    // An empty name would empty the recorder's e-map node, which then vanishes with its icons.
    if (edit.nameBox.empty())
        return CommitCheck::EmptyName;
    return CommitCheck::Commit;
}

// A channel is handled only when the recorder's address or HTTP port, or the channel's own,
// differs from the stored working copy. For example, after a recorder address change, an in-range
// channel with an address keeps its fields, moves its icon under the recorder name and loses its
// motion settings. An in-range channel left without an address is fully reset but keeps its motion
// settings.
void CheckChannelhasChanged(RecorderEdit& edit)
{
    const int r = edit.number - 1;
    auto& cur = edit.current;
    const auto& old = db::KDTEditList()[r];
    const bool recorderMoved = cur.sKDT_IP != old.sKDT_IP || cur.iKDT_HttpPort != old.iKDT_HttpPort;
    for (int i = 0; i < db::kMaxChannel; ++i) {
        const bool channelMoved
            = cur.sSub_CH_IP[i] != old.sSub_CH_IP[i] || cur.iSub_CH_HttpPort[i] != old.iSub_CH_HttpPort[i];
        if (!recorderMoved && !channelMoved)
            continue;
        const bool inRange = i < cur.iKDT_Maxchannel;
        const bool hasAddress = !cur.sSub_CH_IP[i].empty();
        if (inRange && !hasAddress)
            resetChannelFields(cur, edit.currentPro, i);
        // Only an in-range channel that has an address gets the recorder name as icon parent;
        // every other handled channel gets an empty parent.
        ResetChannelIcon(r, i, inRange && hasAddress ? cur.sKDT_Name : std::string());
        DropChannelRegions(r, i);
        cur.bEventSet[i] = false;
        cur.lSub_CH_IntelligentID[i] = -1;
        ResetChannelAnalytics(r, i, inRange && !hasAddress);
    }
}

void CommitRecorder(RecorderEdit& edit, AfterRecorderChange& after)
{
    const int r = edit.number - 1;
    auto& cur = edit.current;
    // The rename happens before CheckChannelhasChanged, so icons reset there already take the new
    // name as parent.
    if (edit.nameBox != cur.sKDT_Name) {
        cur.sKDT_Name = edit.nameBox;
        auto& icons = db::EMapIconEditList()[r];
        for (int i = 0; i < cur.iKDT_Maxchannel && i < db::kMaxChannel; ++i)
            if (!cur.sSub_CH_IP[i].empty()) {
                icons.iconSlots[i].sParent = cur.sKDT_Name;
                icons.bChanged[i] = true;
            }
        auto& nodes = db::EMapGroupEditList();
        // The scan starts at index 1, so element 0 is never renamed.
        for (size_t j = 1; j < nodes.size(); ++j)
            if (nodes[j].iMap_Type == kRecorderNode && nodes[j].iMap_ID == r + 1) {
                nodes[j].sName = cur.sKDT_Name;
                nodes[j].bChanged = true;
            }
        cur.bModified = true;
    }
    CheckChannelhasChanged(edit);
    // The channel pages' markers fold only while nothing else marked the recorder.
    if (!cur.bModified) {
        bool any = false;
        for (auto& m : cur.bSub_CH_Modified) {
            any = any || m;
            m = false;
        }
        cur.bModified = any;
    }
    // The write-back comes after CheckChannelhasChanged, which compared against the previous copy
    // still stored here.
    db::KDTEditList()[r] = cur;
    db::KDTProEditList()[r] = edit.currentPro;
    after.CheckPatternAfterKDTChange();
    after.CheckDefaultStartAfterKDTChange(0);
    after.CheckDefaultStartAfterKDTChange(1);
}

} // namespace setup::nvr
