/*
 * Exercises folder creation and wildcard listing on real files in a temporary folder, and also
 * tests the wildcard matcher on its own. Each CheckDir test checks that the busy flag is cleared
 * once the call returns, however it ended.
 */
#include "common/text/FolderHelpers.h"
#include "common/text/Wildcard.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace pf = Module_PublicFunction;

void touch(const fs::path& p)
{
    // Creates or overwrites the file with one byte of content.
    std::ofstream(p) << "x";
}

TEST(CheckDir, CreatesEveryMissingLevelOnce)
{
    dv::test::TempDir tmp;
    const fs::path app = tmp / "app";
    fs::create_directory(app);
    const std::string target = (app / "Snapshot" / "3" / "12").string();

    // Snapshot, 3 and 12 are all missing at first and are made in that order.
    pf::CheckDir(target);
    EXPECT_TRUE(fs::is_directory(app / "Snapshot" / "3" / "12"));
    EXPECT_FALSE(pf::bCheckDirBusy());

    touch(app / "Snapshot" / "3" / "12" / "keep.jpg");
    pf::CheckDir(target); // everything exists: nothing changes
    EXPECT_TRUE(fs::exists(app / "Snapshot" / "3" / "12" / "keep.jpg"));
    EXPECT_FALSE(pf::bCheckDirBusy());

    pf::CheckDir((app / "Event" / "pic").string() + "/"); // trailing slash: the folder itself
    EXPECT_TRUE(fs::is_directory(app / "Event" / "pic"));
    // Doubled and tripled slashes add no empty levels, so the result is a/b/c.
    pf::CheckDir((app / "a").string() + "//b///c");
    EXPECT_TRUE(fs::is_directory(app / "a" / "b" / "c"));
}

TEST(CheckDir, ExistingFileAndBlockedLevel)
{
    dv::test::TempDir tmp;
    touch(tmp / "file.avi");
    pf::CheckDir((tmp / "file.avi").string());
    EXPECT_TRUE(fs::is_regular_file(tmp / "file.avi"));

    // A level that is a file cannot become a folder: the walk ends there.
    pf::CheckDir((tmp / "file.avi" / "x" / "y").string());
    // Nothing under the file exists afterwards, and the busy flag is cleared on this early return
    // too.
    EXPECT_FALSE(fs::exists(tmp / "file.avi" / "x"));
    EXPECT_FALSE(pf::bCheckDirBusy());

    // The empty path is logged and returns at once, and the guard still clears the flag.
    pf::CheckDir("");
    EXPECT_FALSE(pf::bCheckDirBusy());
}

TEST(CheckDir, RelativePath)
{
    dv::test::TempDir tmp;
    const fs::path before = fs::current_path();
    fs::current_path(tmp.path());
    // With no leading "/", the walk builds "rel" and then "rel/one" under the working folder,
    // which is restored before the check.
    pf::CheckDir("rel/one");
    fs::current_path(before);
    EXPECT_TRUE(fs::is_directory(tmp / "rel" / "one"));
}

TEST(GetFileList, MatchesFilesCaseBlindButNotFolders)
{
    dv::test::TempDir tmp;
    touch(tmp / "A.BMP");
    touch(tmp / "b.bmp");
    touch(tmp / "c.jpg");
    touch(tmp / ".hidden.bmp");
    // The folder named like a match and the file inside it are both left out, because sub-folders
    // are neither listed nor searched.
    fs::create_directory(tmp / "x.bmp");
    touch(tmp / "x.bmp" / "inner.bmp");

    std::string folder = tmp.path().string();
    // Both the pattern and the names are upper-cased, so "A.BMP" and "b.bmp" match. The leading
    // dot of ".hidden.bmp" gets no special treatment.
    auto list = pf::GetFileList(folder, "*.bmp");
    EXPECT_EQ(folder, tmp.path().string() + "/");
    std::sort(list.begin(), list.end()); // the system's listing order is its own
    EXPECT_EQ(
        list, (std::vector<std::string> { folder + ".hidden.bmp", folder + "A.BMP", folder + "b.bmp" }));

    // A folder that already ends with "/" keeps a single one.
    EXPECT_EQ(pf::GetFileList(folder, "C.JPG"), std::vector<std::string> { folder + "c.jpg" });
    EXPECT_EQ(folder, tmp.path().string() + "/");
}

TEST(GetFileList, NothingMatchedGivesOneEmptyEntry)
{
    dv::test::TempDir tmp;
    std::string folder = tmp.path().string() + "/";
    EXPECT_EQ(pf::GetFileList(folder, "*.bmp"), std::vector<std::string> { "" });
    touch(tmp / "a.jpg");
    EXPECT_EQ(pf::GetFileList(folder, "*.bmp"), std::vector<std::string> { "" });
    std::string missing = (tmp / "missing").string();
    // A missing folder yields the same single empty entry as an empty listing.
    EXPECT_EQ(pf::GetFileList(missing, "*"), std::vector<std::string> { "" });
}

TEST(GetFileList, WildcardCasesOnRealFiles)
{
    dv::test::TempDir tmp;
    for (const char* name :
        { "Event01.bmp", "Event1.bmp", "EventA1.bmp", "Snap_9.jpg", "snap_x.jpg", "über.txt" })
        touch(tmp / name);
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    // Everything is compared upper-cased. "event[!a-c]*" takes Event01 and Event1 because "0" and
    // "1" lie outside A-C. "Event?1.bmp" lets "?" stand for the "0" of Event01 or the "A" of
    // EventA1.
    const Case cases[] = {
        { "event##.bmp", { "Event01.bmp" } },
        { "Event#.bmp", { "Event1.bmp" } },
        { "Event?1.bmp", { "Event01.bmp", "EventA1.bmp" } },
        { "event[a-c]*", { "EventA1.bmp" } },
        { "event[!a-c]*", { "Event01.bmp", "Event1.bmp" } },
        { "snap_[0-9x].JPG", { "Snap_9.jpg", "snap_x.jpg" } },
        { "*", { "Event01.bmp", "Event1.bmp", "EventA1.bmp", "Snap_9.jpg", "snap_x.jpg", "über.txt" } },
        { "ÜBER.*", { "über.txt" } },
        { "?ber.txt", { "über.txt" } },
        { "[ab", {} },
        { "*.bm", {} },
    };
    // "?ber.txt" matches because "ü" is one code point once decoded. "[ab" has no closing bracket
    // and "*.bm" needs a name ending in ".BM", so both give nothing.
    for (const Case& c : cases) {
        std::string folder = tmp.path().string();
        auto list = pf::GetFileList(folder, c.pattern);
        std::vector<std::string> expected;
        for (const std::string& n : c.names)
            expected.push_back(folder + n);
        // An empty expectation is written as the one empty entry GetFileList returns.
        if (expected.empty())
            expected.emplace_back();
        std::sort(list.begin(), list.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(list, expected) << c.pattern;
    }
}

TEST(WildcardMatch, TableOfCases)
{
    struct Case {
        std::u32string_view name;
        std::u32string_view pattern;
        bool match;
    };
    // In the last case the name has no "c", so the match fails. With only one back-track point,
    // the walk never tries every way of splitting the runs of "a".
    const Case cases[] = {
        { U"", U"", true },
        { U"", U"*", true },
        { U"", U"?", false },
        { U"abc", U"a*c", true },
        { U"abc", U"a*b", false },
        { U"aXbXc", U"*X*X*", true },
        { U"abab", U"*ab", true },
        { U"a1", U"a#", true },
        { U"ab", U"a#", false },
        { U"a-", U"a[-x]", true },
        { U"a-", U"a[x-]", true },
        { U"a!", U"a[!!]", false },
        { U"a*", U"a[*]", true },
        { U"ab", U"a[*]", false },
        { U"a?", U"a[?]", true },
        { U"a#", U"a[#]", true },
        { U"Ab", U"ab", false }, // case-sensitive on its own
        { U"a", U"[]", false },
        { U"a", U"[a", false },
        { U"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", U"*a*a*a*a*a*a*a*a*a*a*a*c", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(pf::WildcardMatch(c.name, c.pattern), c.match) << std::string(
            c.name.begin(), c.name.end()) << " ~ " << std::string(c.pattern.begin(), c.pattern.end());
}

} // namespace
