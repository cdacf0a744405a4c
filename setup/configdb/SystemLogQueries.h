#pragma once
// What the tools window asks of the system log: the entries of a time range (of one user or
// all), newest first, and the user names that occur in it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Module_DB_Access {

struct SystemLogEntry {
    int32_t TimeStamp = 0;
    std::string User;
    std::string Description;
    bool operator==(const SystemLogEntry&) const = default;
};

std::vector<SystemLogEntry>& SystemLogList();
std::vector<std::string>& SystemLogUserList();

// Entries with from <= TimeStamp <= to (and User equal to `user` unless it is empty),
// newest first, into SystemLogList. The oldest entry's time, or 0 when nothing matched
// (the list is then left as it was) or the query failed.
int32_t GetSystemLog(std::string_view user, int32_t from, int32_t to);
// The distinct user names into SystemLogUserList: 1, or 0 for an empty log (list left as
// it was) or a failed query.
int32_t GetSystemLogUser();

} // namespace Module_DB_Access
