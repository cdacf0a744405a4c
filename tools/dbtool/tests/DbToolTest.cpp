/*
 * Checks CSV quoting directly, then drives the built dbtool binary as a separate process. The
 * process tests create a database, expect a second create to fail, list row counts, run the
 * integrity check, export a table and expect failure on a missing file.
 */
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempDir.h"
#include "tools/dbtool/CsvWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string dbtool()
{
    // The binary is found under the build folder that binaryDir reads from the environment.
    return dv::test::binaryDir() + "/bin/dbtool";
}

TEST(Csv, QuotesPerRfc4180)
{
    using tools::dbtool::csvField;
    EXPECT_EQ(csvField("plain"), "plain");
    EXPECT_EQ(csvField("a,b"), "\"a,b\"");
    EXPECT_EQ(csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(csvField("two\r\nlines"), "\"two\r\nlines\"");
    std::ostringstream out;
    // The empty middle field gives two adjacent commas, and "=1,2" is quoted only because of its
    // comma.
    tools::dbtool::writeCsvRecord(out, { "x", "", "=1,2" });
    EXPECT_EQ(out.str(), "x,,\"=1,2\"\r\n");
}

TEST(DbTool, CreatesListsChecksAndExports)
{
    dv::test::TempDir dir;
    const auto db = (dir / "Database.mdb").string();
    ASSERT_EQ(dv::test::runProcess({ dbtool(), "create", db }).exitCode, 0);
    EXPECT_NE(dv::test::runProcess({ dbtool(), "create", db }).exitCode, 0); // never overwrites

    const auto tables = dv::test::runProcess({ dbtool(), "tables", db });
    ASSERT_EQ(tables.exitCode, 0) << tables.output;
    EXPECT_NE(tables.output.find("KDT\t0\n"), std::string::npos);
    EXPECT_NE(tables.output.find("BasicDefault\t1\n"), std::string::npos);
    EXPECT_NE(tables.output.find("GroupPrivilege\t7\n"), std::string::npos);

    EXPECT_EQ(dv::test::runProcess({ dbtool(), "check", db }).output, "ok\n");

    const auto csv = (dir / "groups.csv").string();
    ASSERT_EQ(dv::test::runProcess({ dbtool(), "export", db, "GroupPrivilege", csv }).exitCode, 0);
    std::ifstream in(csv, std::ios::binary);
    std::string first;
    // getline stops at LF, so the header keeps the CR from its CRLF ending.
    std::getline(in, first);
    EXPECT_EQ(first, "GroupID,Name,Setting,Export,KDVControl,Live,Live_all\r");

    // Listing a file that does not exist is expected to end with a non-zero exit code.
    const auto missing = dv::test::runProcess({ dbtool(), "tables", (dir / "none.mdb").string() });
    EXPECT_NE(missing.exitCode, 0);
}

} // namespace
