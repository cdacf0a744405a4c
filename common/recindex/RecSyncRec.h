#pragma once
// One entry of the two queues of asynchronous record-sync requests (KDTGroupReturnArray
// for plain-CGI recorders, ProXMLReturnArray for the XML families). The queues belong to
// the device command channel; the recording index reads and fills their entries.
#include <cstdint>
#include <string>

namespace Module_DB_Access {

struct RecSyncRec {
    int32_t lHandle = -1; // request handle, -1 for a free entry
    int32_t lServer = 0; // server number 1 .. 16 (server index + 1)
    std::string sCHList; // channel numbers joined with ","
    int64_t lSendTime = 0; // seconds since 1970 UTC
    int64_t lReturnTime = 0; // when the answer arrived
    int64_t lBeginTime = 0; // the requested (or answered) segment
    int64_t lEndTime = 0;
    std::string sSegment; // the answered segment's flag string
    bool bInUse = false;
    std::string sTag;
    bool operator==(const RecSyncRec&) const = default;
};

} // namespace Module_DB_Access
