#pragma once
// A fresh application folder with Database/Database.mdb (from the schema), SystemLog.mdb
// and both templates, opened through InitialDB.
#include "common/db/Module_DB_Access.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace dbtest {

inline constexpr const char* kKey = "50391462";

class DbFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path db() const { return Module_DB_Access::DatabaseFile(); }
    std::filesystem::path folder() const { return Module_DB_Access::DatabaseFolder(); }
    // A connection of its own to Database.mdb, for writing test rows.
    platform::db::Connection open(const std::filesystem::path& file) const;
    // Runs the sqlcipher shell on a file; its output.
    std::string shell(const std::filesystem::path& file, const std::string& sql) const;

    dv::test::TempDir dir;
};

} // namespace dbtest
