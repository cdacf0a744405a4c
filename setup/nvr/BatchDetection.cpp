/*
 * Runs the add-recorder wizard's detection and commit against the global working copies (the db
 * edit lists), which every function here reads or writes. BatchDetect picks a slot per candidate,
 * calls DetectNVR with a callback that rewrites that candidate's status row, and on success hands
 * the result to CommitNewRecorder. CommitNewRecorder fills the slot's server, pro, analytics,
 * e-map node and icon records. FinishWizard runs afterwards: it grants default rights to changed
 * slots, writes the privilege table, then calls the caller's save routine.
 */
#include "setup/nvr/BatchDetection.h"

#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/app/AppGlobals.h"
#include "common/emapdb/EMap.h"
#include "common/lang/LangText.h"
#include "setup/configdb/PrivilegeWriter.h"
#include "setup/configdb/WorkingCopies.h"

namespace setup::nvr {

namespace db = Module_DB_Access;

namespace {

// Map type of a recorder's e-map node; the ordering pass after an insert only swaps past nodes of
// this type.
constexpr int16_t kRecorderNode = 2;
constexpr int16_t kInfoPosition = 4;

// Turns off all four analytics for one channel and restores the default sensitivities. The channel
// is flagged changed so the reset is written out.
void resetAnalytics(db::IntelligentSettingInfo& s, int ch)
{
    s.bMotionEnable[ch] = s.bMaliciousEnable[ch] = s.bObjectLossEnable[ch] = s.bTripwireEnable[ch] = false;
    s.lMotionSensitivity[ch] = s.lMaliciousSensitivity[ch] = s.lObjectLossSensitivity[ch]
        = db::kDefaultSensitivity;
    s.lTripwireSensitivity[ch] = db::kDefaultTripwireSensitivity;
    s.bChanged[ch] = true;
}

void addRecorderNode(int slot, const std::string& name)
{
    auto& nodes = db::EMapGroupEditList();
    db::EMapGroupInfo node;
    node.iMap_Type = kRecorderNode;
    // Node IDs are one-based: slot 0 becomes map ID 1.
    node.iMap_ID = static_cast<int16_t>(slot + 1);
    node.sName = name;
    node.sParent = db::kHomeMapName;
    node.iInfo_Position = kInfoPosition;
    node.sMap_Path = (common::app::AppFolder() / "MAP" / "map1.jpg").string();
    node.bChanged = true;
    nodes.push_back(std::move(node));
    // One pass only: the new node moves at most one place towards the front.
    for (size_t j = 0; j + 1 < nodes.size(); ++j)
        if (nodes[j].iMap_Type == kRecorderNode && nodes[j + 1].iMap_ID < nodes[j].iMap_ID)
            std::swap(nodes[j], nodes[j + 1]);
}

} // namespace

std::vector<DetectStatusRow> StatusRows(const std::vector<NVRCandidate>& candidates)
{
    std::vector<DetectStatusRow> rows;
    // Name, address and model come from the candidate, with the port as decimal text. Channels and
    // status start empty until detection fills them.
    for (const auto& c : candidates)
        rows.push_back({ c.sName, c.sIP, std::to_string(c.lHttpPort), c.sModel, {}, {} });
    return rows;
}

// A slot counts as free when its address is empty, and the lowest such index wins.
int FirstFreeSlot(const db::KDTArray& working)
{
    for (int s = 0; s < db::kMaxKDT; ++s)
        if (working[s].sKDT_IP.empty())
            return s;
    return -1;
}

void CommitNewRecorder(int slot, const DetectionResult& result)
{
    // The server record is assigned first because the e-map node name and icon parents below read
    // the freshly detected name.
    auto& kdt = db::KDTEditList()[slot];
    kdt = result.record;
    db::KDTProEditList()[slot] = result.pro;
    auto& settings = db::IntelligentSettingEditList()[slot];
    for (int ch = 0; ch < db::kMaxChannel; ++ch)
        resetAnalytics(settings, ch);
    if (!kdt.sKDT_IP.empty())
        addRecorderNode(slot, kdt.sKDT_Name);
    auto& icons = db::EMapIconEditList()[slot];
    for (int ch = 0; ch < db::kMaxChannel; ++ch) {
        auto& icon = icons.iconSlots[ch];
        icon.dMapX = icon.dMapY = icon.dInfoX = icon.dInfoY = 0;
        icon.iInfo_Position = kInfoPosition;
        icons.bChanged[ch] = true;
        // A channel with an address keeps its presets and hangs under the recorder's name. An
        // empty channel loses its parent, and its presets are renumbered 1 to kMaxPreset with
        // names and images cleared.
        if (!kdt.sSub_CH_IP[ch].empty()) {
            icon.sParent = kdt.sKDT_Name;
            continue;
        }
        icon.sParent.clear();
        auto& presets = kdt.Sub_CH_Presets[ch];
        for (int k = 0; k < db::kMaxPreset; ++k) {
            presets.iSub_CH_PresetNo[k] = static_cast<int16_t>(k + 1);
            presets.sSub_CH_PresetName[k].clear();
            presets.sSub_CH_PresetImage[k].clear();
        }
    }
}

void BatchDetect(BatchPorts& ports, std::vector<NVRCandidate>& candidates, std::vector<DetectStatusRow>& rows)
{
    // Rows only grow, so rows[k] exists for every candidate; rows beyond the candidate count are
    // left as they were.
    rows.resize(std::max(rows.size(), candidates.size()));
    for (size_t k = 0; k < candidates.size(); ++k) {
        NVRCandidate& c = candidates[k];
        if (c.sIP.empty())
            continue;
        // FirstFreeSlot reads the working table after earlier commits, so a successful candidate
        // occupies its slot and the next automatic candidate gets the following one.
        const int slot = c.iSlot >= 0 ? c.iSlot : FirstFreeSlot(db::KDTEditList());
        DetectStatusRow& row = rows[k];
        // Covers a fixed slot out of range and also -1 when every slot is taken: the row shows
        // text 715 with "(16)" appended, and no detection is attempted.
        if (slot < 0 || slot >= db::kMaxKDT) {
            row.status = Module_PublicFunction::GetLangText(715).toStdString() + "(16)";
            ports.rowChanged(k);
            continue;
        }
        // The progress callback captures row and k by reference, so each status text from
        // detection overwrites this candidate's row and is repainted at once.
        const DetectionContext context { db::KDTEditList(), ports.accountBook, ports.defaultLogin,
            [&](int16_t text) {
                row.status = Module_PublicFunction::GetLangText(text).toStdString();
                ports.rowChanged(k);
            },
            ports.timeout_s };
        DetectionInput input { static_cast<int16_t>(slot), c.sName, c.sIP, c.lHttpPort, c.sUser, c.sPassword,
            false, true };
        const DetectionResult result = DetectNVR(
            ports.control, context, std::move(input), db::KDTEditList()[slot], db::KDTProEditList()[slot]);
        if (result.success) {
            // Only a success replaces the candidate's login with the one detection actually used.
            c.sUser = result.user;
            c.sPassword = result.password;
            CommitNewRecorder(slot, result);
            row.model = result.record.sKDT_DisplayDeviceType;
            row.channels = std::to_string(result.validChannels);
        }
        // The final report is written on success and failure alike, replacing the last progress
        // text.
        row.status = result.report;
        ports.rowChanged(k);
    }
}

std::string DefaultRecorderRights()
{
    // With kMaxChannel channels this yields, for example with three channels, "1:15,15,15": no
    // comma before the first value.
    std::string rights = "1:";
    for (int ch = 0; ch < db::kMaxChannel; ++ch)
        rights += ch == 0 ? "15" : ",15";
    return rights;
}

bool FinishWizard(const std::function<void()>& saveCheck)
{
    const std::string rights = DefaultRecorderRights();
    for (int s = 0; s < db::kMaxKDT; ++s) {
        // A slot is skipped when its working address equals the saved one. Added, replaced and
        // cleared slots all get the default rights, written to both the saved and the working
        // group lists so the two agree.
        if (db::KDTEditList()[s].sKDT_IP == db::KDTList()[s].sKDT_IP)
            continue;
        for (int g = 0; g < db::kGroupCount; ++g) {
            db::GroupList()[g].CHPrivilege[s] = rights;
            db::GroupEditList()[g].CHPrivilege[s] = rights;
        }
    }
    const bool written = db::SaveNVRPrivilege(db::KDTEditList());
    // The save routine runs whether or not the privilege table was written; only the table write's
    // result is returned.
    saveCheck();
    return written;
}

} // namespace setup::nvr
