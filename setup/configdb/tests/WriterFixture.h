#pragma once
// The database fixture of the readers, with what the writer tests add: the error records
// of a label, and a probe that runs inside the writer's own statements.
#include "common/db/tests/DbFixture.h"

#include <functional>
#include <string>

namespace configdbtest {

class WriterFixture : public dbtest::DbFixture {
protected:
    // Error records (kind 1) written under `label` so far.
    int errorRecords(const std::string& label) const;
    // Runs `probe` after every insert into `table` on the writer's connection; when it
    // returns false the insert fails.
    void probeInserts(const std::string& table, std::function<bool()> probe);
    void TearDown() override;

private:
    std::function<bool()> probe_;
};

} // namespace configdbtest
