/*
 * Keeps the keep-alive entries: one per configured recorder slot, handed out one due entry at a
 * time and freed when its test ends.
 */
#include "viewer/device/KeepAlive.h"

namespace viewer::device {

std::vector<KeepAliveRec> BuildKeepAliveList(const Module_DB_Access::KDTArray& kdtList)
{
    // The -1 placeholder is overwritten by the first configured slot, so with slots 0 and 3 set
    // the list is {0},{3}, and with none it stays the placeholder.
    std::vector<KeepAliveRec> list(1);
    for (int16_t i = 0; i < Module_DB_Access::kMaxKDT; ++i) {
        if (kdtList[static_cast<size_t>(i)].sKDT_IP.empty())
            continue;
        if (list.back().iServer >= 0)
            list.emplace_back();
        list.back() = KeepAliveRec { i, 0, 0 };
    }
    return list;
}

int32_t GetKeepAlive(std::vector<KeepAliveRec>& list, int32_t clock)
{
    for (size_t i = 0; i < list.size(); ++i) {
        KeepAliveRec& e = list[i];
        const bool due = e.lLastCheck == 0 || clock - e.lLastCheck > kKeepAliveInterval_s;
        if (due && e.iServer >= 0 && e.iState == 0) {
            e.lLastCheck = clock;
            e.iState = 1;
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void EndKeepAliveTest(std::vector<KeepAliveRec>& list, int16_t server)
{
    for (KeepAliveRec& e : list)
        if (e.iServer == server)
            e.iState = 0;
}

} // namespace viewer::device
