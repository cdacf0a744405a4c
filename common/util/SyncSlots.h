#pragma once
// Hands out entries of the two queues of asynchronous requests of the CGI command
// control. The queues belong to the control host; they are passed in, and any entry
// record with the fields below will do.
#include <concepts>
#include <cstdint>
#include <string>
#include <vector>

namespace Module_PublicFunction {

// An entry is free when its request handle is negative and it is not in use.
template <class Rec>
concept SyncSlotRecord = std::default_initializable<Rec> && requires(Rec r)
{
    r.lHandle = -1;
    r.lServer = -1;
    r.bInUse = true;
    r.sTag = std::string {};
    {
        r.lHandle < 0
        } -> std::convertible_to<bool>;
    {
        !r.bInUse
        } -> std::convertible_to<bool>;
};

enum SyncQueueKind : int16_t {
    SyncQueueGroup = 0, // KDTGroupReturnArray: group requests of plain-CGI recorders
    SyncQueueXml = 1, // ProXMLReturnArray: XML and tagged requests
};

namespace detail {
template <SyncSlotRecord Rec> int32_t FirstFree(const std::vector<Rec>& queue)
{
    for (size_t i = 0; i < queue.size(); ++i)
        if (queue[i].lHandle < 0 && !queue[i].bInUse)
            return static_cast<int32_t>(i);
    return -1;
}
} // namespace detail

// Takes the first free entry of the group queue: emptied, handle -1, in use. -1 when none.
template <SyncSlotRecord Rec> int32_t CheckKDTRecSyncArray(std::vector<Rec>& queue)
{
    const int32_t i = detail::FirstFree(queue);
    if (i >= 0) {
        auto& e = queue[static_cast<size_t>(i)];
        e = Rec {};
        e.lHandle = -1;
        e.sTag.clear();
        e.bInUse = true;
    }
    return i;
}

// Finds the first free entry of the XML queue and empties it (handle -1, server -1, not in
// use). -1 when none.
template <SyncSlotRecord Rec> int32_t CheckProRecSyncArray(std::vector<Rec>& queue)
{
    const int32_t i = detail::FirstFree(queue);
    if (i >= 0) {
        auto& e = queue[static_cast<size_t>(i)];
        e = Rec {};
        e.lHandle = -1;
        e.sTag.clear();
        e.bInUse = false;
        e.lServer = -1;
    }
    return i;
}

// The index of an entry reserved for the caller in the queue of `kind`; the queue grows by
// one entry when none is free. The entry is marked in use in both queues, so no second
// caller receives it before the first has stored its request handle; the control host's
// release, or a sender that cannot send, clears the mark. Another kind returns 0 and
// changes nothing.
template <SyncSlotRecord Rec>
int32_t GetFreeSyncSlot(int16_t kind, std::vector<Rec>& groupQueue, std::vector<Rec>& xmlQueue)
{
    std::vector<Rec>* queue = nullptr;
    int32_t i = -1;
    if (kind == SyncQueueGroup) {
        queue = &groupQueue;
        i = CheckKDTRecSyncArray(groupQueue);
    } else if (kind == SyncQueueXml) {
        queue = &xmlQueue;
        i = CheckProRecSyncArray(xmlQueue);
        if (i >= 0)
            xmlQueue[static_cast<size_t>(i)].bInUse = true;
    } else {
        return 0;
    }
    if (i >= 0)
        return i;
    Rec e {};
    e.lHandle = -1;
    e.sTag.clear();
    e.lServer = -1;
    e.bInUse = true;
    queue->push_back(std::move(e));
    return static_cast<int32_t>(queue->size() - 1);
}

} // namespace Module_PublicFunction
