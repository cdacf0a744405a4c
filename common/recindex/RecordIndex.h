#pragma once
// The recording index of every recorder: per channel and time segment the recording flag
// string, in two tables per server number n: RecData<nnnn> for finished hours and
// RecDataNoFinished<nnnn> for everything else. Every procedure takes "now" (seconds since
// 1970 UTC of the local clock) once at its start; the overloads with `now` let callers
// and tests choose it. Errors are logged ("Module_DB_Access - <procedure>"); each store
// runs in one transaction, so a failure leaves the tables as they were.
#include "common/recindex/RecSyncRec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Module_DB_Access {

inline constexpr int16_t kMaxRecIndexServer = 16;

// "RecData0003" / "RecDataNoFinished0003"; nothing for a server number outside 1 .. 16.
std::optional<std::string> RecIndexTable(int16_t serverNumber, bool finished);

// ---- Writers (the answer handlers of the record synchronisation) ----

// Stores the flag string in entry queueIndex's segment text and, when it is not empty,
// the entry's segment. 1 done, 0 after an error (a queue index outside the queue).
// `queue` is KDTGroupReturnArray for SaveRECSynctoDB, ProXMLReturnArray for SaveProRECSynctoDB.
int16_t SaveRECSynctoDB(
    std::vector<RecSyncRec>& queue, int16_t queueIndex, int16_t channel, std::string_view flags);
int16_t SaveRECSynctoDB(
    std::vector<RecSyncRec>& queue, int16_t queueIndex, int16_t channel, std::string_view flags, int64_t now);
int16_t SaveProRECSynctoDB(
    std::vector<RecSyncRec>& queue, int16_t queueIndex, int16_t channel, std::string_view flags);
int16_t SaveProRECSynctoDB(
    std::vector<RecSyncRec>& queue, int16_t queueIndex, int16_t channel, std::string_view flags, int64_t now);

// One answered segment; longer than an hour it is split into one entry per flag.
void SaveRECSegmentSplitToDB(const RecSyncRec& entry, int16_t channel, std::string_view flags);
void SaveRECSegmentSplitToDB(const RecSyncRec& entry, int16_t channel, std::string_view flags, int64_t now);

// One segment of at most an hour, into the finished or the unfinished table; a segment
// that begins after now is not stored.
void SaveRecIndexToDB(const RecSyncRec& entry, int16_t channel, std::string_view flags);
void SaveRecIndexToDB(const RecSyncRec& entry, int16_t channel, std::string_view flags, int64_t now);

// Replaces the row of one channel and begin in one table.
void UpdateRECIndexToRECMDB(bool finished, int16_t serverNumber, int16_t channel, int64_t begin, int64_t end,
    std::string_view flags, int64_t returnTime, std::string_view beginUtc);
void UpdateRECIndexToRECMDB(bool finished, int16_t serverNumber, int16_t channel, int64_t begin, int64_t end,
    std::string_view flags, int64_t returnTime, std::string_view beginUtc, int64_t now);

void DeleteRecSyncData(int16_t serverNumber, int16_t channel, int64_t begin, bool finished);

// Records the return time of a failed request on the stored rows of its segment, for
// every channel of the list, in both tables.
void UpdateReturnTimeToDB(
    int16_t serverNumber, std::string_view channelList, int64_t begin, int64_t end, int64_t returnTime);

// ---- Queries (the record and event synchronisation) ----

// The next unfinished segment to ask for (entry.lServer set by the caller): mode 0 the
// newest that has ended, other modes pending ranges of more than an hour reaching into
// the future. Empty hours found on the way move to the finished table. True when found.
bool GetFrontTimeNoFinishItem(RecSyncRec& entry, int16_t mode);
bool GetFrontTimeNoFinishItem(RecSyncRec& entry, int16_t mode, int64_t now);

// Element 0: the smallest per-channel newest end time of the finished table (decimal);
// then the channels at that time. {"0"} for an empty table, {} after an error.
std::vector<std::string> GetMaxTimeOfCHListForMinumValue(int16_t serverIndex);

// The segment from the lagging channels' newest end up to now (whole hours, at most a
// day), or all channels of a table. `syncStatus` is the recorder's sync status from
// MyDeviceArray (the entry GetNVRArrayIndex finds); when negative, one channel at a time.
RecSyncRec GetDBNewestSegmentInCurrentTime(
    int16_t serverIndex, int64_t now, int16_t allChannels, int16_t finishedTable, int32_t syncStatus);

// The newest TimeStamp of the recorder's synchronised events; 0 when none.
int64_t GetEventLogMaxTimeOfNVR(int16_t serverIndex);

// Seconds since 1970 UTC of the current local time, as the procedures take "now".
int64_t RecIndexNow();

} // namespace Module_DB_Access
