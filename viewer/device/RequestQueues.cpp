/*
 * Serves the two request queues, which are vectors of RecSyncRec. A sent request is an entry
 * holding its handle: lHandle at or above 0, while below 0 means no request. A completion event
 * (CGIGroupResponse, ProXMLResponse) finds the entry by its handle, stamps the reply time and
 * result, and sets bDone. Each timer pass of GetKDTGroupReturn or GetProXMLReturn takes the first
 * done entry, clears its bDone, hands it to the handler, releases its handle through
 * RequestControl and empties it. The shared upkeep then retries releases the control refused and
 * frees entries that waited longer than kRequestGiveUp_s by the monotonic clock.
 */
#include "viewer/device/RequestQueues.h"

#include "common/devicecmd/RequestControl.h"
#include "platform/quillon/QuillonCodes.h"

namespace Module_PublicFunction {
namespace {
// This is a linear scan, so with duplicate handles only the lowest index is ever found.
int32_t findHandle(const std::vector<RecSyncRec>& queue, int32_t handle)
{
    for (size_t i = 0; i < queue.size(); ++i)
        if (queue[i].lHandle == handle)
            return static_cast<int32_t>(i);
    return -1;
}

// bDone is cleared as the entry is taken, so a later pass does not serve it again while it stays
// in the queue waiting for its release. An entry without a handle is skipped even when it is
// marked done.
int32_t takeDone(std::vector<RecSyncRec>& queue)
{
    for (size_t i = 0; i < queue.size(); ++i) {
        if (queue[i].lHandle >= 0 && queue[i].bDone) {
            queue[i].bDone = false;
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}
} // namespace

int32_t GetCanUsageKDTGroupReturn(const std::vector<RecSyncRec>& queue, int32_t handle)
{
    return findHandle(queue, handle);
}

// Any entry of that server that has a handle counts, whether it is done or not yet served.
bool CheckKDTRecSyncing(const std::vector<RecSyncRec>& queue, int32_t serverNumber)
{
    for (const RecSyncRec& e : queue)
        if (e.lServer == serverNumber && e.lHandle >= 0)
            return true;
    return false;
}

int32_t GetValidKDTGroupReturnArrayIndex(std::vector<RecSyncRec>& queue)
{
    return takeDone(queue);
}
int32_t GetValidProXMLReturnArrayIndex(std::vector<RecSyncRec>& queue)
{
    return takeDone(queue);
}

} // namespace Module_PublicFunction

namespace viewer::device {
namespace {

// This is the value ReleaseRequest returns when it refuses a release; every other return is taken
// as released.
constexpr int kReleaseRefused = -3;

// Retries refused releases and gives up entries left waiting too long. `kind` is the
// release kind of the queue; `freeEntry` empties an entry the way its queue does.
template <class Free, class GivenUp>
void upkeep(std::vector<RecSyncRec>& queue, RequestControl& control, int kind, int64_t monotonicSeconds,
    Free freeEntry, GivenUp givenUp)
{
    for (size_t i = 0; i < queue.size(); ++i) {
        RecSyncRec& e = queue[i];
        // A refused release is tried again on each pass. The entry is emptied only once the
        // control accepts the release, and it is never timed out while it waits.
        if (e.bReleasePending) {
            if (control.ReleaseRequest(kind, e.lHandle) != kReleaseRefused)
                freeEntry(queue, static_cast<int32_t>(i));
            continue;
        }
        // Two states are watched: a sent request with no completion yet, and an entry that was
        // taken (bInUse) but never given a handle. Any other state resets the watch.
        const bool waitingForReply = e.lHandle >= 0 && !e.bDone;
        const bool takenNotSent = e.lHandle < 0 && e.bInUse;
        if (!waitingForReply && !takenNotSent) {
            e.lWatchSince = 0;
            continue;
        }
        // The first pass that sees an entry waiting only records the time, so the wait is counted
        // from then and not from lSendTime. For example, an entry first seen at 100 is still kept
        // at 340 and freed at 341.
        if (e.lWatchSince == 0) {
            e.lWatchSince = monotonicSeconds;
            continue;
        }
        if (monotonicSeconds - e.lWatchSince <= kRequestGiveUp_s)
            continue;
        // A request still in flight is released first. If the control refuses, the entry stays
        // with bReleasePending, and the retry branch above frees it later without calling givenUp.
        if (waitingForReply && control.ReleaseRequest(kind, e.lHandle) == kReleaseRefused) {
            e.bReleasePending = true;
            continue;
        }
        // Only a request that was actually sent is reported as given up; a taken slot without a
        // handle is simply freed.
        if (waitingForReply)
            givenUp(static_cast<int32_t>(i));
        freeEntry(queue, static_cast<int32_t>(i));
    }
}

// This is the group queue's way of freeing an entry: the entry is reset to its default state.
void clearGroupEntry(std::vector<RecSyncRec>& queue, int32_t index)
{
    queue[static_cast<size_t>(index)] = RecSyncRec {};
}

} // namespace
} // namespace viewer::device

namespace ControlKDT {

// A completion whose handle is in no entry is dropped. Routing happens on the next timer pass, not
// in this call.
void CGIGroupResponse(
    std::vector<RecSyncRec>& queue, int32_t handle, int32_t kind, int32_t result, int64_t nowUtc)
{
    const int32_t k = Module_PublicFunction::GetCanUsageKDTGroupReturn(queue, handle);
    if (k < 0)
        return;
    RecSyncRec& e = queue[static_cast<size_t>(k)];
    e.lReturnTime = nowUtc;
    e.lKind = kind;
    e.lResult = result;
    e.bDone = true;
}

void GetKDTGroupReturn(std::vector<RecSyncRec>& queue, RequestControl& control, const SyncDoneHandler& onDone,
    viewer::device::QueueNow now)
{
    const int32_t k = Module_PublicFunction::GetValidKDTGroupReturnArrayIndex(queue);
    if (k >= 0) {
        // The entry is copied before the handler runs, so the handle released below is the one
        // that was served.
        const RecSyncRec e = queue[static_cast<size_t>(k)];
        if (onDone)
            onDone(control, e.lHandle, k, e.lKind, e.lResult, e.lReturnTime);
        // Release kind 0 belongs to the group queue. A refused release leaves the entry in place
        // for upkeep to retry.
        if (control.ReleaseRequest(0, e.lHandle) == viewer::device::kReleaseRefused)
            queue[static_cast<size_t>(k)].bReleasePending = true;
        else
            viewer::device::clearGroupEntry(queue, k);
    }
    // Upkeep runs on every pass, whether or not an entry was served. The group queue reports
    // nothing for entries that are given up.
    viewer::device::upkeep(queue, control, 0, now.monotonic, viewer::device::clearGroupEntry, [](int32_t) {});
}

} // namespace ControlKDT

namespace ControlPro {

namespace code = platform::quillon::code;

// The XML queue looks up handles in the same way as the group queue.
int32_t GetCanUsageProXMLReturn(const std::vector<RecSyncRec>& queue, int32_t handle)
{
    return Module_PublicFunction::GetCanUsageKDTGroupReturn(queue, handle);
}

void ProXMLResponse(std::vector<RecSyncRec>& queue, int32_t handle, int32_t status, int64_t nowUtc)
{
    const int32_t k = GetCanUsageProXMLReturn(queue, handle);
    if (k < 0)
        return;
    RecSyncRec& e = queue[static_cast<size_t>(k)];
    e.lReturnTime = nowUtc;
    e.lResult = status;
    e.bDone = true;
}

// An index outside the queue is ignored. lServer -1 and bInUse false are set explicitly on top of
// the default state, so a freed entry reads as having no server.
void FreeProXMLReturn(std::vector<RecSyncRec>& queue, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= queue.size())
        return;
    RecSyncRec& e = queue[static_cast<size_t>(index)];
    e = RecSyncRec {};
    e.lServer = -1;
    e.bInUse = false;
}

void GetProXMLReturn(std::vector<RecSyncRec>& queue, RequestControl& control,
    const RequestDoneHandler& onDone, viewer::device::QueueNow now, const RequestFailedHandler& onFailed)
{
    const int32_t k = Module_PublicFunction::GetValidProXMLReturnArrayIndex(queue);
    if (k >= 0) {
        const RecSyncRec e = queue[static_cast<size_t>(k)];
        // Only status 1 is routed to onDone; every other status goes to onFailed.
        if (e.lResult == 1) {
            if (onDone)
                onDone(control, e.lHandle, k, e.lResult, e.lReturnTime);
            if (control.ReleaseRequest(1, e.lHandle) == viewer::device::kReleaseRefused)
                queue[static_cast<size_t>(k)].bReleasePending = true;
            else
                FreeProXMLReturn(queue, k);
        } else {
            // Its sender may be waiting for it (a record sync keeps its recorder pending).
            if (onFailed)
                onFailed(k, e.lResult, e.lReturnTime);
            // A failed entry is freed here without any ReleaseRequest call.
            FreeProXMLReturn(queue, k);
        }
    }
    // For a request given up by upkeep, onFailed receives kTimedOut and the current UTC time as
    // its return time.
    viewer::device::upkeep(queue, control, 1, now.monotonic, FreeProXMLReturn, [&](int32_t index) {
        if (onFailed)
            onFailed(index, code::kTimedOut, now.utc);
    });
}

} // namespace ControlPro
