#pragma once
// The writers of the client-side analytics tables: the four settings tables and the three
// region tables. Every table names a channel by its analytics id (lSub_CH_IntelligentID).
#include "common/db/Globals.h"

#include <cstdint>

namespace Module_DB_Access {

// Rewrites MotionSettings, MaliciousAttackSettings, ObjectLossSettings and TripwireSettings
// in one transaction: a row for every channel marked bEventSet in `analyticsList` (the
// working recorder list), id from KDTList(), switches and sensitivities from
// IntelligentSettingList(). The columns no page edits (AlarmInterval, AlarmLevel, History,
// Period) keep each channel's stored values. False after a failure (tables unchanged).
bool SetEventInfo(const KDTArray& analyticsList);

// Each replaces its region table by the live entries of its list (iChannelNo > 0) in one
// transaction; an entry whose recorder or channel is out of range is skipped and logged.
// 1 after a save, 0 after a failure (table unchanged, one error record).
int16_t SetMDROI();
int16_t SetOBLossROI();
int16_t SetTripWireROI();

} // namespace Module_DB_Access
