// Appending one system-log line to a log of 100,000 rows, as every logged operator action
// does: count the rows, append one. Each round deletes its row again so the table stays
// at 100,000 rows and never reaches the trim.
#include "common/app/AppGlobals.h"
#include "common/db/Module_DB_Access.h"
#include "common/db/Schema.h"
#include "common/syslog/SystemLog.h"
#include "platform/db/DatabasePassword.h"
#include "platform/db/Transaction.h"
#include "tests/support/BenchDatabases.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace Module_DB_Access;

constexpr int kRows = 100000;

struct Folder : dv::test::BenchDatabases {
    Folder()
    {
        common::app::setLoginUserName("admin");
        platform::db::Connection c;
        c.open(SystemLogFile(), platform::db::DatabasePassword());
        platform::db::Transaction t(c);
        auto st = c.prepare(
            "INSERT INTO SystemLog (TimeStamp, User, Description) VALUES (?, 'admin', 'Open Live Monitor')");
        for (int i = 0; i < kRows; ++i) {
            st.reset();
            st.bind(1, 1700000000 + i);
            while (st.step()) { }
        }
        t.commit();
    }
};

void BM_SaveSystemLogOn100kRows(benchmark::State& state)
{
    Folder folder;
    if (InitialDB() != 1) {
        state.SkipWithError("cannot open the databases");
        return;
    }
    const auto& c = *SystemLogConnection();
    for (auto _ : state) {
        SaveSystemLog(1800000000, "admin", "Modify Setting of System");
        state.PauseTiming();
        c.execute("DELETE FROM SystemLog WHERE TimeStamp = 1800000000");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveSystemLogOn100kRows)->Unit(benchmark::kMicrosecond);

} // namespace
