#pragma once
// One entry of the two queues of asynchronous requests of the CGI command control
// (KDTGroupReturnArray for the plain-CGI recorders' group commands, ProXMLReturnArray for
// XML posts and tagged requests). The viewer's control host owns the queues and serves
// them; the recording index reads and fills their entries, and the XML segment parser
// returns its segments in this form. Times are seconds since 1970 UTC.
#include <cstdint>
#include <string>

namespace Module_DB_Access {

struct RecSyncRec {
    int32_t lHandle = -1; // request handle; negative: free
    int32_t lServer = -1; // server number 1 .. 16 (server index + 1); -1 none
    std::string sCHList; // channel numbers joined with ","
    int32_t lKind = 0; // command kind of a finished group command; 12 = record sync
    int64_t lSendTime = 0;
    int64_t lReturnTime = 0; // when the completion (the answer) arrived
    int64_t lBeginTime = 0; // the asked (later: the answered) span
    int64_t lEndTime = 0;
    int16_t iSegCount = 0; // segments asked
    std::string sSegData; // the answered segment's flag string
    int32_t lResult = 0; // group commands: negative = failed; others: status, 1 = answer ready
    bool bDone = false; // completion arrived and not yet served
    bool bInUse = false; // reserved between taking and sending
    std::string sTag; // request name, such as "RecSync"
    // Upkeep of the queue server: a release the control refused is tried again, and a
    // request whose completion never comes is given up after a while.
    bool bReleasePending = false;
    int64_t lWatchSince = 0; // when the server first saw the entry waiting (host's monotonic seconds)
    bool operator==(const RecSyncRec&) const = default;
};

} // namespace Module_DB_Access
