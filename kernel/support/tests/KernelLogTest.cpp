/*
 * Exercises the kernel logger. The tag, file-name and route helpers are checked without any file.
 * A fixture points both records at a temporary directory and checks opening, line format and cut,
 * rotation, and selections made from several threads. TearDown closes every record and configures
 * default settings, whose enabled is false, so each fixture test starts unconfigured.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/support/KernelLog.h"
#include "tests/support/TempDir.h"

using namespace kernel::support;

namespace {

std::string readFile(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// getline drops the empty piece after the final line end, so the count equals the lines written.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

class KernelLogTest : public ::testing::Test {
protected:
    // Both records go in the temporary directory with the given rotation limit; enabled is set
    // because KLog_Open returns -1 without it.
    void configure(uint32_t limit)
    {
        KLogSettings s;
        s.fileNames[0] = (dir_ / "kernel0.log").string();
        s.fileNames[1] = (dir_ / "kernel1.log").string();
        s.sizeLimitBytes = limit;
        s.enabled = true;
        ASSERT_EQ(KLog_Configure(s), 0);
    }
    void TearDown() override
    {
        KLog_CloseAll();
        KLog_Configure(KLogSettings {});
    }
    dv::test::TempDir dir_;
};

} // namespace

TEST(KernelLogFormat, TagsAndFileNames)
{
    EXPECT_EQ(KLog_Tag(1), "***[Emergency] ");
    EXPECT_EQ(KLog_Tag(2), "***[Alert]     ");
    EXPECT_EQ(KLog_Tag(3), "***[Critical]  ");
    EXPECT_EQ(KLog_Tag(4), "***[Error]     ");
    EXPECT_EQ(KLog_Tag(5), "[Warning] ");
    for (int level : { 0, 6, 7, 8, 9, -3 })
        EXPECT_EQ(KLog_Tag(level), " ");
    EXPECT_EQ(KLog_FileName("a/b\\name"), "name");
    EXPECT_EQ(KLog_FileName("a\\b/name.c"), "name.c");
    EXPECT_EQ(KLog_FileName("plain.c"), "plain.c");
    EXPECT_EQ(KLog_Select(0, 0, "x.c", 1).route(), KLogPrinter::Route::None);
    EXPECT_EQ(KLog_Select(-1, 3, "x.c", 1).route(), KLogPrinter::Route::File);
    EXPECT_EQ(KLog_Select(3, 0, "x.c", 1).route(), KLogPrinter::Route::Console);
    EXPECT_EQ(KLog_Select(3, 3, "x.c", 1).route(), KLogPrinter::Route::Both);
}

TEST_F(KernelLogTest, OpeningNeedsTheEnablingSwitch)
{
    EXPECT_EQ(KLog_Open(0), -1); // not configured: nothing opens
    KLOG(0, 4)("nothing %d", 1); // and nothing is written
    configure(1 << 20);
    // -1 opens both records and returns the open count minus 2.
    EXPECT_EQ(KLog_Open(-1), 0); // both open
    EXPECT_EQ(KLog_CurrentRecord(), 0);
    KLogSettings longName;
    // 96 characters plus the NUL exceed kKLogFileNameBytes, so configuring fails with -1.
    longName.fileNames[0] = std::string(96, 'x');
    EXPECT_EQ(KLog_Configure(longName), -1);
}

TEST_F(KernelLogTest, FileLinesCarryTagTimeFileAndLineAndAreCut)
{
    configure(1 << 20);
    ASSERT_EQ(KLog_Open(0), 0);
    // A path mixing both separators reduces to the text after the last of them.
    KLog_Select(0, 4, "src/rctl\\rctl_main.c", 321)("connect %s failed: %d", "host", -1);
    KLog_Select(0, 8, "dbg.c", 7)("%s", std::string(400, 'y').c_str());
    KLog_Select(0, 0, "none.c", 1)("never");
    const auto l = lines(readFile(dir_ / "kernel0.log"));
    ASSERT_EQ(l.size(), 2u);
    const std::regex first(
        R"(\*\*\*\[Error\]     \d{4}/\d{1,2}/\d{1,2} \d{1,2}:\d{1,2}:\d{1,2}\.\d{1,3} rctl_main\.c\(321\): connect host failed: -1)");
    EXPECT_TRUE(std::regex_match(l[0], first)) << l[0];
    EXPECT_EQ(l[1][0], ' ');
    // After "): " the 400 characters are cut to kKLogMessageChars; the level 8 line starts with
    // the single-space tag.
    EXPECT_EQ(l[1].size() - l[1].find("): ") - 3, kKLogMessageChars);
    EXPECT_EQ(KLog_WrittenBytes(0), readFile(dir_ / "kernel0.log").size());
}

TEST_F(KernelLogTest, RotationEmptiesTheOtherFileOnlyWhenBothAreOpen)
{
    configure(200);
    ASSERT_EQ(KLog_Open(0), 0);
    // Five lines pass the 200-byte limit, yet with record 1 closed the current record stays 0.
    for (int i = 0; i < 5; ++i)
        KLOG(0, 5)("line %d of the first file", i);
    EXPECT_EQ(KLog_CurrentRecord(), 0); // the other file is not open: no rotation
    KLog_Rotate();
    EXPECT_EQ(KLog_CurrentRecord(), 0);

    {
        // Pre-filled so the test can tell the switch emptied the file; KLog_Open appends by
        // default.
        std::ofstream old(dir_ / "kernel1.log");
        old << "stale content\n";
    }
    ASSERT_EQ(KLog_Open(1), 0);
    KLOG(0, 5)("this line passes the limit");
    EXPECT_EQ(KLog_CurrentRecord(), 1);
    // The line that crossed the limit did not reach kernel1.log; the switch only emptied it.
    EXPECT_EQ(readFile(dir_ / "kernel1.log"), ""); // emptied when it became current
    KLOG(0, 5)("now in the second file");
    EXPECT_NE(readFile(dir_ / "kernel1.log").find("now in the second file"), std::string::npos);

    // Closing the current record leaves none current (-1), even though record 0 is still open.
    KLog_Close(1);
    EXPECT_EQ(KLog_CurrentRecord(), -1);
    KLOG(0, 5)("dropped: no current file");
    EXPECT_EQ(readFile(dir_ / "kernel1.log").find("dropped"), std::string::npos);
}

TEST_F(KernelLogTest, ThreadsDoNotMixTheirSelections)
{
    configure(1 << 20);
    ASSERT_EQ(KLog_Open(0), 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            const std::string file = "thread" + std::to_string(t) + ".c";
            for (int i = 0; i < 200; ++i)
                KLog_Select(0, 4 + t, file.c_str(), 1000 + t)("t=%d i=%d", t, i);
        });
    }
    for (auto& th : threads)
        th.join();
    const auto l = lines(readFile(dir_ / "kernel0.log"));
    // Four threads times 200 calls; every line must reach the file.
    ASSERT_EQ(l.size(), 800u);
    const std::regex shape(R"((.*)\d{4}/.* thread(\d)\.c\(100(\d)\): t=(\d) i=\d+)");
    for (const auto& line : l) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        EXPECT_EQ(m[2], m[3]);
        EXPECT_EQ(m[2], m[4]);
        EXPECT_EQ(m[1].str(), std::string(KLog_Tag(4 + std::stoi(m[2]))));
    }
}
