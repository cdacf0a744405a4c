/*
 * Reads the system-log table through the shared system-log connection into two function-local
 * lists that the caller reads afterwards. Each query runs inside try. A closed connection or a
 * failed statement is logged under the query's label and returns 0, leaving the list as it was.
 */
#include "setup/configdb/SystemLogQueries.h"

#include "common/db/Module_DB_Access.h"
#include "common/log/Module_Log.h"

namespace Module_DB_Access {
namespace {

const platform::db::Connection& systemLog()
{
    // A null or closed connection throws here, so each caller handles it in its catch like any
    // other failure.
    const auto* c = SystemLogConnection();
    if (!c || !c->isOpen())
        throw std::runtime_error("the system log is not open");
    return *c;
}

} // namespace

std::vector<SystemLogEntry>& SystemLogList()
{
    // This is a function-local static: one list for the program, made on the first call.
    static std::vector<SystemLogEntry> list;
    return list;
}

std::vector<std::string>& SystemLogUserList()
{
    static std::vector<std::string> list;
    return list;
}

int32_t GetSystemLog(std::string_view user, int32_t from, int32_t to)
{
    try {
        const auto& db = systemLog();
        std::string sql
            = "SELECT TimeStamp, User, Description FROM SystemLog WHERE TimeStamp >= ? AND TimeStamp <= ?";
        // The optional user condition is appended before ORDER BY, so its parameter is bound
        // third.
        if (!user.empty())
            sql += " AND User = ?";
        auto rows = db.prepare(sql + " ORDER BY TimeStamp DESC");
        rows.bind(1, from);
        rows.bind(2, to);
        if (!user.empty())
            rows.bind(3, user);
        std::vector<SystemLogEntry> found;
        while (rows.step()) {
            SystemLogEntry e;
            const auto time = rows.column(0);
            // A null TimeStamp reads as 0 instead of failing the row.
            e.TimeStamp = time.isNull() ? 0 : time.toInt32();
            e.User = rows.column(1).textOrEmpty();
            e.Description = rows.column(2).textOrEmpty();
            found.push_back(std::move(e));
        }
        if (found.empty())
            return 0;
        SystemLogList() = std::move(found);
        // Rows are newest first, so back() is the oldest. Example: entries at 100, 200 and 300,
        // with from 150 and to 300, give [300, 200] and return 200.
        return SystemLogList().back().TimeStamp;
    } catch (const std::exception& e) {
        Module_Log::LogError("Module_DB_Access - GetSystemLog", e.what());
        return 0;
    }
}

int32_t GetSystemLogUser()
{
    try {
        auto rows = systemLog().prepare("SELECT DISTINCT User FROM SystemLog");
        std::vector<std::string> users;
        while (rows.step())
            users.push_back(rows.column(0).textOrEmpty());
        if (users.empty())
            return 0;
        SystemLogUserList() = std::move(users);
        return 1;
    } catch (const std::exception& e) {
        Module_Log::LogError("Module_DB_Access - GetSystemLogUser", e.what());
        return 0;
    }
}

} // namespace Module_DB_Access
