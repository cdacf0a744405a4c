#pragma once
// The settings page of one channel (page 1) without widgets: opening it on private copies,
// its one-row grid, the trigger-mode and sensitivity tables, what each mode loads into the
// drawing control, and OK's write-back into the working copies.
#include "setup/analytics/settings/IntelligentForm.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace setup::analytics {

// The working region arrays (TmpMotionROIList, TmpObjectLossROIList, TmpTripwireLineList).
struct RegionArrays {
    std::vector<MotionROIInfo>& motion;
    std::vector<ObjectLossROIInfo>& objectLoss;
    std::vector<TripwireLineInfo>& tripwire;
};

// ChannelIntelligentSetting: the form's copies of slot `server` and of all three region
// arrays; the page's channel is `channel`. Out-of-range numbers open nothing.
bool OpenChannel(IntelligentFormState& state, int16_t server, int16_t channel, const WorkingCopies& working,
    const RegionArrays& regions);

// Combo texts, in combo order.
inline constexpr std::array<int, 3> kSensitivityTexts { 409, 408, 407 }; // Low, Normal, High
inline constexpr std::array<int32_t, 3> kSensitivityValues { 30, 50, 80 };
inline constexpr std::array<int, 4> kTriggerModeTexts { 191, 677, 675, 676 };

AnalyticsDrawKind DrawKindOf(AnalyticsTriggerMode mode);

// The combo index showing mode's stored sensitivity of the page's channel; none for a value
// other than 30, 50 or 80 (the combo keeps its choice).
std::optional<int> SensitivityIndexOf(const IntelligentFormState& state, AnalyticsTriggerMode mode);
// A sensitivity chosen: stored for the chosen mode (none chosen: nothing stored); the channel
// is marked in every case.
void StoreSensitivity(IntelligentFormState& state, std::optional<AnalyticsTriggerMode> mode, int index);

// The settings grid's columns: 0 "NVR", 1 "CH", 2-5 the four modes in combo order, 6 the
// camera event.
inline constexpr int kSettingsCameraColumn = 6;
bool SettingsBoxChecked(const IntelligentFormState& state, int column);
// A click on the settings grid. Switching off the last mode keeps the channel's id. Every
// click, refusals and columns 0 and 1 included, marks the recorder and the channel.
ChoiceClick SettingsGridClick(IntelligentFormState& state, const KDTArray& recorders, int column);

// The text a mode loads into the drawing control from the page's channel's rows; threat
// loads nothing.
std::string ModeLoadText(const IntelligentFormState& state, AnalyticsTriggerMode mode);

// OK's write-back of a completed OK: the records into slot S of the working copies and, for
// the settings page, the region arrays replaced by the form's.
struct WritableCopies {
    KDTArray& recorders;
    std::array<IntelligentSettingInfo, Module_DB_Access::kMaxKDT>& settings;
    std::array<Module_XML::KDTMDData, Module_DB_Access::kMaxKDT>& eventData;
};
void WriteBack(const IntelligentFormState& state, const WritableCopies& working, const RegionArrays& regions);

} // namespace setup::analytics
