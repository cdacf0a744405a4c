#pragma once
// The fixture of the view-table tests: a fresh database, a login user and clean globals.
#include "common/app/AppGlobals.h"
#include "common/db/tests/DbFixture.h"
#include "common/views/ViewGlobals.h"

#include <fstream>
#include <sstream>

namespace viewtest {

class ViewFixture : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        dbtest::DbFixture::SetUp();
        common::app::setLoginUserName("alice");
        Module_DB_Access::ResetViewGlobals();
    }
    const platform::db::Connection& db() const { return *Module_DB_Access::DBConnection(); }
    int64_t count(const std::string& sql) const { return db().scalar(sql).toInt64(); }
    // Every error record written so far.
    std::string logText() const
    {
        std::string all;
        if (!std::filesystem::exists(dir / "log"))
            return all;
        for (const auto& f : std::filesystem::recursive_directory_iterator(dir / "log")) {
            std::ifstream in(f.path());
            std::stringstream s;
            s << in.rdbuf();
            all += s.str();
        }
        return all;
    }
    // Makes every write to a table fail, as a full disk would half-way through a save.
    void failInserts(const std::string& table) const
    {
        db().execute("CREATE TRIGGER fail_" + table + " BEFORE INSERT ON \"" + table
            + "\" BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
};

} // namespace viewtest
