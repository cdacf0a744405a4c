#pragma once
// The client-side analytics settings and regions in memory, keyed by recorder slot and
// channel. The tables name a channel by its analytics id (lSub_CH_IntelligentID, 1-16).
#include "common/db/KDTInfo.h"
#include "common/viewformats/GridRow.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Module_DB_Access {

inline constexpr int32_t kDefaultSensitivity = 50;
inline constexpr int32_t kDefaultTripwireSensitivity = 80;

struct IntelligentSettingInfo {
    PerChannel<bool> bMotionEnable {};
    PerChannel<int32_t> lMotionSensitivity {};
    PerChannel<bool> bMaliciousEnable {};
    PerChannel<int32_t> lMaliciousSensitivity {};
    PerChannel<bool> bObjectLossEnable {};
    PerChannel<int32_t> lObjectLossSensitivity {};
    PerChannel<bool> bTripwireEnable {};
    PerChannel<int32_t> lTripwireSensitivity {};
    PerChannel<bool> bChanged {}; // the set-up page's mark; the readers leave it alone
};

struct MotionROIInfo {
    int16_t iServerNo = 0; // slot + 1; 0 no channel has the id; -1 the entry of an empty list
    int16_t iChannelNo = 0; // channel + 1
    int32_t lPicWidth = 0;
    int32_t lPicHeight = 0;
    std::array<std::string, common::viewformats::kGridRows> sGridRow; // ROI_00 .. ROI_23 as stored
    bool bChanged = false;
};

struct ObjectLossROIInfo {
    bool bChanged = false;
    int16_t iServerNo = 0;
    int16_t iChannelNo = 0;
    int16_t iRegionID = 0;
    int32_t lPicWidth = 0, lPicHeight = 0;
    int32_t lLeftTopX = 0, lLeftTopY = 0;
    int32_t lRightBottomX = 0, lRightBottomY = 0;
};

struct TripwireLineInfo : ObjectLossROIInfo {
    int32_t lDirection = 0;
};

std::array<IntelligentSettingInfo, kMaxKDT>& IntelligentSettingList();
std::vector<MotionROIInfo>& MotionROIList();
std::vector<MotionROIInfo>& MotionROIEditList();
std::vector<ObjectLossROIInfo>& ObjectLossROIList();
std::vector<ObjectLossROIInfo>& ObjectLossROIEditList();
std::vector<TripwireLineInfo>& TripwireLineList();
std::vector<TripwireLineInfo>& TripwireLineEditList();
void ResetAnalyticsGlobals();

// Resets IntelligentSettingList to the defaults and fills it from the four settings tables.
void GetEventInfo();
// Each rebuilds its list and editing copy from its table (kept when it does not open).
void GetMDROI();
void GetOBLossROI();
void GetTripWireROI();

} // namespace Module_DB_Access
