/*
 * Counts error records by scanning the program's LogSys files. It also makes inserts fail through
 * a SQL function that a temporary trigger calls after each insert.
 */
#include "setup/configdb/tests/WriterFixture.h"

#include "common/app/AppGlobals.h"

#include <sqlite3.h>

#include <fstream>

namespace configdbtest {
namespace {

void callProbe(sqlite3_context* ctx, int, sqlite3_value**)
{
    auto* probe = static_cast<std::function<bool()>*>(sqlite3_user_data(ctx));
    // An error result aborts the trigger and, with it, the insert that fired it.
    if ((*probe)())
        sqlite3_result_int(ctx, 1);
    else
        sqlite3_result_error(ctx, "injected failure", -1);
}

} // namespace

int WriterFixture::errorRecords(const std::string& label) const
{
    int n = 0;
    std::error_code ec;
    const auto folder = common::app::AppFolder() / "log";
    // A missing or unreadable log folder ends the loop through ec and yields 0.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->path().filename().string().starts_with("LogSys"))
            continue;
        std::ifstream in(it->path());
        for (std::string line; std::getline(in, line);)
            if (line.find(label) != std::string::npos)
                ++n;
    }
    return n;
}

void WriterFixture::probeInserts(const std::string& table, std::function<bool()> probe)
{
    probe_ = std::move(probe);
    // SQLite keeps the address of probe_, not a copy, so the fixture member must stay alive while
    // the trigger can fire.
    auto* db = Module_DB_Access::DBConnection()->handle().get();
    ASSERT_EQ(
        sqlite3_create_function(db, "writer_probe", 0, SQLITE_UTF8, &probe_, callProbe, nullptr, nullptr),
        SQLITE_OK);
    // Dropping first lets a second call on the same table replace its trigger.
    Module_DB_Access::DBConnection()->execute("DROP TRIGGER IF EXISTS temp.probe_" + table);
    Module_DB_Access::DBConnection()->execute("CREATE TEMP TRIGGER probe_" + table
        + " AFTER INSERT ON main.\"" + table + "\" BEGIN SELECT writer_probe(); END");
}

void WriterFixture::TearDown()
{
    dbtest::DbFixture::TearDown();
    probe_ = nullptr;
}

} // namespace configdbtest
