#pragma once
// The overview grids of the set-up program as data: recorders (page 1), users and groups
// (page 3), the four event-server grids (page 5). Every builder reads records only.
#include "setup/grids/GridModel.h"

#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/db/Globals.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace setup::grids {

// The working user list: the users as loaded, each with its modified marker (bModified).
using TmpUserList = std::vector<Module_DB_Access::UserInfo>;

// The recorder overview: one packed row per used slot (an address set), 8 columns.
GridModel RecorderOverview(const Module_DB_Access::KDTArray& recorders, int gridWidthTwips);
// The model cell: "-" for a model starting with 'K' unless the brand is exactly "Tolbrook".
QString RecorderModelCell(const Module_DB_Access::KDTInfo& recorder);
// Channels 0..iKDT_Maxchannel-1 that have an address.
int ConfiguredChannels(const Module_DB_Access::KDTInfo& recorder);

// The user overview: hidden index column, name, group, edit and delete pictures; users named
// "" or "Empty" are not shown. adminCount receives the shown users of group index 0 (the
// administrators, whatever that group is called).
GridModel UserOverview(const TmpUserList& users, const std::array<Module_DB_Access::GroupInfo, 7>& groups,
    int gridWidthTwips, int32_t& adminCount);
// The group overview: name, four rights as granted/denied pictures, edit picture.
GridModel GroupOverview(const std::array<Module_DB_Access::GroupInfo, 7>& groups, int gridWidthTwips);

// The analytics overview (page 2): every channel with an analytics id or camera motion
// detection, slot by slot; column 3 holds the icon strip (image-list positions: motion 6 or
// grey 19, malicious attack 7, object loss 15 or grey 21, tripwire 16 or grey 22, camera
// motion 23; the grey ones when the channel has no region of that kind).
struct AnalyticsSources {
    const Module_DB_Access::KDTArray& recorders;
    const std::array<Module_DB_Access::IntelligentSettingInfo, Module_DB_Access::kMaxKDT>& settings;
    const std::vector<Module_DB_Access::MotionROIInfo>& motion;
    const std::vector<Module_DB_Access::ObjectLossROIInfo>& objectLoss;
    const std::vector<Module_DB_Access::TripwireLineInfo>& tripwire;
};
GridModel AnalyticsOverview(const AnalyticsSources& sources, int gridWidthTwips);

// The event-server grids: 0 mail, 1 FTP, 2 alert message, 3 warning sound. Widths are left
// to AdjustColumnWidths (the modify column is 480 twips).
inline constexpr int kEventServerGrids = 4;
GridModel EventServerGrid(int kind, const std::array<Module_DB_Access::ListenServerInfo, 3>& servers);
// The column that takes the left-over width of each event-server grid.
int EventServerFillColumn(int kind);

} // namespace setup::grids
