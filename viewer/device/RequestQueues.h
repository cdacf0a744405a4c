#pragma once
// The two queues of requests sent without waiting: KDTGroupReturnArray (prepared group
// commands of the plain-CGI recorders) and ProXMLReturnArray (XML posts and tagged CGI
// requests). Completion events mark an entry done; the control host's 100 ms timer serves
// at most one finished entry of each queue per tick. Taking entries is GetFreeSyncSlot's
// (common/util/SyncSlots.h).
#include "viewer/device/DeviceRecords.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace common::devicecmd {
class RequestControl;
}

namespace viewer::device {

using common::devicecmd::RequestControl;

// A request whose completion has not come this long after the server first saw it waiting
// is given up: beyond the longest time-out a caller gives a request (180 s) plus margin.
inline constexpr int64_t kRequestGiveUp_s = 240;

// "Now" as the queue server reads it: UTC seconds for the times it reports, the host's
// monotonic seconds for how long an entry has waited, so a wall clock that is set moves no
// give-up.
struct QueueNow {
    int64_t utc = 0;
    int64_t monotonic = 0;
};

} // namespace viewer::device

namespace Module_PublicFunction {

using Module_DB_Access::RecSyncRec;

int32_t GetCanUsageKDTGroupReturn(const std::vector<RecSyncRec>& queue, int32_t handle);
// True when a request of that server number is pending in the group queue.
bool CheckKDTRecSyncing(const std::vector<RecSyncRec>& queue, int32_t serverNumber);
// The first entry with a handle and bDone, whose bDone is cleared; -1 when none.
int32_t GetValidKDTGroupReturnArrayIndex(std::vector<RecSyncRec>& queue);
int32_t GetValidProXMLReturnArrayIndex(std::vector<RecSyncRec>& queue);

} // namespace Module_PublicFunction

namespace ControlKDT {

using Module_DB_Access::RecSyncRec;
using viewer::device::RequestControl;

// (control, handle, queue index, kind, result, return time)
using SyncDoneHandler = std::function<void(RequestControl&, int32_t, int32_t, int32_t, int32_t, int64_t)>;

void CGIGroupResponse(
    std::vector<RecSyncRec>& queue, int32_t handle, int32_t kind, int32_t result, int64_t nowUtc);
// Serves one finished entry, then looks after entries left waiting too long.
void GetKDTGroupReturn(std::vector<RecSyncRec>& queue, RequestControl& control, const SyncDoneHandler& onDone,
    viewer::device::QueueNow now);

} // namespace ControlKDT

namespace ControlPro {

using Module_DB_Access::RecSyncRec;
using viewer::device::RequestControl;

// (control, handle, queue index, result, return time)
using RequestDoneHandler = std::function<void(RequestControl&, int32_t, int32_t, int32_t, int64_t)>;
// (queue index, result, return time): a request that failed or was given up, before its
// entry is freed.
using RequestFailedHandler = std::function<void(int32_t, int32_t, int64_t)>;

int32_t GetCanUsageProXMLReturn(const std::vector<RecSyncRec>& queue, int32_t handle);
void ProXMLResponse(std::vector<RecSyncRec>& queue, int32_t handle, int32_t status, int64_t nowUtc);
void FreeProXMLReturn(std::vector<RecSyncRec>& queue, int32_t index);
// Serves one finished entry (routing it when its status is 1, else telling onFailed),
// retries refused releases and gives up requests whose completion never came.
void GetProXMLReturn(std::vector<RecSyncRec>& queue, RequestControl& control,
    const RequestDoneHandler& onDone, viewer::device::QueueNow now,
    const RequestFailedHandler& onFailed = {});

} // namespace ControlPro
