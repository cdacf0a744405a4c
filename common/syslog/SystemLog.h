#pragma once
// The system log: what operators and the system do, one row per entry in table SystemLog
// of its own file Database/SystemLog.mdb. Appending keeps the table bounded: above
// 150000 rows the oldest rows are deleted down to 100000 and the file is compacted.
#include "platform/db/Connection.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace Module_DB_Access {

inline constexpr int32_t kSystemLogTrimAbove = 150000; // rows counted before the append
inline constexpr int32_t kSystemLogKeep = 100000;

// Where the compacted copy is written before it takes the place of SystemLog.mdb.
std::filesystem::path SystemLogDoneFile();

// Appends one row (seconds since 1970 UTC, the user, what happened), trimming and
// compacting first when the table holds more than kSystemLogTrimAbove rows. Reopens
// SystemLogConnection when it is closed. Errors are logged, never raised.
void SaveSystemLog(int32_t timeStamp, std::string_view user, std::string_view description);

// Deletes the oldest rows (the rows added first) so that `keep` remain; the number
// deleted. Throws DbError; on failure nothing is deleted.
int32_t TrimSystemLog(const platform::db::Connection& connection, int32_t keep);

} // namespace Module_DB_Access
