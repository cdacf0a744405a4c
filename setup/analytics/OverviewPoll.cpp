/*
 * Decides which recorders the analytics overview polls and when that poll ends, and turns the
 * removal of one channel's analytics into data. Start resets the shared status records and counts
 * the XML and CGI recorders, which Tick in the header then reads one by one. PlanRemoval edits a
 * status record into what must be pushed, and RemoveLocally makes the matching change in the
 * working copies.
 */
#include "setup/analytics/OverviewPoll.h"

#include "setup/deviceproto/EventTrigger.h"

#include <algorithm>

namespace setup::analytics {

namespace db = Module_DB_Access;

RecorderFamily FamilyOf(const db::KDTInfo& recorder)
{
    // The address test comes first, so a KDT856 recorder without an address is None and is never
    // polled.
    if (recorder.sKDT_IP.empty())
        return RecorderFamily::None;
    if (recorder.sKDT_DeviceType == "KDT856")
        return RecorderFamily::Xml;
    if (recorder.sKDT_DeviceType == "KDT")
        return RecorderFamily::Cgi;
    return RecorderFamily::Other;
}

void OverviewPoll::Start(const db::KDTArray& recorders, AnalyticsStatus& status, Clock::time_point now)
{
    // The flag is set when the poll starts, not when it ends; every status record and the polled
    // marks are reset before the count is taken.
    status.overviewPolled = true;
    for (auto& record : status.records)
        record.startPoll();
    polled_ = {};
    done_ = 0;
    start_ = now;
    // Only the two families are counted, the same ones Tick reads; with none of them, toPoll_ is 0
    // and the first Tick ends the poll.
    toPoll_ = static_cast<int>(std::ranges::count_if(recorders, [](const db::KDTInfo& k) {
        const RecorderFamily f = FamilyOf(k);
        return f == RecorderFamily::Xml || f == RecorderFamily::Cgi;
    }));
    running_ = true;
}

bool AnalyticsEnabled(const db::IntelligentSettingInfo& s, int c)
{
    const auto i = static_cast<size_t>(c);
    return s.bMotionEnable[i] || s.bMaliciousEnable[i] || s.bObjectLossEnable[i] || s.bTripwireEnable[i];
}

RemovalPlan PlanRemoval(const db::KDTInfo& recorder, const db::IntelligentSettingInfo& settings, int r, int c,
    Module_XML::KDTMDData& record)
{
    RemovalPlan plan;
    const auto ci = static_cast<size_t>(c);
    const bool xml = FamilyOf(recorder) == RecorderFamily::Xml;
    plan.clearCustom = AnalyticsEnabled(settings, c);
    plan.clearCamera = recorder.bSub_CH_Cam_MD_Enabled[ci];
    if (plan.clearCustom) {
        if (xml) {
            Module_GridProcess::ChangeCHEventActionEnable(
                0, static_cast<int16_t>(r), static_cast<int16_t>(c), Module_XML::kEventCustom, record);
        } else {
            // The channel count is clamped to 0..kMaxChannel, then every channel's custom event is
            // rebuilt from its enables with c forced off: with 4 channels, c = 1 and only channels
            // 0 and 3 enabled, iCustomEvent becomes 1, 0, 0, 1.
            const int channels = std::clamp<int>(recorder.iKDT_Maxchannel, 0, db::kMaxChannel);
            for (int i = 0; i < channels; ++i)
                record.iCustomEvent[static_cast<size_t>(i)] = i != c && AnalyticsEnabled(settings, i) ? 1 : 0;
        }
    }
    if (plan.clearCamera) {
        auto& state = record.iTriggerState[ci];
        if (xml) {
            Module_GridProcess::ChangeCHEventActionEnable(
                0, static_cast<int16_t>(r), static_cast<int16_t>(c), Module_XML::kEventCameraMotion, record);
            state = 0;
        } else if (state == 2) {
            state = 0;
        } else if (state == 3) {
            state = 1;
        }
    }
    return plan;
}

void RemoveLocally(db::KDTInfo& recorder, db::IntelligentSettingInfo& settings, int c)
{
    const auto ci = static_cast<size_t>(c);
    recorder.bEventSet[ci] = false;
    recorder.lSub_CH_IntelligentID[ci] = -1;
    recorder.bSub_CH_Cam_MD_Enabled[ci] = false;
    recorder.bModified = true;
    settings.bMotionEnable[ci] = settings.bMaliciousEnable[ci] = false;
    settings.bObjectLossEnable[ci] = settings.bTripwireEnable[ci] = false;
    settings.bChanged[ci] = true;
}

} // namespace setup::analytics
