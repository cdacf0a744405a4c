#pragma once
// The global records of the viewer's device command channel: the current-event list, the
// two queues of requests answered later, the protocol-session table and the event and
// record synchronisation records that the reply parsers fill. One set per program, used on
// the user-interface thread only. The request entries and the device array are shared
// records defined in common.
#include "common/recindex/RecSyncRec.h"
#include "common/util/DeviceArray.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace viewer::device {

// One event of the current-event list; lTime -1 marks an empty entry.
struct CurrentEventRec {
    int16_t iServer = 0;
    int16_t iChannel = 0;
    int16_t iEventType = 0;
    int16_t iTriggerID = 0;
    int32_t lTime = -1;
};
inline constexpr size_t kCurrentEventCount = 401;
using CurrentEventList = std::array<CurrentEventRec, kCurrentEventCount>;

// One request sent without waiting, remembered until its answer was served; the same record
// the recording index fills.
using Module_DB_Access::RecSyncRec;

// One event read back from a recorder; iChannel -1 marks the empty slot of a list.
struct SyncEventRec {
    int16_t iChannel = 0;
    int32_t lEventType = 0;
    int16_t iEventIndex = 0;
    int32_t lTime = 0;
    int16_t iReserved = 0; // written by the CGI event path only
};
inline SyncEventRec EmptySyncEvent()
{
    SyncEventRec r;
    r.iChannel = -1;
    return r;
}

// One channel in record synchronisation with its last segment data; iChannel -1: empty slot.
struct ChannelSyncRec {
    int16_t iChannel = 0;
    std::string sSegData;
};
inline ChannelSyncRec EmptyChannelSync()
{
    ChannelSyncRec r;
    r.iChannel = -1;
    return r;
}

// One protocol-control session with a recorder of the XML families.
struct ProConnectionRec {
    int16_t iServer = 0;
    int32_t lConnectID = 0;
    int16_t iServiceStatus = 0;
    int16_t QueryID = 0;
    int16_t QueryStep = 0;
    int16_t QueryEndFlag = 0;
    std::vector<SyncEventRec> EventSyncList;
    std::vector<ChannelSyncRec> ChannelSyncList;
    int32_t lConnectTime = 0;
    int16_t RecordSyncState = 0;
};

// The event synchronisation record of one server (index = server index).
struct ProEventSyncRec {
    int32_t lSearchBeginTime = 0;
    int32_t lNoIDReplyTime = 0;
    std::vector<SyncEventRec> EventSyncList { EmptySyncEvent() };
};
inline constexpr size_t kProEventSyncCount = 16;

// The device array (built at start-up, kept by the record synchronisation).
using Module_PublicFunction::DeviceArrayRec;
using Module_PublicFunction::MyDeviceArray;

// The flags of the continuous PTZ motions: pan and tilt, zoom, focus, iris.
inline constexpr size_t kContinuousPtzKinds = 4;

CurrentEventList& MyCurrentEventList();
std::vector<RecSyncRec>& KDTGroupReturnArray();
std::vector<RecSyncRec>& ProXMLReturnArray();
std::vector<ProConnectionRec>& ProConnectionTable();
std::array<ProEventSyncRec, kProEventSyncCount>& ProEventSyncTable();
std::vector<CurrentEventRec>& RecorderEventList();
std::array<bool, kContinuousPtzKinds>& ContinuousPtzFlags();

// The protocol-session table as the server-table loader leaves it: one placeholder entry
// (server -1, query id -1, both sync lists with one empty slot).
void ResetProConnectionTable();
// Back to the program-start state; for tests.
void ResetDeviceGlobals();

} // namespace viewer::device
