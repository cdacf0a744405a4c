/*
 * Creates folder paths level by level, and lists the files of one folder that match a wildcard
 * pattern after both sides are upper-cased. A function-local static flag is set by a scope guard
 * for the whole of CheckDir, so other code can ask whether a creation walk is under way.
 */
#include "common/text/FolderHelpers.h"

#include "common/log/Module_Log.h"
#include "common/text/Wildcard.h"

#include <QList>
#include <QString>

#include <filesystem>
#include <system_error>

namespace Module_PublicFunction {
namespace {

namespace fs = std::filesystem;

bool& checkDirBusyFlag()
{
    static bool busy = false;
    return busy;
}

// Clears the busy flag on every way out.
struct BusyScope {
    BusyScope() { checkDirBusyFlag() = true; }
    ~BusyScope() { checkDirBusyFlag() = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

void logCheckDir(const std::string& text)
{
    Module_Log::LogError("Module_PublicFunction - CheckDir", text);
}

// Decodes the UTF-8 and upper-cases it with Qt, so "über" and "ÜBER" give the same code points.
// Each code point becomes one char32_t, which lets "?" take a non-ASCII letter as one character.
std::u32string upperCodePoints(std::string_view utf8)
{
    const QList<uint> ucs4
        = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUpper().toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

} // namespace

bool bCheckDirBusy()
{
    return checkDirBusyFlag();
}

void CheckDir(std::string_view path)
{
    BusyScope busy;
    if (path.empty()) {
        logCheckDir("Empty folder path");
        return;
    }
    std::error_code ec;
    // An error from the file test counts as "not a file", so the walk still runs.
    if (fs::is_regular_file(fs::path(path), ec))
        return;

    std::string running;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string_view part
            = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        const bool first = start == 0;
        // After the last part, start becomes size + 1 and the loop ends. For example, "/a//b/"
        // yields the parts "", "a", "", "b", "", building "/", then "/a", then "/a/b".
        start = slash == std::string_view::npos ? path.size() + 1 : slash + 1;

        if (part.empty()) {
            // A leading "/" starts at the root; doubled and trailing slashes add no level.
            if (first)
                running = "/";
            continue;
        }
        if (!running.empty() && running.back() != '/')
            running += '/';
        running += part;

        if (fs::is_directory(running, ec))
            continue;
        // create_directory returns false with no error when the folder already exists, so only a
        // real error stops the walk.
        if (!fs::create_directory(running, ec) && ec) {
            logCheckDir("Cannot create folder " + running + ": " + ec.message());
            return;
        }
    }
}

std::vector<std::string> GetFileList(std::string& folder, std::string_view pattern)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';

    std::vector<std::string> list;
    const std::u32string upperPattern = upperCodePoints(pattern);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (it->is_directory(typeEc))
            continue;
        const std::string name = it->path().filename().string();
        if (WildcardMatch(upperCodePoints(name), upperPattern))
            list.push_back(folder + name);
    }
    // Callers never get an empty vector: one empty entry stands for "no match". A missing folder,
    // whose iterator fails at once, gives the same result.
    if (list.empty())
        list.emplace_back();
    return list;
}

} // namespace Module_PublicFunction
