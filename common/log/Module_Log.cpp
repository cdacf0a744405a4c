/*
 * Writes the program's records as quoted, comma-separated lines into daily files under the log
 * subfolder of the application folder, and writes event message files under log/Listen. LogSave
 * picks the file from the record kind and the date, creates the folders with FileCheck, asks
 * GetLogFileName for the current continuation file and appends one line in a single write. The
 * running-marker kind instead creates or deletes Running.txt in the application folder. Failures
 * are reported back through LogSave as LogSys records, with a thread-local guard that drops a
 * failure of the report itself.
 */
#include "common/log/Module_Log.h"

#include "common/app/AppGlobals.h"
#include "common/time/Module_Time.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

namespace Module_Log {
namespace fs = std::filesystem;
using common::time::DateTime;

namespace {

constexpr std::string_view kLogFolder = "log";
constexpr std::string_view kListenFolder = "Listen";
constexpr std::string_view kRunningMarker = "Running.txt";
// Records end with CRLF.
constexpr std::string_view kLineEnd = "\r\n";

// Reports a failure of the writer through the writer. A failure while such a report is
// being written is dropped, so the writer and FileCheck never call each other without end.
void ReportFailure(std::string_view label, std::string_view description)
{
    // The flag is per thread, so a report running on one thread does not silence reports from
    // another.
    thread_local bool reporting = false;
    if (reporting)
        return;
    // The guard object clears the flag on every way out of this function, exceptions included.
    struct Reporting {
        Reporting() { reporting = true; }
        ~Reporting() { reporting = false; }
    } scope;
    LogSave(common::app::kAppName, LogSys, common::app::LoginUserName(), label, description);
}

std::string ErrnoText(std::string_view what, const fs::path& path, int err)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(err);
}

// The word that names each record kind's file. Any other kind gives an empty view, which makes
// LogSave drop the record.
std::string_view FileWord(int16_t kind)
{
    switch (kind) {
    case LogUser:
        return "LogUser";
    case LogSys:
        return "LogSys";
    case LogRecord:
        return "LogRecord";
    case LogDevice:
        return "LogDevice";
    default:
        return {};
    }
}

// One quoted field; the text goes in unchanged except for line breaks.
void AppendField(std::string& line, std::string_view text)
{
    // Each field after the first is preceded by a comma, e.g. the fields a and b\nc give "a","b
    // c".
    if (!line.empty())
        line += ',';
    line += '"';
    for (char c : text)
        line += (c == '\r' || c == '\n') ? ' ' : c;
    line += '"';
}

std::string TwoDigits(int v)
{
    char buf[16];
    // Zero-padded to two digits; a larger value prints in full.
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

std::string FourDigits(int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", v);
    return buf;
}

// One open, append and close, with the whole text in one write so that records of the two
// programs appending to the same file do not interleave.
bool AppendToFile(const fs::path& file, std::string_view text, std::string& error)
{
    // O_APPEND places each write at the current end of the file, even when another process has
    // appended since the open; O_CREAT makes the file on first use.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = ErrnoText("cannot open", file, errno);
        return false;
    }
    bool ok = true;
    // After a short write the loop sends the rest, and a call interrupted by a signal is retried.
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        // Any other result of zero or less ends the loop with the error text.
        if (n <= 0) {
            error = ErrnoText("cannot write", file, errno);
            ok = false;
            break;
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    // A close failure is reported only when the writes succeeded, so the first error is the one
    // kept.
    if (::close(fd) != 0 && ok) {
        error = ErrnoText("cannot close", file, errno);
        ok = false;
    }
    return ok;
}

// FileCheck creates folders only up to the last slash, so a folder path must end with one.
std::string WithSlash(const fs::path& folder)
{
    std::string s = folder.string();
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

std::string Upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

void RunningMarker(std::string_view text)
{
    const fs::path marker = common::app::AppFolder() / kRunningMarker;
    // SHUTDOWN in any case deletes the marker; any other text makes sure the marker exists.
    if (Upper(text) == "SHUTDOWN") {
        std::error_code ec;
        // Removing a missing file is no error, so a second shutdown reports nothing.
        fs::remove(marker, ec);
        if (ec)
            ReportFailure("Module_Log - LogSave", "cannot delete " + marker.string() + ": " + ec.message());
        return;
    }
    // Created empty when missing; an existing marker is neither emptied nor replaced.
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        ReportFailure("Module_Log - LogSave", ErrnoText("cannot create", marker, errno));
        return;
    }
    ::close(fd);
}

// The continuation number of a log file name: the digits between its first '_' and the
// first '.' after it. nullopt when those are not a number.
std::optional<uint64_t> ContinuationNumber(std::string_view name)
{
    // E.g. "LogSys-YYYYMMDD_3.txt" gives 3, while a name with no '_' gives nullopt.
    const size_t underscore = name.find('_');
    if (underscore == std::string_view::npos)
        return std::nullopt;
    std::string_view digits = name.substr(underscore + 1);
    digits = digits.substr(0, digits.find('.'));
    uint64_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // from_chars leaves n untouched when it reads no digit, so the empty case is checked here.
    // Trailing non-digits such as "3a" and values too large for uint64_t also give nullopt.
    if (digits.empty() || ec != std::errc {} || end != digits.data() + digits.size())
        return std::nullopt;
    return n;
}

std::string LocalTimeText(DateTime t)
{
    const auto f = common::time::SplitDateTime(t);
    std::tm tm {};
    tm.tm_year = f.year - 1900;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.minute;
    tm.tm_sec = f.second;
    tm.tm_isdst = -1;
    char buf[128];
    // The short date and long time of the program's locale.
    const size_t n = std::strftime(buf, sizeof buf, "%x %X", &tm);
    // strftime returns 0 when the text does not fit or comes out empty; the module's own
    // formatting is used then.
    return n ? std::string(buf, n) : common::time::FormatDateTime(t);
}

} // namespace

void LogSave(DateTime localNow, std::string_view appName, int16_t kind, std::string_view user,
    std::string_view label, std::string_view text)
{
    // Until the program has set its application folder there is no place for records.
    if (common::app::AppFolder().empty())
        return;
    // The marker kind needs no date or file, so it returns before the kind word is looked up.
    if (kind == LogRunningMarker) {
        RunningMarker(text);
        return;
    }
    const std::string_view word = FileWord(kind);
    if (word.empty())
        return;

    const auto f = common::time::SplitDateTime(localNow);
    // The base name is the kind word, a hyphen and the date as YYYYMMDD.
    const std::string baseName
        = std::string(word) + "-" + FourDigits(f.year) + TwoDigits(f.month) + TwoDigits(f.day);
    const fs::path folder = common::app::AppFolder() / kLogFolder;
    // The folders must exist before GetLogFileName lists them and before the append creates the
    // file.
    FileCheck(WithSlash(folder));
    const fs::path file = folder / GetLogFileName(baseName);

    std::string line;
    // The date field is MM-DD-YYYY and the time field HH:MM:SS.
    AppendField(line, TwoDigits(f.month) + "-" + TwoDigits(f.day) + "-" + FourDigits(f.year));
    AppendField(line, TwoDigits(f.hour) + ":" + TwoDigits(f.minute) + ":" + TwoDigits(f.second));
    AppendField(line, appName);
    AppendField(line, user);
    AppendField(line, text);
    // LogUser records have five fields; every other kind adds the label as a sixth.
    if (kind != LogUser)
        AppendField(line, label);
    line += kLineEnd;

    std::string error;
    // The report writes a LogSys record through this same function, and the guard in ReportFailure
    // stops a failure there from recursing.
    if (!AppendToFile(file, line, error))
        ReportFailure("Module_Log - LogSave", error);
}

void LogSave(std::string_view appName, int16_t kind, std::string_view user, std::string_view label,
    std::string_view text)
{
    LogSave(Module_Time::LocalNow(), appName, kind, user, label, text);
}

void LogError(std::string_view label, std::string_view text)
{
    LogSave(common::app::kAppName, LogSys, common::app::LoginUserName(), label, text);
}

// Creates each missing folder of the path up to its last slash, one level at a time, and takes the
// text after the last slash as a file name. E.g. "/a/b/c.txt" makes /a and then /a/b. A path with
// no slash does nothing.
void FileCheck(std::string_view path)
{
    const size_t lastSlash = path.rfind('/');
    if (lastSlash == std::string_view::npos)
        return;
    std::string_view rest = path.substr(0, lastSlash);
    // An absolute path keeps its leading slash, so the levels are built from the root.
    std::string accumulated = path.starts_with('/') ? "/" : "";
    while (!rest.empty()) {
        const size_t cut = rest.find('/');
        const std::string_view level = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view {} : rest.substr(cut + 1);
        if (level.empty()) // a doubled or leading slash
            continue;
        if (!accumulated.empty() && accumulated.back() != '/')
            accumulated += '/';
        accumulated += level;
        std::error_code ec;
        // symlink_status treats a link as present, even when its target is gone, so a link or an
        // existing file at a level is passed over, not replaced.
        if (fs::exists(fs::symlink_status(accumulated, ec)))
            continue;
        // A failed level is reported and the loop goes on to the deeper levels.
        fs::create_directory(accumulated, ec);
        if (ec)
            ReportFailure("Module_Log - FileCheck", "cannot create " + accumulated + ": " + ec.message());
    }
}

// Takes the highest continuation number among files in the log folder whose names contain the base
// name and an '_', then moves on to the next number once that file has grown past
// kLogFileLimit_bytes. E.g. with base_1.txt and base_2.txt present and base_2.txt over the limit,
// the result is base_3.txt. With no numbered file the result is base.txt, or base_1.txt when
// base.txt is over the limit.
std::string GetLogFileName(std::string_view baseName)
{
    const fs::path folder = common::app::AppFolder() / kLogFolder;
    uint64_t n = 0;
    std::error_code ec;
    // A folder that cannot be listed leaves n at 0, and a listing error stops the scan.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (it->is_directory(typeEc))
            continue;
        const std::string name = it->path().filename().string();
        if (name.find(baseName) == std::string::npos || name.find('_') == std::string::npos)
            continue;
        // A name whose text after '_' is no number (a copy someone renamed) is passed over,
        // so the numbered files after it and the size limit still count.
        if (const auto number = ContinuationNumber(name); number && *number > n)
            n = *number;
    }
    const auto nameFor = [&](uint64_t number) {
        return std::string(baseName) + (number > 0 ? "_" + std::to_string(number) : "") + ".txt";
    };
    std::error_code sizeEc;
    // A missing file fails the size query and keeps n, so the name returned is for a file still to
    // be created.
    const uintmax_t size = fs::file_size(folder / nameFor(n), sizeEc);
    if (!sizeEc && size > kLogFileLimit_bytes)
        ++n;
    return nameFor(n);
}

fs::path ListenTxtFile(DateTime localNow, std::string_view trigger, std::string_view appName,
    std::string_view serverIp, std::string_view operatorName, std::string_view suffix)
{
    const auto f = common::time::SplitDateTime(localNow);
    // Names the file Message- followed by the local date and time to the second and then the
    // suffix. The function writes six single-field lines about the event and returns the path even
    // when nothing could be written.
    std::string name = "Message-" + FourDigits(f.year) + TwoDigits(f.month) + TwoDigits(f.day)
        + TwoDigits(f.hour) + TwoDigits(f.minute) + TwoDigits(f.second);
    // The suffix names the file only; it never leads out of the folder.
    for (char c : suffix)
        name += (c == '/' || c == '\0') ? '_' : c;
    name += ".txt";

    const fs::path folder = common::app::AppFolder() / kLogFolder / kListenFolder;
    const fs::path file = folder / name;
    // Without an application folder the relative path is returned, and no folder or file is made.
    if (common::app::AppFolder().empty())
        return file;
    FileCheck(WithSlash(folder));

    std::string text;
    const auto addLine = [&](std::string_view a, std::string_view b) {
        std::string line;
        // Each line is one quoted field, with the label and the value joined together.
        AppendField(line, std::string(a) + std::string(b));
        text += line;
        text += kLineEnd;
    };
    addLine("This is event message ", "");
    addLine("The trigger is ", trigger);
    addLine("Application Name : ", appName);
    addLine("Server IP :", serverIp);
    addLine("Trigger timestamp is : ", LocalTimeText(localNow));
    addLine("The operator is : ", operatorName);

    std::string error;
    // The file is appended to, so two calls in the same second with the same suffix put both
    // messages in one file, one after the other.
    if (!AppendToFile(file, text, error))
        ReportFailure("Module_Log - ListenTxtFile", error);
    return file;
}

fs::path ListenTxtFile(std::string_view trigger, std::string_view appName, std::string_view serverIp,
    std::string_view operatorName, std::string_view suffix)
{
    return ListenTxtFile(Module_Time::LocalNow(), trigger, appName, serverIp, operatorName, suffix);
}

} // namespace Module_Log
