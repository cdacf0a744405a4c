/*
 * Runs the widget-free logic of one channel's settings page on the form's private copies.
 * OpenChannel copies one recorder's records and the three region arrays into the state and
 * switches to page 1. The grid, sensitivity and mode calls then read and change only those copies,
 * keyed by state.server and state.channel, and WriteBack copies them back into the working copies.
 * Grid columns 2-5 and the trigger modes map onto the four enable and sensitivity arrays through
 * the local helpers.
 */
#include "setup/analytics/settings/ChannelSettings.h"

namespace setup::analytics {

namespace db = Module_DB_Access;

namespace {

// Returns the channel's sensitivity field for the mode; the trailing nullptr covers a value
// outside the four enumerators.
int32_t* sensitivityOf(IntelligentSettingInfo& s, AnalyticsTriggerMode mode, std::size_t k)
{
    switch (mode) {
    case AnalyticsTriggerMode::Motion:
        return &s.lMotionSensitivity[k];
    case AnalyticsTriggerMode::Threat:
        return &s.lMaliciousSensitivity[k];
    case AnalyticsTriggerMode::ObjectLoss:
        return &s.lObjectLossSensitivity[k];
    case AnalyticsTriggerMode::Tripwire:
        return &s.lTripwireSensitivity[k];
    }
    return nullptr;
}

// Settings-grid columns 2-5 map to the four enables; columns 0, 1 and 6, and any other value, give
// nullptr, so callers must test the result.
bool* enableOf(IntelligentSettingInfo& s, int column, std::size_t k)
{
    switch (column) {
    case 2:
        return &s.bMotionEnable[k];
    case 3:
        return &s.bMaliciousEnable[k];
    case 4:
        return &s.bObjectLossEnable[k];
    case 5:
        return &s.bTripwireEnable[k];
    default:
        return nullptr;
    }
}

bool anyEnable(const IntelligentSettingInfo& s, std::size_t k)
{
    return s.bMotionEnable[k] || s.bMaliciousEnable[k] || s.bObjectLossEnable[k] || s.bTripwireEnable[k];
}

// Requires both a chosen recorder and a channel that indexes the per-channel arrays.
bool pageChannelValid(const IntelligentFormState& state)
{
    return state.server && state.channel >= 0 && state.channel < db::kMaxChannel;
}

} // namespace

bool OpenChannel(IntelligentFormState& state, int16_t server, int16_t channel, const WorkingCopies& working,
    const RegionArrays& regions)
{
    // The bounds are checked before ChooseRecorder, so a refused open leaves the state untouched.
    if (server < 0 || server >= db::kMaxKDT || channel < 0 || channel >= db::kMaxChannel)
        return false;
    ChooseRecorder(state, server, working);
    state.page = 1;
    state.channel = channel;
    state.TmpMDROI = regions.motion;
    state.TmpOBLossROI = regions.objectLoss;
    state.TmpTripWireROI = regions.tripwire;
    return true;
}

AnalyticsDrawKind DrawKindOf(AnalyticsTriggerMode mode)
{
    switch (mode) {
    case AnalyticsTriggerMode::Motion:
        return AnalyticsDrawKind::Motion;
    case AnalyticsTriggerMode::Threat:
        return AnalyticsDrawKind::Threat;
    case AnalyticsTriggerMode::ObjectLoss:
        return AnalyticsDrawKind::ObjectLoss;
    case AnalyticsTriggerMode::Tripwire:
        return AnalyticsDrawKind::Tripwire;
    }
    return AnalyticsDrawKind::None;
}

std::optional<int> SensitivityIndexOf(const IntelligentFormState& state, AnalyticsTriggerMode mode)
{
    if (!pageChannelValid(state))
        return std::nullopt;
    // A copy is taken because sensitivityOf needs a mutable settings record while state is const.
    auto settings = state.TmpIntelligentSetting;
    const int32_t* value = sensitivityOf(settings, mode, std::size_t(state.channel));
    // A linear search over the three values: a stored 50 gives index 1, and a stored 45 gives
    // none.
    for (std::size_t i = 0; value != nullptr && i < kSensitivityValues.size(); ++i)
        if (kSensitivityValues[i] == *value)
            return int(i);
    return std::nullopt;
}

void StoreSensitivity(IntelligentFormState& state, std::optional<AnalyticsTriggerMode> mode, int index)
{
    if (!pageChannelValid(state))
        return;
    const auto k = std::size_t(state.channel);
    if (mode && index >= 0 && index < int(kSensitivityValues.size()))
        if (int32_t* field = sensitivityOf(state.TmpIntelligentSetting, *mode, k))
            *field = kSensitivityValues[std::size_t(index)];
    state.TmpIntelligentSetting.bChanged[k] = true;
}

bool SettingsBoxChecked(const IntelligentFormState& state, int column)
{
    if (!pageChannelValid(state))
        return false;
    const auto k = std::size_t(state.channel);
    // Column 6 reads the recorder's camera binding rather than an analytics enable.
    if (column == kSettingsCameraColumn)
        return state.TmpKDT.bSub_CH_Cam_MD_Enabled[k];
    auto settings = state.TmpIntelligentSetting;
    const bool* enable = enableOf(settings, column, k);
    return enable != nullptr && *enable;
}

ChoiceClick SettingsGridClick(IntelligentFormState& state, const KDTArray& recorders, int column)
{
    if (!pageChannelValid(state))
        return {};
    const auto k = std::size_t(state.channel);
    auto& kdt = state.TmpKDT;
    ChoiceClick out;
    bool* enable = enableOf(state.TmpIntelligentSetting, column, k);
    if (column == kSettingsCameraColumn) {
        if (kdt.bSub_CH_Cam_MD_Enabled[k]) {
            kdt.bSub_CH_Cam_MD_Enabled[k] = false;
            out.changed = true;
        } else if (CameraEventsInUse(recorders, *state.server, kdt) + 1 > kMaxCameraEvents) {
            out.refusedText = kTextTooManyCameraEvents;
        } else {
            kdt.bSub_CH_Cam_MD_Enabled[k] = true;
            out.changed = true;
        }
    } else if (enable != nullptr && *enable) {
        *enable = false;
        // Only the event mark drops, so a later enable finds the id still held and skips the limit
        // check.
        if (!anyEnable(state.TmpIntelligentSetting, k))
            kdt.bEventSet[k] = false; // the id stays
        out.changed = true;
    } else if (enable != nullptr) {
        // A channel that already holds an id needs no new one, so the limit is checked only when
        // the id is 0 or negative; then 16 ids in use refuse the box.
        if (kdt.lSub_CH_IntelligentID[k] <= 0
            && AnalyticsIdsInUse(recorders, *state.server, kdt) + 1 > kMaxAnalyticsIds) {
            out.refusedText = kTextTooManyAnalytics;
        } else {
            *enable = true;
            if (kdt.lSub_CH_IntelligentID[k] < 1)
                kdt.lSub_CH_IntelligentID[k] = GetFreeIntelligentID(recorders, *state.server, kdt);
            kdt.bEventSet[k] = true;
            out.changed = true;
        }
    }
    kdt.bModified = true;
    state.TmpIntelligentSetting.bChanged[k] = true;
    return out;
}

std::string ModeLoadText(const IntelligentFormState& state, AnalyticsTriggerMode mode)
{
    // Each region text is filtered to the page's owner, which is the 1-based recorder and channel
    // from PageOwner.
    const RegionOwner owner = PageOwner(state);
    switch (mode) {
    case AnalyticsTriggerMode::Motion:
        return MotionMaskTextFor(state.TmpMDROI, owner);
    case AnalyticsTriggerMode::ObjectLoss:
        return RectanglesTextFor(state.TmpOBLossROI, owner);
    case AnalyticsTriggerMode::Tripwire:
        return LinesTextFor(state.TmpTripWireROI, owner);
    case AnalyticsTriggerMode::Threat:
        break;
    }
    return {};
}

void WriteBack(const IntelligentFormState& state, const WritableCopies& working, const RegionArrays& regions)
{
    if (!state.server)
        return;
    const auto s = std::size_t(*state.server);
    // The three records go to slot S whatever the page; the region arrays are replaced only from
    // page 1, because OpenChannel is what loads them into the form.
    working.recorders[s] = state.TmpKDT;
    working.settings[s] = state.TmpIntelligentSetting;
    working.eventData[s] = state.TmpKDTMDData;
    if (state.page == 1) {
        regions.motion = state.TmpMDROI;
        regions.objectLoss = state.TmpOBLossROI;
        regions.tripwire = state.TmpTripWireROI;
    }
}

} // namespace setup::analytics
