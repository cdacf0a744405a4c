/*
 * Checks the log writer against a real folder tree. Each test points the application folder at a
 * fresh temporary path and sets the session user in SetUp, then reads back what the writer left
 * under AppFolder/log. The cases pin the record layout per kind, the choice of continuation file
 * by number and size, the running marker, the alert copies under Listen, and failures that leave
 * nothing behind but the writer's own report. TearDown clears the application folder and restores
 * the anonymous user, so the next test starts with nothing set.
 */
#include "common/log/Module_Log.h"

#include "common/app/AppGlobals.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using common::time::DateTime;
using common::time::MakeDateTime;

// One fixed local time just before midnight, so every file name carries 20240131 and every record
// carries 23:59:58 whatever the clock says.
const DateTime kStamp = *MakeDateTime({ 2024, 1, 31, 23, 59, 58 });

// Binary mode keeps the \r\n record ends byte for byte; a file that cannot be opened gives an
// empty string.
std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sorted, so names[0] is the alphabetically first entry; the error_code form gives an empty list
// for a missing folder instead of throwing.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Creates or truncates the file and then sets its length with resize_file, so sizes near the 10 MB
// limit need no data to be written.
void MakeFile(const fs::path& p, uintmax_t size)
{
    std::ofstream(p, std::ios::binary).flush();
    fs::resize_file(p, size);
}

// SetUp and TearDown set and clear process-wide settings, so each test begins with only its own
// folder and user.
class LogWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder does not exist yet (RecordLayoutPerKind asserts it), so the writer has to
        // create station/bin/log itself.
        common::app::setAppFolder(app_);
        // LogError stamps this name as the user field, which ErrorConventionUsesSessionUser
        // expects.
        common::app::setLoginUserName("admin");
    }
    void TearDown() override
    {
        // An empty application folder is the state in which the writer writes nothing, so one
        // test's folder cannot leak into the next.
        common::app::setAppFolder(fs::path {});
        common::app::setLoginUserName(common::app::kAnonymousUser);
    }
    fs::path LogFolder() const { return app_ / "log"; }

    // Declared before app_ because members are initialised in declaration order and app_ is built
    // from tmp_.
    dv::test::TempDir tmp_;
    fs::path app_ = tmp_ / "station" / "bin";
};

// Kind 0 writes five quoted fields. Kinds 1 to 3 add the label as a sixth field, after the text.
// The record's date is month-day-year ("01-31-2024"), while the file name's date is year-month-day
// (20240131).
TEST_F(LogWriter, RecordLayoutPerKind)
{
    struct Case {
        int16_t kind;
        const char* file;
        const char* record;
    };
    const Case cases[] = {
        { Module_Log::LogUser, "LogUser-20240131.txt",
            "\"01-31-2024\",\"23:59:58\",\"Tarvex\",\"u\",\"text\"\r\n" },
        { Module_Log::LogSys, "LogSys-20240131.txt",
            "\"01-31-2024\",\"23:59:58\",\"Tarvex\",\"u\",\"text\",\"M - P\"\r\n" },
        { Module_Log::LogRecord, "LogRecord-20240131.txt",
            "\"01-31-2024\",\"23:59:58\",\"Tarvex\",\"u\",\"text\",\"M - P\"\r\n" },
        { Module_Log::LogDevice, "LogDevice-20240131.txt",
            "\"01-31-2024\",\"23:59:58\",\"Tarvex\",\"u\",\"text\",\"M - P\"\r\n" },
    };
    // The log folder and its missing parents are made before the first record.
    ASSERT_FALSE(fs::exists(app_));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Module_Log::LogSave(kStamp, "Tarvex", c.kind, "u", "M - P", "text");
        EXPECT_EQ(ReadAll(LogFolder() / c.file), c.record);
    }
    // An unknown kind writes nothing.
    Module_Log::LogSave(kStamp, "Tarvex", 7, "u", "M - P", "text");
    // Four files, one for each of kinds 0 to 3; kind 7 added none.
    EXPECT_EQ(Names(LogFolder()).size(), 4u);
}

// No escaping is done: the comma in "a,b" and the quotes in x"y are written as they are. CR and LF
// each become a blank, so "then\r\nforged" turns into "then  forged" with two blanks. Empty fields
// are still written as "".
TEST_F(LogWriter, FieldsAreWrittenUnchangedButStayOnOneLine)
{
    Module_Log::LogSave(kStamp, "R_QDX", Module_Log::LogSys, "", "", "");
    Module_Log::LogSave(kStamp, "Tarvex", Module_Log::LogSys, "a,b", "x\"y", "say \"hi\", then\r\nforged");
    EXPECT_EQ(ReadAll(LogFolder() / "LogSys-20240131.txt"),
        "\"01-31-2024\",\"23:59:58\",\"R_QDX\",\"\",\"\",\"\"\r\n"
        "\"01-31-2024\",\"23:59:58\",\"Tarvex\",\"a,b\",\"say \"hi\", then  forged\",\"x\"y\"\r\n");
}

// Only the prefix of the file name is checked, because LogError takes its date from the clock.
TEST_F(LogWriter, ErrorConventionUsesSessionUser)
{
    Module_Log::LogError("Module_Log - FileCheck", "boom");
    const auto names = Names(LogFolder());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].starts_with("LogSys-"));
    const std::string text = ReadAll(LogFolder() / names[0]);
    EXPECT_NE(text.find(",\"Tarvex\",\"admin\",\"boom\",\"Module_Log - FileCheck\"\r\n"), std::string::npos)
        << text;
}

// The limit is inclusive: a base file of exactly 10,485,760 bytes still takes the record, and one
// byte more moves on to _1. The highest number decides, compared as a number (12 over 9), and only
// that file's size counts. Names must match the base exactly, including case, and a word after '_'
// is ignored.
TEST_F(LogWriter, ChoosesTheFile)
{
    // Written out as a number rather than taken from kLogFileLimit_bytes, so it equals 10 * 1024 *
    // 1024.
    constexpr uintmax_t kLimit = 10'485'760;
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, uintmax_t>> files;
        const char* expected;
    };
    // For "only number 3", the base file is over the limit but _3 holds only 10 bytes, so the
    // answer stays _3. For "number without dot", a bare "_4" file of 1 byte counts as number 4
    // under the limit, so the answer is _4.txt.
    const Case cases[] = {
        { "empty folder", {}, "LogSys-20240131.txt" },
        { "exactly at the limit", { { "LogSys-20240131.txt", kLimit } }, "LogSys-20240131.txt" },
        { "one byte over", { { "LogSys-20240131.txt", kLimit + 1 } }, "LogSys-20240131_1.txt" },
        { "only number 3", { { "LogSys-20240131.txt", kLimit + 9 }, { "LogSys-20240131_3.txt", 10 } },
            "LogSys-20240131_3.txt" },
        { "number 3 over", { { "LogSys-20240131_3.txt", kLimit + 1 } }, "LogSys-20240131_4.txt" },
        { "largest wins", { { "LogSys-20240131_12.txt", 5 }, { "LogSys-20240131_9.txt", kLimit * 2 } },
            "LogSys-20240131_12.txt" },
        { "earlier days do not count", { { "LogSys-20240130_5.txt", kLimit + 1 } }, "LogSys-20240131.txt" },
        { "other kinds do not count", { { "LogUser-20240131_2.txt", 1 } }, "LogSys-20240131.txt" },
        { "case counts", { { "logsys-20240131_2.txt", 1 } }, "LogSys-20240131.txt" },
        // A renamed copy with a word after '_' neither stops the count nor the size test.
        { "word suffix before numbers",
            { { "LogSys-20240131_old.txt", 1 }, { "LogSys-20240131_2.txt", kLimit + 1 } },
            "LogSys-20240131_3.txt" },
        { "word suffix alone", { { "LogSys-20240131_x.txt", 1 }, { "LogSys-20240131.txt", kLimit + 1 } },
            "LogSys-20240131_1.txt" },
        { "number without dot", { { "LogSys-20240131_4", 1 } }, "LogSys-20240131_4.txt" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty log folder, so one case's files cannot affect the next.
        fs::remove_all(LogFolder());
        fs::create_directories(LogFolder());
        for (const auto& [name, size] : c.files)
            MakeFile(LogFolder() / name, size);
        EXPECT_EQ(Module_Log::GetLogFileName("LogSys-20240131"), c.expected);
    }
    // A folder such as Listen is passed over even with a matching name.
    fs::create_directories(LogFolder() / "LogSys-20240131_50.txt");
    // The files of the last case are still there, so the bare "_4" file still decides: _4.txt, not
    // _51.
    EXPECT_EQ(Module_Log::GetLogFileName("LogSys-20240131"), "LogSys-20240131_4.txt");
}

// A record that takes the file past the limit is still written whole to that file. Only the record
// after it moves to _1, because the file's size is judged when the file is chosen.
TEST_F(LogWriter, RecordThatCrossesTheLimitStaysThenNextNumberStarts)
{
    fs::create_directories(LogFolder());
    // Ten bytes short of the limit, which is less than one record, so this record lands here and
    // crosses the limit.
    MakeFile(LogFolder() / "LogSys-20240131.txt", 10'485'760 - 10);
    Module_Log::LogSave(kStamp, "Tarvex", Module_Log::LogSys, "u", "L", "crosses the limit");
    EXPECT_GT(fs::file_size(LogFolder() / "LogSys-20240131.txt"), 10'485'760u);
    Module_Log::LogSave(kStamp, "Tarvex", Module_Log::LogSys, "u", "L", "next file");
    EXPECT_NE(ReadAll(LogFolder() / "LogSys-20240131_1.txt").find("next file"), std::string::npos);
}

// Kind 4 works in the application folder itself, not in log. It creates the marker empty and
// leaves an existing one's content alone. Text "shutdown" in any letter case deletes it, and
// deleting a marker that is already gone is silent. The other fields play no part.
TEST_F(LogWriter, RunningMarker)
{
    const fs::path marker = app_ / "Running.txt";
    fs::create_directories(app_);
    Module_Log::LogSave("", Module_Log::LogRunningMarker, "", "", "");
    ASSERT_TRUE(fs::exists(marker));
    EXPECT_EQ(fs::file_size(marker), 0u);
    EXPECT_FALSE(fs::exists(LogFolder())); // no record, no log folder

    // Gives the marker content, so the following non-shutdown calls can be shown to neither
    // truncate nor rewrite it.
    std::ofstream(marker) << "kept";
    Module_Log::LogSave("", Module_Log::LogRunningMarker, "", "", "");
    Module_Log::LogSave("Tarvex", Module_Log::LogRunningMarker, "u", "l", "anything");
    EXPECT_EQ(ReadAll(marker), "kept");

    Module_Log::LogSave("", Module_Log::LogRunningMarker, "", "", "shutdown");
    EXPECT_FALSE(fs::exists(marker));
    Module_Log::LogSave("", Module_Log::LogRunningMarker, "", "", "SHUTDOWN"); // already gone
    Module_Log::LogSave("", Module_Log::LogRunningMarker, "", "", "ShutDown");
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(fs::exists(LogFolder()));
}

TEST_F(LogWriter, AlertCopies)
{
    const fs::path first
        = Module_Log::ListenTxtFile(kStamp, "Motion", "Tarvex", "10.1.2.3", "admin", "_FTP1");
    EXPECT_EQ(first, app_ / "log" / "Listen" / "Message-20240131235958_FTP1.txt");
    const std::string once = ReadAll(first);
    std::vector<std::string> lines;
    // Splits on \r\n. A trailing piece without \r\n fails the ASSERT, so every line, the last one
    // included, must end in CRLF.
    for (size_t at = 0; at < once.size();) {
        const size_t end = once.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(once.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "\"This is event message \"");
    EXPECT_EQ(lines[1], "\"The trigger is Motion\"");
    EXPECT_EQ(lines[2], "\"Application Name : Tarvex\"");
    // No blank after the colon here, unlike the other labelled lines.
    EXPECT_EQ(lines[3], "\"Server IP :10.1.2.3\"");
    EXPECT_TRUE(lines[4].starts_with("\"Trigger timestamp is : ")) << lines[4];
    EXPECT_NE(lines[4].find("23:59:58"), std::string::npos) << lines[4];
    EXPECT_EQ(lines[5], "\"The operator is : admin\"");

    // Same second, same suffix: one file of twelve lines. Another suffix: another file.
    EXPECT_EQ(Module_Log::ListenTxtFile(kStamp, "Motion", "Tarvex", "10.1.2.3", "admin", "_FTP1"), first);
    // A second alert in the same second with the same suffix is appended as an exact copy, with no
    // separator.
    EXPECT_EQ(ReadAll(first), once + once);
    const fs::path test
        = Module_Log::ListenTxtFile(kStamp, "Test of FTP send", "Tarvex", "", "admin", "_TEST");
    EXPECT_EQ(test.filename(), "Message-20240131235958_TEST.txt");

    // A suffix never leads out of the Listen folder.
    const fs::path odd = Module_Log::ListenTxtFile(kStamp, "t", "a", "s", "o", "/../../x");
    // Whatever name the odd suffix yields, the file sits directly in Listen and exists.
    EXPECT_EQ(odd.parent_path(), app_ / "log" / "Listen");
    EXPECT_TRUE(fs::exists(odd));
}

// With the application folder cleared, the working directory moves into the empty temp folder, so
// any file written by a relative path would show up in the listing.
TEST_F(LogWriter, NothingBeforeTheApplicationFolderIsSet)
{
    common::app::setAppFolder(fs::path {});
    const fs::path cwd = fs::current_path();
    fs::current_path(tmp_.path());
    Module_Log::LogError("Form - Proc", "too early");
    Module_Log::LogSave("", Module_Log::LogRunningMarker, "", "", "");
    // Restored before the check, and before tmp_ is removed at the end of the test.
    fs::current_path(cwd);
    EXPECT_TRUE(Names(tmp_.path()).empty());
}

// A doubled slash is tolerated. The part after the last '/' is never created, a trailing '/' makes
// the last folder too, and a path without '/' makes nothing.
TEST_F(LogWriter, FileCheckMakesEveryLevel)
{
    const std::string base = (tmp_ / "a").string();
    Module_Log::FileCheck(base + "/b//c/file.txt");
    EXPECT_TRUE(fs::is_directory(tmp_ / "a" / "b" / "c"));
    EXPECT_FALSE(fs::exists(tmp_ / "a" / "b" / "c" / "file.txt"));
    Module_Log::FileCheck(base + "/d/e/");
    EXPECT_TRUE(fs::is_directory(tmp_ / "a" / "d" / "e"));
    Module_Log::FileCheck("no-slash-here"); // nothing to make
}

// "LogSys-" sorts before "LogUser-", so names[0] is the system file and names[1] is the folder
// that blocks the user record.
TEST_F(LogWriter, OwnFailureIsLoggedOnce)
{
    // The day's user file is a folder, so the record cannot be written; the failure goes
    // to the system file under the writer's own label.
    fs::create_directories(LogFolder() / "LogUser-20240131.txt");
    Module_Log::LogSave(kStamp, "Tarvex", Module_Log::LogUser, "u", "", "lost");
    const auto names = Names(LogFolder());
    ASSERT_EQ(names.size(), 2u);
    ASSERT_TRUE(names[0].starts_with("LogSys-")) << names[0];
    const std::string sys = ReadAll(LogFolder() / names[0]);
    EXPECT_NE(sys.find("\"Module_Log - LogSave\"\r\n"), std::string::npos) << sys;
    // One newline means the failure was reported exactly once and the lost record was not written
    // there too.
    EXPECT_EQ(std::count(sys.begin(), sys.end(), '\n'), 1);
}

TEST_F(LogWriter, FailureWhileReportingFailureIsDropped)
{
    // The application folder lies under a plain file: no folder can be made, nor the report
    // of that failure. The writer must return without recursing and without a trace.
    MakeFile(tmp_ / "plain", 3);
    // The path lies under a plain file, so creating folders fails at the first level below it, and
    // so does writing the report of that failure.
    common::app::setAppFolder(tmp_ / "plain" / "app");
    Module_Log::LogSave(kStamp, "Tarvex", Module_Log::LogSys, "u", "l", "t");
    Module_Log::LogError("Form - Proc", "t");
    Module_Log::FileCheck((tmp_ / "plain" / "x" / "y" / "").string());
    Module_Log::ListenTxtFile(kStamp, "t", "a", "s", "o", "_FTP1");
    Module_Log::LogSave("", Module_Log::LogRunningMarker, "", "", "");
    // The plain file keeps its three bytes and nothing else appears in the temp folder.
    EXPECT_EQ(fs::file_size(tmp_ / "plain"), 3u);
    EXPECT_EQ(Names(tmp_.path()), std::vector<std::string> { "plain" });
}

} // namespace
