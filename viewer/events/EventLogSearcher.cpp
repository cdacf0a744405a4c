/*
 * Drives the event-log search over the command control: Search, Reset and Next rebuild the shared
 * search state and first mark any XML requests still in flight as stale, Tick sends at most one
 * queued request per call, and OnReply merges each finished reply into the results. Brand-1
 * recorders are asked by CGI with a tag carrying the slot, the searched type and the start time,
 * while the others get an XML post whose handle is kept in its queue entry. A reply is matched by
 * that tag or, when it has none, by its handle.
 */
#include "viewer/events/EventLogSearcher.h"

#include "common/db/KDTInfo.h"
#include "common/devicecmd/XmlDocuments.h"
#include "common/log/Module_Log.h"
#include "platform/quillon/Quillon.h"
#include "viewer/events/EventLogReplies.h"

namespace viewer::events {

namespace {

using Module_DB_Access::KDTInfo;
namespace S = EventLogSearch;
namespace R = EventLogReplies;

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

EventLogSearcher::EventLogSearcher(platform::quillon::Quillon& control, Recorders kdts, QObject* parent)
    : QObject(parent)
    , control_(control)
    , kdts_(std::move(kdts))
{
    // The state starts as a one-row grid so that Tick and OnReply find a valid queue before any
    // search is made.
    S::InitHistory(state_, 1);
    connect(&control_, &platform::quillon::Quillon::TransmitCommandReceive, this, &EventLogSearcher::OnReply);
}

void EventLogSearcher::forgetOutstanding()
{
    // Only handles above zero are kept: send stores a non-negative XML handle and OnReply sets it
    // to -1 once answered, so the set gets the XML posts still unanswered, whose late replies are
    // then released without merging.
    for (const S::SearchNVRRec& e : state_.queue)
        if (e.lReqHandle > 0)
            stale_.insert(e.lReqHandle);
}

void EventLogSearcher::Search(int server, int64_t startUtc, int16_t eventType, int gridRows)
{
    // Must run before InitHistory, which rebuilds the queue and would lose the handles of the
    // requests in flight.
    forgetOutstanding();
    S::InitHistory(state_, gridRows);
    S::SetConditions(state_, kdts_(), server, startUtc, eventType, gridRows);
}

void EventLogSearcher::Reset(int gridRows)
{
    forgetOutstanding();
    S::InitHistory(state_, gridRows);
}

bool EventLogSearcher::Next()
{
    forgetOutstanding();
    // The entries give up their old handles, so a late reply is found only through the stale set.
    for (S::SearchNVRRec& e : state_.queue)
        e.lReqHandle = 0;
    return S::NextPage(state_);
}

bool EventLogSearcher::Tick()
{
    const int i = S::RunningEntry(state_);
    if (i < 0)
        return false;
    // RunningEntry picks the one entry served this tick; a negative index means nothing is queued.
    S::SearchNVRRec& entry = state_.queue[static_cast<size_t>(i)];
    // A merged reply only turns the entry idle and asks the window to redraw; nothing is sent
    // again.
    if (entry.iSearchState == S::kStateMerged) {
        entry.iSearchState = S::kStateIdle;
        return true;
    }
    if (entry.iSearchState == S::kStateSend)
        send(entry);
    // The entry goes idle even when send returned early, so an unsupported or out-of-range
    // recorder is not retried in this search.
    entry.iSearchState = S::kStateIdle;
    return false;
}

void EventLogSearcher::send(S::SearchNVRRec& entry)
{
    const auto list = kdts_();
    // A slot index outside the current recorder list sends nothing.
    if (entry.iNVRIndex < 0 || static_cast<size_t>(entry.iNVRIndex) >= list.size())
        return;
    const KDTInfo& slot = list[static_cast<size_t>(entry.iNVRIndex)];
    const std::vector<int> channels = S::SearchChannels(slot);
    if (S::FamilyOf(slot.sKDT_DeviceType) == S::Family::Kdt) {
        // A brand-1 recorder that supports neither event kind is skipped.
        if (!slot.bKDT_CEventSupport && !slot.bKDT_N_EventSupport)
            return;
        const auto type = S::KdtTypeOf(state_.iSearchEventType);
        if (!type)
            return;
        control_.SendCGI(q(slot.sKDT_IP), slot.iKDT_HttpPort, q(slot.sKDT_UserName), q(slot.sKDT_Password), 1,
            q(S::KdtSearchPath(channels, state_.lSearchTime, state_.lSearchCount, *type)), QString(),
            q(S::KdtSearchTag(entry.iNVRIndex, state_.iSearchEventType, state_.lSearchTime)), 0, 1);
        // The CGI call's handle is not kept, since its reply is found by the tag.
        ++sent_;
        return;
    }
    const std::string body = std::string(Module_XML::kActionXmlPrefix)
        + S::XmlSearchCommand(
            state_.lSearchTime, channels, state_.iSearchEventType, state_.lSearchCount, S::kSearchUserData);
    const int h = control_.PostXML(
        q(slot.sKDT_IP), slot.iKDT_HttpPort, q(slot.sKDT_UserName), q(slot.sKDT_Password), 1, q(body), 0, 1);
    ++sent_;
    // A negative handle is not stored, so its reply matches no queue entry.
    if (h >= 0)
        entry.lReqHandle = h;
}

void EventLogSearcher::Redrawn(int filledRows, int gridRows)
{
    R::Redrawn(state_, filledRows, gridRows);
}

void EventLogSearcher::OnReply(int handle, int status)
{
    try {
        const std::string tag = control_.GetRequestTag(handle).toStdString();
        if (tag.empty()) {
            // An untagged reply from an earlier page is released unmerged; one that no entry holds
            // is ignored without release.
            if (stale_.erase(handle) > 0) {
                control_.ReleaseRequest(1, handle);
                return;
            }
            auto it = std::find_if(state_.queue.begin(), state_.queue.end(),
                [handle](const S::SearchNVRRec& e) { return e.lReqHandle == handle; });
            if (it == state_.queue.end())
                return;
            // -1 marks the entry answered, so forgetOutstanding no longer counts it.
            it->lReqHandle = -1;
            const int server = it->iNVRIndex;
            if (status == 1) {
                const std::string reply = control_.GetCGIReply(handle).toStdString();
                const auto outcome = R::MergeXmlReply(state_.results, server, reply);
                // A failed parse is logged but does not end the recorder's part; only a merged
                // reply calls EndTest.
                if (outcome == R::XmlOutcome::Failed)
                    Module_Log::LogError(
                        "Form_EventMonitor - proEventListXMLReturn", "an event attribute is no number");
                if (outcome == R::XmlOutcome::Merged)
                    R::EndTest(state_, server);
            }
            control_.ReleaseRequest(1, handle);
            return;
        }
        // Tagged replies of other requests are left alone, not released.
        if (!R::IsSearchTag(tag))
            return;
        if (status == 1) {
            const auto fields = R::ParseSearchTag(tag);
            // A reply whose start time differs from the current search belongs to an earlier page;
            // it is released unmerged.
            if (fields && fields->startUtc == state_.lSearchTime) {
                const std::string reply = control_.GetCGIReply(handle).toStdString();
                if (!R::MergeCgiReply(state_.results, fields->server, reply))
                    Module_Log::LogError(
                        "Form_EventMonitor - UpdateKDT700SearchToEventList", "a malformed event");
                // EndTest runs even when the merge reported a malformed event.
                R::EndTest(state_, fields->server);
            }
        }
        control_.ReleaseRequest(1, handle);
    } catch (const std::exception& e) {
        Module_Log::LogError("Form_EventMonitor - oQuillon_TransmitCommandReceive", e.what());
    }
}

} // namespace viewer::events
