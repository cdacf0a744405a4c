#include "common/syslog/SystemLog.h"

#include "common/db/Module_DB_Access.h"
#include "common/db/internal/DbSteps.h"
#include "platform/db/DatabasePassword.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace Module_DB_Access {
namespace {

constexpr const char* kLabel = "Module_DB_Access - SaveSystemLog";

using platform::db::Connection;
using platform::db::DbError;

// The file and the side files SQLite keeps beside it.
void removeWithSideFiles(const std::filesystem::path& file)
{
    for (const char* suffix : { "", "-wal", "-shm", "-journal" }) {
        auto p = file;
        p += suffix;
        std::error_code ec;
        std::filesystem::remove(p, ec);
        if (ec)
            throw DbError("cannot remove " + p.filename().string() + ": " + ec.message());
    }
}

Connection& openSystemLog()
{
    auto* c = SystemLogConnection();
    if (!c)
        throw DbError("the system-log connection does not exist");
    if (!c->isOpen())
        c->open(SystemLogFile(), platform::db::DatabasePassword());
    return *c;
}

// Writes the compacted copy and puts it in the place of SystemLog.mdb, but only while no
// other program has the file open: replacing a file another program still writes would
// lose its rows. Our own connection must be closed before.
void compact()
{
    const auto key = platform::db::DatabasePassword();
    const auto done = SystemLogDoneFile();
    // A copy left by a compaction that did not finish must not block this one.
    removeWithSideFiles(done);

    Connection guard;
    guard.open(SystemLogFile(), key);
    // Leaving WAL mode needs the file to ourselves: it fails while another connection
    // has it open.
    std::string mode;
    try {
        mode = guard.scalar("PRAGMA journal_mode=DELETE").textOrEmpty();
    } catch (const DbError& e) {
        throw DbError(
            std::string("SystemLog.mdb is open in another program; left uncompacted (") + e.what() + ")");
    }
    std::transform(
        mode.begin(), mode.end(), mode.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    if (mode != "delete")
        throw DbError("SystemLog.mdb is open in another program; left uncompacted");
    // Hold the file until it is replaced, so nobody writes into the old one meanwhile.
    guard.execute("PRAGMA locking_mode=EXCLUSIVE");
    guard.execute("BEGIN EXCLUSIVE");
    guard.execute("COMMIT");
    try {
        guard.backupTo(done, key);
        Connection copy;
        copy.open(done, key);
        copy.execute("VACUUM");
        copy.close();
        std::filesystem::rename(done, SystemLogFile());
    } catch (const std::exception&) {
        std::error_code ec;
        for (const char* suffix : { "", "-wal", "-shm" }) {
            auto p = done;
            p += suffix;
            std::filesystem::remove(p, ec);
        }
        throw;
    }
}

} // namespace

std::filesystem::path SystemLogDoneFile()
{
    return DatabaseFolder() / "SystemLog_Done.mdb";
}

int32_t TrimSystemLog(const Connection& c, int32_t keep)
{
    platform::db::Transaction t(c);
    const auto rows = c.scalar("SELECT count(*) FROM SystemLog").toInt32();
    const int32_t excess = rows - std::max(keep, 0);
    if (excess <= 0)
        return 0;
    // Oldest first: the rows added first have the lowest row numbers.
    const int deleted = c.execute(
        "DELETE FROM SystemLog WHERE rowid IN (SELECT rowid FROM SystemLog ORDER BY rowid LIMIT ?)",
        { excess });
    t.commit();
    return deleted;
}

void SaveSystemLog(int32_t timeStamp, std::string_view user, std::string_view description)
{
    using detail::step;
    step(kLabel, [] { openSystemLog(); });
    step(kLabel, [] {
        if (auto* rs = SystemLogRecordset())
            rs->close();
    });
    int32_t rows = 0;
    step(kLabel, [&] { rows = openSystemLog().scalar("SELECT count(*) FROM SystemLog").toInt32(); });
    if (rows > kSystemLogTrimAbove) {
        step(kLabel, [] { TrimSystemLog(openSystemLog(), kSystemLogKeep); });
        step(kLabel, [] {
            if (auto* c = SystemLogConnection())
                c->close();
            compact();
        });
        step(kLabel, [] { openSystemLog(); });
    }
    step(kLabel, [&] {
        openSystemLog().execute("INSERT INTO SystemLog (TimeStamp, User, Description) VALUES (?, ?, ?)",
            { timeStamp, user, description });
    });
}

} // namespace Module_DB_Access
