#pragma once
// For database benchmarks: a temporary application folder holding fresh Database.mdb and
// SystemLog.mdb made from the schema; released and removed again at the end.
#include "common/app/AppGlobals.h"
#include "common/db/Module_DB_Access.h"
#include "common/db/Schema.h"
#include "platform/db/DatabasePassword.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace dv::test {

struct BenchDatabases {
    std::filesystem::path path;
    BenchDatabases()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dv-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        common::app::setAppFolder(path);
        std::filesystem::create_directories(Module_DB_Access::DatabaseFolder());
        const auto key = platform::db::DatabasePassword();
        common::db::CreateDatabase(Module_DB_Access::DatabaseFile(), "Database.mdb", key);
        common::db::CreateDatabase(Module_DB_Access::SystemLogFile(), "SystemLog.mdb", key);
    }
    ~BenchDatabases()
    {
        Module_DB_Access::ReleaseDB();
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    BenchDatabases(const BenchDatabases&) = delete;
    BenchDatabases& operator=(const BenchDatabases&) = delete;
};

} // namespace dv::test
