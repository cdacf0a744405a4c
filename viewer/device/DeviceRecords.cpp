/*
 * Holds every device-channel global in one Store, created on first use behind a function-local
 * static pointer. Each accessor returns a reference into the current Store, and the reset
 * functions rebuild the session table or the whole Store.
 */
#include "viewer/device/DeviceRecords.h"

#include <memory>

namespace viewer::device {
namespace {

struct Store {
    CurrentEventList currentEvents {};
    // The two request queues and the recorder-event list each start with one default entry, not
    // empty.
    std::vector<RecSyncRec> groupQueue { RecSyncRec {} };
    std::vector<RecSyncRec> xmlQueue { RecSyncRec {} };
    std::vector<ProConnectionRec> proConnections;
    std::array<ProEventSyncRec, kProEventSyncCount> proEventSync {};
    std::vector<CurrentEventRec> recorderEvents { CurrentEventRec {} };
    std::array<bool, kContinuousPtzKinds> ptzFlags {};
};

ProConnectionRec placeholderConnection()
{
    ProConnectionRec placeholder;
    placeholder.iServer = -1;
    placeholder.lConnectID = -1;
    placeholder.QueryID = -1;
    placeholder.EventSyncList = { EmptySyncEvent() };
    placeholder.ChannelSyncList = { EmptyChannelSync() };
    return placeholder;
}

std::unique_ptr<Store>& store()
{
    static std::unique_ptr<Store> s = [] {
        auto fresh = std::make_unique<Store>();
        // Store's own defaults leave proConnections empty, so the placeholder is added here and
        // again after each reset.
        fresh->proConnections = { placeholderConnection() };
        return fresh;
    }();
    return s;
}

} // namespace

CurrentEventList& MyCurrentEventList()
{
    return store()->currentEvents;
}
std::vector<RecSyncRec>& KDTGroupReturnArray()
{
    return store()->groupQueue;
}
std::vector<RecSyncRec>& ProXMLReturnArray()
{
    return store()->xmlQueue;
}
std::vector<ProConnectionRec>& ProConnectionTable()
{
    return store()->proConnections;
}
std::array<ProEventSyncRec, kProEventSyncCount>& ProEventSyncTable()
{
    return store()->proEventSync;
}
std::vector<CurrentEventRec>& RecorderEventList()
{
    return store()->recorderEvents;
}
std::array<bool, kContinuousPtzKinds>& ContinuousPtzFlags()
{
    return store()->ptzFlags;
}

void ResetProConnectionTable()
{
    ProConnectionTable() = { placeholderConnection() };
}

void ResetDeviceGlobals()
{
    // Replacing the Store makes every reference an accessor returned earlier point into the
    // destroyed Store; callers must fetch them again.
    store() = std::make_unique<Store>();
    ResetProConnectionTable();
    // The device array is not part of the Store, so it is reset separately, to one default record.
    MyDeviceArray().assign(1, DeviceArrayRec {});
}

} // namespace viewer::device
