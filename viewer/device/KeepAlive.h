#pragma once
// The recorders' reachability test: one entry per configured server slot, tested one at a
// time by a plain TCP connection to its HTTP port.
#include "common/db/Globals.h"

#include <cstdint>
#include <vector>

namespace viewer::device {

struct KeepAliveRec {
    int16_t iServer = -1; // -1 only in the placeholder of an empty list
    int32_t lLastCheck = 0; // keep-alive clock when last picked; 0 never
    int16_t iState = 0; // 0 waiting, 1 test running
};

// An entry is tested again this long after it was last picked.
inline constexpr int32_t kKeepAliveInterval_s = 120;
// A connection attempt that has neither succeeded nor failed after this counts as failed.
inline constexpr int32_t kKeepAliveConnectLimit_s = 10;

std::vector<KeepAliveRec> BuildKeepAliveList(const Module_DB_Access::KDTArray& kdtList);
// The first due entry (never picked, or picked more than the interval before `clock`, the
// host's monotonic seconds), marked picked at `clock`; -1 when none is due.
int32_t GetKeepAlive(std::vector<KeepAliveRec>& list, int32_t clock);
// The test of an entry's server ended; it becomes due again after the interval.
void EndKeepAliveTest(std::vector<KeepAliveRec>& list, int16_t server);

} // namespace viewer::device
