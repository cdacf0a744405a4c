/*
 * Tests the database layer on temporary files: Jet SQL translation, Value conversions, opening and
 * checking keyed files, keyset and static recordsets, transactions with two writers, agreement
 * with the sqlcipher shell on the key, and the order in which the database password is looked up.
 * makeDb builds the shared fixture, a table T of three rows.
 */
#include "platform/db/Connection.h"
#include "platform/db/DatabasePassword.h"
#include "platform/db/DbError.h"
#include "platform/db/JetSql.h"
#include "platform/db/Recordset.h"
#include "platform/db/Transaction.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

using namespace platform::db;

namespace {

constexpr const char* kKey = "50391462";

Connection makeDb(const std::filesystem::path& file)
{
    Connection c;
    c.open(file, kKey, OpenMode::CreateIfMissing);
    // The rows get ids 1 to 3; bFlag is set on ids 1 and 3, and row 3 has a Null name and number.
    c.executeScript("CREATE TABLE T (id INTEGER PRIMARY KEY, sName TEXT, iNum SMALLINT, bFlag BOOLEAN);"
                    "INSERT INTO T (sName, iNum, bFlag) VALUES ('a', 1, 1), ('b', 2, 0), (NULL, NULL, 1);");
    return c;
}

TEST(JetSql, TranslatesTheJetFormsOnly)
{
    // Each pair is an input and its expected output; the quoted cases check that True, False and
    // TOP inside literals or double-quoted names stay, and a*b checks that a star outside DELETE *
    // stays.
    const std::pair<const char*, const char*> cases[] = {
        { "DELETE * FROM KDT", "DELETE FROM KDT" },
        { "delete  *  from KDT where iKDT_Num = ?", "delete from KDT where iKDT_Num = ?" },
        { "SELECT TOP 5 * FROM SystemLog ORDER BY lTime DESC",
            "SELECT * FROM SystemLog ORDER BY lTime DESC LIMIT 5" },
        { "SELECT DISTINCT TOP 1 sUser FROM UserData;", "SELECT DISTINCT sUser FROM UserData LIMIT 1;" },
        { "SELECT * FROM EventLog WHERE bReset = False", "SELECT * FROM EventLog WHERE bReset = 0" },
        { "SELECT * FROM EventLog WHERE bReset=True", "SELECT * FROM EventLog WHERE bReset<>0" },
        { "SELECT * FROM E WHERE b <> True", "SELECT * FROM E WHERE b = 0" },
        { "SELECT * FROM E WHERE s = 'x = True' AND \"TOP 3\" = 1",
            "SELECT * FROM E WHERE s = 'x = True' AND \"TOP 3\" = 1" },
        { "SELECT * FROM E WHERE s = 'it''s = False'", "SELECT * FROM E WHERE s = 'it''s = False'" },
        { "SELECT a*b FROM T", "SELECT a*b FROM T" },
        { "UPDATE EventLog SET bReset = True, b2=False WHERE bReset = False",
            "UPDATE EventLog SET bReset = 1, b2=0 WHERE bReset = 0" },
        { "INSERT INTO T VALUES (True, 'True')", "INSERT INTO T VALUES (1, 'True')" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(translateJetSql(in), out) << in;
}

TEST(Value, ConvertsLikeJetFields)
{
    // 2.5 rounds down and 3.5 rounds up, both to the even neighbour.
    EXPECT_EQ(Value(2.5).toInt16(), 2); // halves to even
    EXPECT_EQ(Value(3.5).toInt16(), 4);
    EXPECT_EQ(Value(" 42 ").toInt32(), 42);
    EXPECT_EQ(Value("True").toInt16(), -1);
    EXPECT_TRUE(Value("True").toBool());
    EXPECT_FALSE(Value(0).toBool());
    EXPECT_EQ(Value().textOrEmpty(), "");
    EXPECT_EQ(Value(7).toText(), "7");
    EXPECT_THROW(Value().toInt16(), DbError);
    EXPECT_THROW(Value().toBool(), DbError);
    EXPECT_THROW(Value().toText(), DbError);
    EXPECT_THROW(Value("x1").toInt32(), DbError);
    // 40000 is above the int16 maximum of 32767.
    EXPECT_THROW(Value(40000).toInt16(), DbError);
}

TEST(Connection, RefusesMissingEmptyGarbageAndForeignKeyedFiles)
{
    dv::test::TempDir dir;
    Connection c;
    EXPECT_THROW(c.open(dir / "missing.mdb", kKey), DbError);
    // An empty file and a file of arbitrary bytes must both throw on open.
    std::ofstream(dir / "empty.mdb").close();
    EXPECT_THROW(c.open(dir / "empty.mdb", kKey), DbError);
    {
        std::ofstream g(dir / "garbage.mdb", std::ios::binary);
        for (int i = 0; i < 10000; ++i)
            g.put(static_cast<char>(i * 31 + 7));
    }
    EXPECT_THROW(c.open(dir / "garbage.mdb", kKey), DbError);
    makeDb(dir / "db.mdb").close();
    // A different key fails, and the connection stays closed.
    EXPECT_THROW(c.open(dir / "db.mdb", "12345678"), DbError);
    EXPECT_FALSE(c.isOpen());
    c.open(dir / "db.mdb", kKey);
    EXPECT_TRUE(c.isOpen());
    EXPECT_EQ(c.check(), "ok");
    EXPECT_EQ(c.tableNames(), std::vector<std::string> { "T" });
    const auto cols = c.columns("T");
    ASSERT_EQ(cols.size(), 4u);
    // Only the INTEGER PRIMARY KEY column is reported as auto-increment.
    EXPECT_TRUE(cols[0].autoIncrement);
    EXPECT_FALSE(cols[1].autoIncrement);
}

TEST(Recordset, KeysetTableReadsEditsAddsAndDeletes)
{
    dv::test::TempDir dir;
    auto c = makeDb(dir / "db.mdb");
    Recordset rs;
    // A lower-case table name and an upper-case field name both resolve.
    rs.openTable(c, "t"); // names are not case-sensitive
    ASSERT_EQ(rs.recordCount(), 3);
    EXPECT_EQ(rs.field("SNAME").toText(), "a");
    rs.moveNext();
    EXPECT_EQ(rs.field("iNum").toInt16(), 2);
    rs.moveNext();
    EXPECT_TRUE(rs.field("sName").isNull());
    // Row 3's iNum is Null, so converting it throws.
    EXPECT_THROW(rs.field("iNum").toInt16(), DbError);
    EXPECT_THROW(rs.field("nope"), DbError);
    rs.setField("sName", "c");
    rs.update();
    rs.addNew();
    // The text is bound as a parameter, so it is stored verbatim and the table survives.
    rs.setField("sName", "d'; DROP TABLE T; --");
    rs.setField("iNum", 4);
    // The move inserts the pending row, which gets id 4 and the end of the keyset.
    rs.moveFirst(); // moving saves the new row, as ADO does
    EXPECT_EQ(rs.recordCount(), 4);
    rs.moveTo(3);
    EXPECT_EQ(rs.field("sName").toText(), "d'; DROP TABLE T; --");
    EXPECT_EQ(rs.field("id").toInt32(), 4);
    // Deleting row 1 (id 2) makes the next moveNext land on id 3, renamed to c above.
    rs.moveTo(1);
    rs.deleteRow();
    rs.moveNext();
    EXPECT_EQ(rs.field("sName").toText(), "c");
    // Two more moves pass id 4 and reach the end, so a further move throws.
    rs.moveNext();
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    EXPECT_THROW(rs.moveNext(), DbError);
    // Four rows less the deleted one leaves three.
    EXPECT_EQ(c.scalar("SELECT count(*) FROM T").toInt64(), 3);

    // A keyset cursor sees another opener's change to a row when it reaches it.
    Connection other;
    other.open(dir / "db.mdb", kKey);
    rs.moveFirst();
    // The change is made while the cursor sits on row 0, and moveTo re-reads it.
    other.execute("UPDATE T SET sName = ? WHERE id = 1", { "changed" });
    rs.moveTo(0);
    EXPECT_EQ(rs.field("sName").toText(), "changed");
    EXPECT_THROW(rs.openTable(c, "NoSuchTable"), DbError);
    EXPECT_FALSE(rs.isOpen());
}

TEST(Recordset, StaticQueryIsReadOnlyWithBoundParameters)
{
    dv::test::TempDir dir;
    auto c = makeDb(dir / "db.mdb");
    Recordset rs;
    // TOP 1 and = True go through the Jet translation, and the name is bound through ?.
    rs.openQuery(c, "SELECT TOP 1 * FROM T WHERE bFlag = True AND sName <> ? ORDER BY id", { Value("a") });
    ASSERT_EQ(rs.recordCount(), 0); // the only other flagged row has a Null name
    rs.openQuery(c, "SELECT * FROM T WHERE bFlag = True ORDER BY id");
    ASSERT_EQ(rs.recordCount(), 2);
    // The Jet form DELETE * is translated before it runs.
    c.execute("DELETE * FROM T");
    EXPECT_EQ(rs.recordCount(), 2); // static: the result was read when it opened
    EXPECT_EQ(rs.field("sName").toText(), "a");
    EXPECT_THROW(rs.setField("sName", "x"), DbError);
    EXPECT_THROW(rs.addNew(), DbError);
    Recordset sorted;
    c.execute("INSERT INTO T (sName, iNum) VALUES ('x', 9), ('y', 3)");
    // Of the two rows inserted after the delete, the one with iNum 3 sorts first.
    sorted.openTable(c, "T", "iNum");
    EXPECT_EQ(sorted.field("iNum").toInt16(), 3);
}

TEST(Connection, TransactionsAndTwoWritersShareOneFile)
{
    dv::test::TempDir dir;
    auto c = makeDb(dir / "db.mdb");
    {
        Transaction t(c);
        c.execute("DELETE FROM T");
    } // rolled back
    EXPECT_EQ(c.scalar("SELECT count(*) FROM T").toInt64(), 3);
    {
        Transaction t(c);
        c.execute("DELETE FROM T WHERE id = ?", { 1 });
        t.commit();
    }
    EXPECT_EQ(c.scalar("SELECT count(*) FROM T").toInt64(), 2);
    // The connection is expected to run in WAL journal mode.
    EXPECT_EQ(c.scalar("PRAGMA journal_mode").toText(), "wal");

    // Two connections write at once; the busy one waits for the other.
    std::thread writer([&] {
        Connection w;
        w.open(dir / "db.mdb", kKey);
        for (int i = 0; i < 50; ++i) {
            Transaction t(w);
            w.execute("INSERT INTO T (sName) VALUES (?)", { "w" });
            t.commit();
        }
    });
    for (int i = 0; i < 50; ++i)
        c.execute("INSERT INTO T (sName) VALUES (?)", { "m" });
    writer.join();
    // Two rows left, plus 50 inserts from each side, gives 102.
    EXPECT_EQ(c.scalar("SELECT count(*) FROM T").toInt64(), 102);
}

TEST(Connection, CopyAndTheSqlcipherShellAgreeOnTheKey)
{
    dv::test::TempDir dir;
    auto c = makeDb(dir / "db.mdb");
    c.backupTo(dir / "copy.mdb", kKey);
    c.close();
    for (const char* name : { "db.mdb", "copy.mdb" }) {
        const auto r = dv::test::runProcess({ "sqlcipher", "-cmd", std::string("PRAGMA key = '") + kKey + "'",
            (dir / name).string(), "PRAGMA integrity_check; SELECT count(*) FROM T;" });
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("ok\n3"), std::string::npos) << r.output;
    }
}

TEST(DatabasePassword, EnvironmentThenSettingsFileThenDefault)
{
    dv::test::TempDir dir;
    ::unsetenv(kDatabasePasswordVariable);
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    // With neither the variable nor a settings file, the built-in default is returned.
    EXPECT_EQ(DatabasePassword(), "50391462");
    std::filesystem::create_directories(dir / "drumvane");
    // A settings file under XDG_CONFIG_HOME overrides the default, and its # comment line is
    // skipped.
    std::ofstream(dir / "drumvane" / "database.conf") << "# site key\nDatabasePassword=11223344\n";
    EXPECT_EQ(DatabasePassword(), "11223344");
    ::setenv(kDatabasePasswordVariable, "99887766", 1);
    // The environment variable wins over the settings file.
    EXPECT_EQ(DatabasePassword(), "99887766");
    ::unsetenv(kDatabasePasswordVariable);
    ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
