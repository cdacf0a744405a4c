// Start-up load of a full configuration (16 recorders x 64 channels, every column set):
// opening both databases and running every loader, as both programs do. Target: < 50 ms.
#include "common/app/AppGlobals.h"
#include "common/db/Module_DB_Access.h"
#include "common/db/Schema.h"
#include "platform/db/DatabasePassword.h"
#include "platform/db/Transaction.h"
#include "tests/support/BenchDatabases.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace Module_DB_Access;

struct Folder : dv::test::BenchDatabases {
    // The constructor writes 1024 KDT rows, 20 users and 112 privilege rows into the benchmark
    // databases, all before any timing.
    Folder()
    {
        platform::db::Connection c;
        c.open(DatabaseFile(), platform::db::DatabasePassword());
        // The statement gets one placeholder per column, so for three columns the text is INSERT
        // INTO KDT VALUES (?, ?, ?), and the values follow the table's own column order.
        const auto columns = c.columns("KDT");
        std::string sql = "INSERT INTO KDT VALUES (";
        for (size_t i = 0; i < columns.size(); ++i)
            sql += i ? ", ?" : "?";
        sql += ")";
        // All inserts share one transaction, committed at the end of the constructor.
        platform::db::Transaction t(c);
        auto st = c.prepare(sql);
        for (int k = 1; k <= 16; ++k) {
            for (int ch = 1; ch <= 64; ++ch) {
                std::vector<platform::db::Value> row;
                // Values are picked by column name and the first match wins, so FPS and BPS
                // columns get their list before the general sCH_Pro_ rule. Other text columns get
                // "text of" plus their name, and the rest get 1.
                for (const auto& col : columns) {
                    const auto& n = col.name;
                    if (n == "iKDT_Num")
                        row.emplace_back(k);
                    else if (n == "iSub_Channel")
                        row.emplace_back(ch);
                    else if (n == "iKDT_Maxchannel")
                        row.emplace_back(64);
                    else if (n == "sKDT_DeviceType")
                        row.emplace_back(k % 2 ? "OrlaqPro" : "Orlaq");
                    else if (n == "sSub_CH_MD_FishEyeModeList")
                        row.emplace_back("panorama:1,0,7;quad:4,1,0");
                    else if (n.starts_with("sSub_CH_Preset"))
                        row.emplace_back("3,Gate,gate.jpg");
                    else if (n.starts_with("sCH_Pro_FPS") || n.starts_with("sCH_Pro_BPS"))
                        row.emplace_back("30,25,15;15;5");
                    else if (n.starts_with("sCH_Pro_") && n != "sCH_Pro_Mac" && n != "sCH_Pro_Model"
                        && n != "sCH_Pro_AudioType" && n.find("Mode") == std::string::npos)
                        row.emplace_back("1;2;3");
                    else if (n[0] == 's')
                        row.emplace_back("text of " + n);
                    else
                        row.emplace_back(1);
                }
                // The one prepared statement is reset and rebound for each row, then stepped until
                // it reports no more.
                st.reset();
                st.bindAll(row);
                while (st.step()) { }
            }
        }
        // Twenty users spread over groups 0 to 6 by u % 7.
        for (int u = 0; u < 20; ++u)
            c.execute("INSERT INTO UserData (sUser, sPSWD, bEnable, iGroup) VALUES (?, 'x', 1, ?)",
                { "user" + std::to_string(u), u % 7 });
        // Seven groups times sixteen recorders gives 112 privilege rows, all with the same rights
        // string.
        for (int g = 1; g <= 7; ++g)
            for (int k = 1; k <= 16; ++k)
                c.execute("INSERT INTO NVRPrivilege VALUES (?, ?, '0:15,15,15,8,8,8,0,0')", { g, k });
        t.commit();
    }
};

void StartUpLoad(benchmark::State& state)
{
    // The databases are filled once; only the loads are timed.
    Folder folder;
    for (auto _ : state) {
        ResetGlobals();
        // InitialDB returns 1 on success. Any other value marks the run, but the loaders still
        // run.
        if (InitialDB() != 1)
            state.SkipWithError("InitialDB failed");
        GetBasicDefault();
        GetKDTEx();
        GetUser();
        GetGroupPrivilege();
        GetNVRPrivilege();
        GetListenServer();
        // Reading the last recorder's last channel IP, at indices 15 and 63, keeps the load result
        // in use.
        benchmark::DoNotOptimize(KDTList()[15].sSub_CH_IP[63]);
        // Each iteration ends with ReleaseDB, pairing the InitialDB call at its start.
        ReleaseDB();
    }
}
BENCHMARK(StartUpLoad)->Unit(benchmark::kMillisecond);

} // namespace
