/*
 * Runs the analytics form's recorder choice, channel-choice grid and drawing capture on the
 * private copies in IntelligentFormState, and prepares what OK must push. ChooseRecorder copies
 * one slot's three records into the state, and the click functions then edit those copies. The
 * clicks keep the 16 analytics-id and 32 camera-event limits through counts that take slot S from
 * the form's copy and every other addressed slot from the working array. OkNeedsTriggerRead and
 * PrepareOk compare the copies with the saved records.
 */
#include "setup/analytics/settings/IntelligentForm.h"

#include "setup/deviceproto/EventTrigger.h"

#include <algorithm>

namespace setup::analytics {

namespace db = Module_DB_Access;

namespace {

bool inRange(int16_t server)
{
    return server >= 0 && server < db::kMaxKDT;
}

// Sums `counts` over every configured slot other than S, and over the form's copy for S.
template <typename Counts>
int32_t overRecorders(const KDTArray& recorders, int16_t server, const KDTInfo& edited, Counts&& counts)
{
    // Slot S is counted once, through edited, so clicks not yet saved count toward the limits;
    // slots without an address are skipped.
    int32_t n = counts(edited);
    for (int16_t s = 0; s < db::kMaxKDT; ++s)
        if (s != server && !recorders[std::size_t(s)].sKDT_IP.empty())
            n += counts(recorders[std::size_t(s)]);
    return n;
}

int channelCount(const KDTInfo& k)
{
    // Clamped to 0..kMaxChannel: a negative count gives no channels, and a larger one stops at
    // kMaxChannel.
    return std::clamp<int>(k.iKDT_Maxchannel, 0, db::kMaxChannel);
}

// Returns a reference so callers can both test and set the enable. Every column other than Motion,
// Threat and ObjectLoss, CameraEvent included, maps to the tripwire enable, so CameraEvent must be
// handled before this is called.
template <typename Settings> auto& enableOf(Settings& s, ChoiceColumn column, std::size_t k)
{
    switch (column) {
    case ChoiceColumn::Motion:
        return s.bMotionEnable[k];
    case ChoiceColumn::Threat:
        return s.bMaliciousEnable[k];
    case ChoiceColumn::ObjectLoss:
        return s.bObjectLossEnable[k];
    default:
        return s.bTripwireEnable[k];
    }
}

bool anyEnable(const IntelligentSettingInfo& s, std::size_t k)
{
    return s.bMotionEnable[k] || s.bMaliciousEnable[k] || s.bObjectLossEnable[k] || s.bTripwireEnable[k];
}

} // namespace

std::vector<int16_t> AnalyticsRecorders(const KDTArray& recorders)
{
    std::vector<int16_t> listed;
    for (int16_t s = 0; s < db::kMaxKDT; ++s) {
        const auto& k = recorders[std::size_t(s)];
        // Slots without an address and OrlaqPro recorders are left out; the rest are listed in
        // slot order.
        if (!k.sKDT_IP.empty() && k.sKDT_DeviceType != kNoAnalyticsDeviceType)
            listed.push_back(s);
    }
    return listed;
}

void ChooseRecorder(IntelligentFormState& state, int16_t server, const WorkingCopies& working)
{
    // An out-of-range slot leaves the state unchanged, including any previously chosen server.
    if (!inRange(server))
        return;
    state.server = server;
    state.TmpKDT = working.recorders[std::size_t(server)];
    state.TmpIntelligentSetting = working.settings[std::size_t(server)];
    state.TmpKDTMDData = working.eventData[std::size_t(server)];
}

int32_t AnalyticsIdsInUse(const KDTArray& recorders, int16_t server, const KDTInfo& edited)
{
    return overRecorders(recorders, server, edited, [](const KDTInfo& k) {
        int32_t n = 0;
        // Only ids above 0 count, so neither the -1 given back on removal nor 0 is counted.
        for (int c = 0; c < channelCount(k); ++c)
            n += k.lSub_CH_IntelligentID[std::size_t(c)] > 0 ? 1 : 0;
        return n;
    });
}

int32_t CameraEventsInUse(const KDTArray& recorders, int16_t server, const KDTInfo& edited)
{
    return overRecorders(recorders, server, edited, [](const KDTInfo& k) {
        int32_t n = 0;
        for (int c = 0; c < channelCount(k); ++c)
            n += k.bSub_CH_Cam_MD_Enabled[std::size_t(c)] ? 1 : 0;
        return n;
    });
}

int16_t GetFreeIntelligentID(const KDTArray& recorders, int16_t server, const KDTInfo& edited)
{
    // Indexed directly by id, so index 0 is unused and ids outside 1..16 are ignored. With ids 1,
    // 2 and 4 held anywhere, the loop returns 3.
    std::array<bool, kMaxAnalyticsIds + 1> used {};
    overRecorders(recorders, server, edited, [&used](const KDTInfo& k) {
        for (int c = 0; c < channelCount(k); ++c) {
            const auto id = k.lSub_CH_IntelligentID[std::size_t(c)];
            if (id >= 1 && id <= kMaxAnalyticsIds)
                used[std::size_t(id)] = true;
        }
        // The sum is not used; the lambda runs only for its marks.
        return 0;
    });
    for (int16_t id = 1; id <= kMaxAnalyticsIds; ++id)
        if (!used[std::size_t(id)])
            return id;
    return 0;
}

bool ChoiceBoxChecked(const IntelligentFormState& state, int16_t column, int16_t channel)
{
    // Only columns 3-7 have boxes; any other column, or a channel out of range, reads as
    // unchecked.
    if (channel < 0 || channel >= db::kMaxChannel || column < 3 || column > 7)
        return false;
    const auto k = std::size_t(channel);
    if (ChoiceColumn(column) == ChoiceColumn::CameraEvent)
        return state.TmpKDT.bSub_CH_Cam_MD_Enabled[k];
    return enableOf(state.TmpIntelligentSetting, ChoiceColumn(column), k);
}

ChoiceClick ChannelChoiceClick(
    IntelligentFormState& state, const KDTArray& recorders, int16_t column, int16_t channel)
{
    if (column < 3 || column > 7 || !state.server || channel < 0 || channel >= db::kMaxChannel)
        return {};
    const auto k = std::size_t(channel);
    const auto col = ChoiceColumn(column);
    auto& kdt = state.TmpKDT;
    ChoiceClick out;
    if (ChoiceBoxChecked(state, column, channel)) {
        if (col == ChoiceColumn::CameraEvent) {
            kdt.bSub_CH_Cam_MD_Enabled[k] = false;
        } else {
            enableOf(state.TmpIntelligentSetting, col, k) = false;
            // When the last of the four modes goes off, the id returns to the pool as -1, so
            // GetFreeIntelligentID may hand it to another channel.
            if (!anyEnable(state.TmpIntelligentSetting, k)) {
                kdt.lSub_CH_IntelligentID[k] = -1; // given back
                kdt.bEventSet[k] = false;
            }
        }
        out.changed = true;
    } else if (col == ChoiceColumn::CameraEvent) {
        // This channel's copy is included and its box is still off, so 32 camera events already in
        // use refuse the click.
        if (CameraEventsInUse(recorders, *state.server, kdt) + 1 > kMaxCameraEvents) {
            out.refusedText = kTextTooManyCameraEvents;
        } else {
            kdt.bSub_CH_Cam_MD_Enabled[k] = true;
            out.changed = true;
        }
    } else if (kdt.lSub_CH_IntelligentID[k] <= 0
        && AnalyticsIdsInUse(recorders, *state.server, kdt) + 1 > kMaxAnalyticsIds) {
        out.refusedText = kTextTooManyAnalytics;
    } else {
        enableOf(state.TmpIntelligentSetting, col, k) = true;
        // The free id is searched with the form's copy, where this channel still has no id, so the
        // id returned is unused on every recorder.
        if (kdt.lSub_CH_IntelligentID[k] < 1)
            kdt.lSub_CH_IntelligentID[k] = GetFreeIntelligentID(recorders, *state.server, kdt);
        kdt.bEventSet[k] = true;
        out.changed = true;
    }
    kdt.bModified = true;
    state.TmpIntelligentSetting.bChanged[k] = true;
    return out;
}

RegionOwner PageOwner(const IntelligentFormState& state)
{
    if (!state.server)
        return {};
    // Both numbers are 1-based: slot 0 with channel 2 gives owner 1, 3.
    return { int16_t(*state.server + 1), int16_t(state.channel + 1) };
}

RegionCommit CaptureDrawing(IntelligentFormState& state, const ReportedDrawing& drawing)
{
    if (!state.server || state.channel < 0 || state.channel >= db::kMaxChannel)
        return {};
    const auto owner = PageOwner(state);
    const auto k = std::size_t(state.channel);
    auto& s = state.TmpIntelligentSetting;
    RegionCommit c;
    // Threat and None fall to the default and commit nothing. Each drawn kind replaces its own
    // rows and switches its mode on only when the drawing is non-empty.
    switch (state.iDrawKind) {
    case AnalyticsDrawKind::Motion:
        c = CommitMotionMask(state.TmpMDROI, owner, drawing.maskText, drawing.picture);
        if (c.drawn)
            s.bMotionEnable[k] = true;
        break;
    case AnalyticsDrawKind::ObjectLoss:
        c = CommitRectangles(state.TmpOBLossROI, owner, drawing.rectangleNumbers, drawing.picture);
        if (c.drawn)
            s.bObjectLossEnable[k] = true;
        break;
    case AnalyticsDrawKind::Tripwire:
        c = CommitLines(state.TmpTripWireROI, owner, drawing.linesText, drawing.picture);
        if (c.drawn)
            s.bTripwireEnable[k] = true;
        break;
    default:
        return {};
    }
    // An uncommitted report returns before the channel is marked and before the arrays are
    // compacted.
    if (!c.committed)
        return c;
    s.bChanged[k] = true;
    CompactRegionRows(state.TmpMDROI);
    CompactRegionRows(state.TmpOBLossROI);
    CompactRegionRows(state.TmpTripWireROI);
    return c;
}

bool OkNeedsTriggerRead(const IntelligentFormState& state, const KDTInfo& saved)
{
    const auto& k = state.TmpKDT;
    // Action-list recorders never need the read, and neither does event data whose bAnswered is
    // set.
    if (k.sKDT_DeviceType == kActionListDeviceType || state.TmpKDTMDData.bAnswered)
        return false;
    for (int c = 0; c < channelCount(k); ++c) {
        const auto i = std::size_t(c);
        // Only an addressed channel whose camera binding differs from the saved record calls for
        // the read.
        if (!k.sSub_CH_IP[i].empty() && k.bSub_CH_Cam_MD_Enabled[i] != saved.bSub_CH_Cam_MD_Enabled[i])
            return true;
    }
    return false;
}

OkPlan PrepareOk(
    IntelligentFormState& state, const KDTInfo& saved, const IntelligentSettingInfo& savedSettings)
{
    OkPlan plan;
    if (!state.server)
        return plan;
    const auto& k = state.TmpKDT;
    const auto& s = state.TmpIntelligentSetting;
    auto& data = state.TmpKDTMDData;
    const bool actionList = k.sKDT_DeviceType == kActionListDeviceType;
    const int16_t server = *state.server;
    for (int c = 0; c < channelCount(k); ++c) {
        const auto i = std::size_t(c);
        if (k.sSub_CH_IP[i].empty())
            continue;
        const bool modesChanged = s.bMotionEnable[i] != savedSettings.bMotionEnable[i]
            || s.bMaliciousEnable[i] != savedSettings.bMaliciousEnable[i]
            || s.bObjectLossEnable[i] != savedSettings.bObjectLossEnable[i]
            || s.bTripwireEnable[i] != savedSettings.bTripwireEnable[i];
        const int16_t custom = anyEnable(s, i) ? 1 : 0;
        if (modesChanged) {
            plan.analyticsChanged = true;
            // On an action-list recorder, only channels whose modes changed get an action change.
            if (actionList)
                Module_GridProcess::ChangeCHEventActionEnable(
                    custom, server, int16_t(c), Module_XML::kEventCustom, data);
        }
        if (!actionList)
            data.iCustomEvent[i] = custom;
        const bool camera = k.bSub_CH_Cam_MD_Enabled[i];
        if (camera != saved.bSub_CH_Cam_MD_Enabled[i]) {
            plan.cameraEventChanged = true;
            auto& trigger = data.iTriggerState[i];
            // The action list sets the trigger outright to 2 or 0. CGI keeps the lower state and
            // adds or removes 2: a 1 with the camera switched on becomes 3, and a 3 switched off
            // becomes 1. A state that already matches is left alone.
            if (actionList) {
                Module_GridProcess::ChangeCHEventActionEnable(
                    camera ? 1 : 0, server, int16_t(c), Module_XML::kEventCameraMotion, data);
                trigger = camera ? 2 : 0;
            } else if (camera && (trigger == 0 || trigger == 1)) {
                trigger = int16_t(trigger + 2);
            } else if (!camera && (trigger == 2 || trigger == 3)) {
                trigger = int16_t(trigger - 2);
            }
        }
    }
    return plan;
}

OkAction DecideOk(const IntelligentFormState& state)
{
    return state.server ? OkAction::Apply : OkAction::Cancel;
}

} // namespace setup::analytics
