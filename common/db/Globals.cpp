/*
 * Keeps all global records of the database core in one Store on the heap, and each accessor
 * returns a reference into it. ResetGlobals swaps in a new, value-initialised Store, which
 * destroys the old one. Any reference taken before a reset then points at freed memory, so callers
 * must fetch again after a reset.
 */
#include "common/db/Globals.h"

#include <memory>

namespace Module_DB_Access {
namespace {

struct Store {
    KDTArray kdtList {};
    KDTArray kdtEditList {};
    std::array<KDTProInfo, kMaxKDT> kdtProList {};
    int16_t maxKDTNum = 0;
    int16_t maxKDTChannelCount = 0;
    BasicDefaultRecord basicDefault {};
    std::vector<UserInfo> userList;
    int32_t firstGroupUserCount = 0;
    std::array<GroupInfo, kGroupCount> groupList {};
    std::array<ListenServerInfo, kListenServerCount> listenServerList {};
};

// The records are large (16 x 64 channels of many fields): kept on the heap.
std::unique_ptr<Store>& store()
{
    // The Store is created on first use, with empty lists, zero numbers and false flags.
    static std::unique_ptr<Store> s = std::make_unique<Store>();
    return s;
}

} // namespace

KDTArray& KDTList()
{
    return store()->kdtList;
}
KDTArray& KDTEditList()
{
    return store()->kdtEditList;
}
std::array<KDTProInfo, kMaxKDT>& KDTProList()
{
    return store()->kdtProList;
}
int16_t& MaxKDTNum()
{
    return store()->maxKDTNum;
}
int16_t& MaxKDTChannelCount()
{
    return store()->maxKDTChannelCount;
}
BasicDefaultRecord& BasicDefaultInfo()
{
    return store()->basicDefault;
}
std::vector<UserInfo>& UserList()
{
    return store()->userList;
}
int32_t& FirstGroupUserCount()
{
    return store()->firstGroupUserCount;
}
std::array<GroupInfo, kGroupCount>& GroupList()
{
    return store()->groupList;
}
std::array<ListenServerInfo, kListenServerCount>& ListenServerList()
{
    return store()->listenServerList;
}

void ResetGlobals()
{
    // This replaces the whole Store at once, so no field keeps a value from before the reset.
    store() = std::make_unique<Store>();
}

} // namespace Module_DB_Access
