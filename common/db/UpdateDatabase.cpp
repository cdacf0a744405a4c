/*
 * Carries the live configuration database over to the current schema. The version in BasicDefault
 * is checked first. A copy of the template is then filled from the live file by clsDBConvert, and
 * the filled copy replaces the live file while the old file is kept under a time-stamped name. The
 * global connection is closed before any file work and reloaded through InitialDB and
 * GetBasicDefault only on success.
 */
#include "common/db/Module_DB_Access.h"
#include "common/db/clsDBConvert.h"
#include "common/db/internal/TextSplit.h"
#include "common/log/Module_Log.h"
#include "platform/db/DatabasePassword.h"
#include "platform/db/DbError.h"

#include <charconv>
#include <chrono>
#include <ctime>
#include <optional>

namespace Module_DB_Access {
namespace {

constexpr const char* kLabel = "Module_DB_Access - UpdateDatabase";

// Parses a dotted version into its numbers. Any part that is empty, not wholly decimal digits or
// negative makes the whole text unknown, so "", "1..2" and "abc" all give nullopt.
std::optional<std::vector<int64_t>> versionParts(std::string_view text)
{
    std::vector<int64_t> out;
    for (const auto& p : detail::split(text, '.')) {
        int64_t v = 0;
        auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
        if (p.empty() || ec != std::errc() || end != p.data() + p.size() || v < 0)
            return std::nullopt;
        out.push_back(v);
    }
    return out;
}

// Seconds from 1970-01-01 00:00:00 to the local date and time now.
int64_t localSeconds()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return static_cast<int64_t>(now) + local.tm_gmtoff;
}

std::filesystem::path withSuffix(std::filesystem::path p, const char* suffix)
{
    // Appends to the file name itself (Database_Convert.mdb-wal) rather than replacing its
    // extension.
    p += suffix;
    return p;
}

} // namespace

int CompareDBVersion(std::string_view a, std::string_view b)
{
    const auto pa = versionParts(a);
    const auto pb = versionParts(b);
    if (!pa || !pb)
        return pa ? 1 : (pb ? -1 : 0);
    const size_t n = std::max(pa->size(), pb->size());
    for (size_t i = 0; i < n; ++i) {
        const int64_t x = i < pa->size() ? (*pa)[i] : 0;
        const int64_t y = i < pb->size() ? (*pb)[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

int32_t UpdateDatabase(ConversionProgress* progress, bool convert, const std::string& title)
{
    (void)convert; // a readable database of this or an older version is always carried over
    try {
        if (progress) {
            progress->begin(title);
            progress->pumpMessages();
        }
    } catch (const std::exception& e) {
        Module_Log::LogError(kLabel, e.what());
        return 0;
    }
    // Stays -1 on every way out except the full success at the end; finish logs any error, ends
    // the progress display and returns this value.
    int32_t result = -1;
    const auto finish = [&](const std::string& error) {
        if (!error.empty())
            Module_Log::LogError(kLabel, error);
        if (progress)
            progress->end();
        return result;
    };

    const std::string version = BasicDefaultInfo().sDBVer;
    // Unknown and newer versions stop here, before CloseDB, so the live file and its connection
    // are left untouched.
    if (!versionParts(version))
        return finish(
            "database version '" + version.substr(0, 40) + "' is unknown: the database is kept as it is");
    if (CompareDBVersion(version, kCurrentDBVersion) > 0)
        return finish("database version " + version + " is newer than " + kCurrentDBVersion
            + ": the database is kept as it is");

    const auto folder = DatabaseFolder();
    const auto live = DatabaseFile();
    const auto templ = folder / "Database.mdb.tmp";
    const auto work = folder / "Database_Convert.mdb";
    try {
        CloseDB();
        std::error_code ec;
        // Journal files left beside the work file would be read with the fresh copy; errors such
        // as a missing file only land in ec.
        std::filesystem::remove(withSuffix(work, "-wal"), ec);
        std::filesystem::remove(withSuffix(work, "-shm"), ec);
        std::filesystem::copy_file(templ, work, std::filesystem::copy_options::overwrite_existing);

        clsDBConvert(progress).ConvertDB(live, work);

        // Fold the journal into the live file; a journal that stays means another
        // program has the database open, and then it is not replaced.
        {
            // The block closes this connection before the journal check below.
            platform::db::Connection c;
            c.open(live, platform::db::DatabasePassword());
            c.scalar("PRAGMA wal_checkpoint(TRUNCATE)");
        }
        if (std::filesystem::exists(withSuffix(live, "-wal")))
            throw platform::db::DbError("Database.mdb is open in another program");
        // The name is the local-seconds count followed by .Database.mdb. copy_options::none makes
        // the copy throw if that name already exists, and the file is then not replaced.
        const auto kept = folder / (std::to_string(localSeconds()) + ".Database.mdb");
        // The old file is copied aside first and the new one then renamed over it in one
        // step, so there is a usable Database.mdb whatever fails.
        std::filesystem::copy_file(live, kept, std::filesystem::copy_options::none);
        std::filesystem::rename(work, live);
    } catch (const std::exception& e) {
        return finish(e.what());
    }
    // Reopens the global connection on the new file and reloads BasicDefault, so callers see the
    // template's version.
    InitialDB();
    GetBasicDefault();
    result = 1;
    return finish({});
}

} // namespace Module_DB_Access
