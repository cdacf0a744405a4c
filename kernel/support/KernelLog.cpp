/*
 * Writes printf-style log lines to stderr, to a log file, or both, with all shared state in one
 * process-wide LoggerState behind a mutex. A call site first calls KLog_Select, which stores
 * levels and source position in a thread-local Selection and returns a printer routed by which
 * levels are positive; the printer's operator() then formats the line and consumes that selection.
 * Files are named by KLog_Configure, opened by KLog_Open and written one at a time; when the
 * current file reaches its size limit, the other record is truncated and becomes current.
 */
#include "kernel/support/KernelLog.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <ctime>
#include <memory>
#include <mutex>

#include <sys/time.h>

namespace kernel::support {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};

struct LogFileRecord {
    std::string name;
    std::unique_ptr<std::FILE, FileCloser> file;
    // A sizeLimit of 0 turns rotation off; written counts bytes since the file was opened or
    // truncated, starting from the file's existing size on open.
    uint32_t sizeLimit = 0;
    uint32_t written = 0;
};

// The logger's process-wide record.
struct LoggerState {
    std::mutex lock; // serialises file writers: one file, one rotation at a time
    std::array<LogFileRecord, kKLogFiles> files;
    // Index of the record being written, or -1, in which case file lines are dropped.
    int current = -1;
    // Appended to every line; KLog_Configure replaces it.
    std::string trailing = "\n";
    // Only KLog_Open checks this; writes to console or to an already open file do not.
    bool enabled = false;
    // Last formatted second and its text.
    time_t lastSecond = -1;
    std::string secondText;
};

LoggerState& state()
{
    static LoggerState s;
    return s;
}

// What KLog_Select chose for the call that follows on this thread.
struct Selection {
    int consoleLevel = 0;
    int fileLevel = 0;
    std::string_view file;
    int line = 0;
};
// Thread-local, so a Select and the printer call that follows on one thread pair up even while
// other threads log in between.
thread_local Selection t_selection;

// Reformats the date only when the second changes, while millis is always fresh; the cache lives
// in LoggerState, so the caller must hold its lock. Fields are not zero-padded, so 9:05:03 prints
// as 9:5:3.
std::string timeText(LoggerState& s, long& millis)
{
    timeval tv {};
    ::gettimeofday(&tv, nullptr);
    millis = static_cast<long>(tv.tv_usec / 1000);
    if (tv.tv_sec != s.lastSecond) {
        std::tm tm {};
        ::localtime_r(&tv.tv_sec, &tm);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%d:%d.", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
            tm.tm_hour, tm.tm_min, tm.tm_sec);
        s.secondText = buf;
        s.lastSecond = tv.tv_sec;
    }
    return s.secondText;
}

// Joins tag, date, milliseconds and a space, the source file name, "(line): ", the message and the
// trailing text.
std::string formatLine(std::string_view tag, const std::string& when, long millis, const Selection& sel,
    const std::string& message, const std::string& trailing)
{
    char head[64];
    std::snprintf(head, sizeof head, "%ld ", millis);
    std::string line;
    line.reserve(tag.size() + when.size() + sel.file.size() + message.size() + 32);
    line.append(tag).append(when).append(head).append(sel.file);
    line.append("(").append(std::to_string(sel.line)).append("): ").append(message).append(trailing);
    return line;
}

std::string formatMessage(const char* format, va_list args)
{
    char buf[kKLogMessageChars + 1];
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    if (n < 0)
        return {};
    // vsnprintf returns the untruncated length, so min cuts long output to kKLogMessageChars; an
    // encoding error gives an empty message.
    return std::string(buf, std::min<std::size_t>(static_cast<std::size_t>(n), kKLogMessageChars));
}

// Under the state lock.
void checkRotateLocked(LoggerState& s);

// Switches only when records 0 and 1 are both open: the other one is reopened with wb+, which
// empties it, and becomes current; if that open fails, current stays and the other record is left
// closed, so later rotations stop.
void rotateLocked(LoggerState& s)
{
    if (s.current < 0 || !s.files[0].file || !s.files[1].file)
        return;
    LogFileRecord& other = s.files[1 - s.current];
    other.file.reset(std::fopen(other.name.c_str(), "wb+"));
    other.written = 0;
    if (other.file)
        s.current = 1 - s.current;
}

void writeFileLocked(LoggerState& s, const std::string& line)
{
    if (s.current < 0 || !s.files[s.current].file)
        return;
    LogFileRecord& r = s.files[s.current];
    std::fwrite(line.data(), 1, line.size(), r.file.get());
    // Flushed per line so the text leaves the stdio buffer before the lock is released.
    std::fflush(r.file.get());
    r.written += static_cast<uint32_t>(line.size());
    // Checked after the write, so the line that crosses the limit still lands in the old file.
    checkRotateLocked(s);
}

void checkRotateLocked(LoggerState& s)
{
    if (s.current < 0)
        return;
    const LogFileRecord& r = s.files[s.current];
    // With limit 1000 and written 990, a 20-byte line makes 1010 and the other file takes over.
    if (r.file && r.sizeLimit > 0 && r.written >= r.sizeLimit)
        rotateLocked(s);
}

} // namespace

std::string_view KLog_Tag(int level)
{
    // Levels from warning upward get their own tags, the more severe ones marked with *** and
    // padded to one width; any other level gets a single space.
    switch (level) {
    case KLOG_EMERGENCY:
        return "***[Emergency] ";
    case KLOG_ALERT:
        return "***[Alert]     ";
    case KLOG_CRITICAL:
        return "***[Critical]  ";
    case KLOG_ERROR:
        return "***[Error]     ";
    case KLOG_WARNING:
        return "[Warning] ";
    default:
        return " ";
    }
}

// Strips everything through the last / or \, so a/b\c.cpp gives c.cpp; the returned view points
// into path, so that text must outlive it.
std::string_view KLog_FileName(std::string_view path)
{
    const auto pos = path.find_last_of("/\\");
    return pos == std::string_view::npos ? path : path.substr(pos + 1);
}

KLogPrinter KLog_Select(int consoleLevel, int fileLevel, const char* sourcePath, int line)
{
    // A null path is stored as an empty name.
    t_selection = Selection { consoleLevel, fileLevel, KLog_FileName(sourcePath ? sourcePath : ""), line };
    if (consoleLevel > 0 && fileLevel > 0)
        return KLogPrinter(KLogPrinter::Route::Both);
    if (consoleLevel > 0)
        return KLogPrinter(KLogPrinter::Route::Console);
    if (fileLevel > 0)
        return KLogPrinter(KLogPrinter::Route::File);
    return KLogPrinter(KLogPrinter::Route::None);
}

void KLogPrinter::operator()(const char* format, ...) const
{
    // The levels are cleared, so a later printer call on this thread without a fresh Select
    // formats with level 0, whose tag is a single space.
    Selection sel = t_selection;
    t_selection.consoleLevel = 0;
    t_selection.fileLevel = 0;
    // A null format writes nothing but still consumes the selection.
    if (route_ == Route::None || !format)
        return;
    va_list args;
    va_start(args, format);
    const std::string message = formatMessage(format, args);
    va_end(args);

    LoggerState& s = state();
    std::lock_guard lock(s.lock);
    long millis = 0;
    // The date is read once under the lock, so console and file lines carry the same time.
    const std::string when = timeText(s, millis);
    if (route_ == Route::Console || route_ == Route::Both) {
        const std::string line
            = formatLine(KLog_Tag(sel.consoleLevel), when, millis, sel, message, s.trailing);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    if (route_ == Route::File || route_ == Route::Both)
        writeFileLocked(s, formatLine(KLog_Tag(sel.fileLevel), when, millis, sel, message, s.trailing));
}

int KLog_Configure(const KLogSettings& settings)
{
    // A name of kKLogFileNameBytes or more is refused before anything changes; otherwise every
    // record is closed and reset, and none is current until KLog_Open.
    for (const auto& n : settings.fileNames)
        if (n.size() >= kKLogFileNameBytes)
            return -1;
    LoggerState& s = state();
    std::lock_guard lock(s.lock);
    for (int i = 0; i < kKLogFiles; ++i) {
        s.files[i].file.reset();
        s.files[i].name = settings.fileNames[i];
        s.files[i].sizeLimit = settings.sizeLimitBytes;
        s.files[i].written = 0;
    }
    s.current = -1;
    s.trailing = settings.trailingText;
    s.enabled = settings.enabled;
    return 0;
}

// A record in range opens that one with mode (default "ab"); a record at or past kKLogFiles gives
// -2; a negative record opens each with "ab" and returns the count opened minus kKLogFiles, so 0
// means all opened. The first record opened becomes current if none is.
int KLog_Open(int record, const char* mode)
{
    LoggerState& s = state();
    std::lock_guard lock(s.lock);
    if (!s.enabled)
        return -1;
    auto openOne = [&](int i, const char* m) {
        LogFileRecord& r = s.files[i];
        if (!r.file) {
            if (r.name.empty())
                return -2;
            r.file.reset(std::fopen(r.name.c_str(), m));
            if (!r.file)
                return -2;
        }
        std::fseek(r.file.get(), 0, SEEK_END);
        // Seeks to the end even for an already open file, so written restarts from the file's
        // size; a negative ftell counts as 0.
        r.written = static_cast<uint32_t>(std::max(0L, std::ftell(r.file.get())));
        if (s.current < 0)
            s.current = i;
        return 0;
    };
    if (record >= 0 && record < kKLogFiles)
        return openOne(record, mode ? mode : "ab");
    if (record >= kKLogFiles)
        return -2;
    int open = 0;
    for (int i = 0; i < kKLogFiles; ++i)
        open += openOne(i, "ab") == 0;
    return open - kKLogFiles;
}

void KLog_CheckRotate()
{
    LoggerState& s = state();
    std::lock_guard lock(s.lock);
    checkRotateLocked(s);
}

void KLog_Rotate()
{
    LoggerState& s = state();
    std::lock_guard lock(s.lock);
    rotateLocked(s);
}

void KLog_Close(int record)
{
    LoggerState& s = state();
    std::lock_guard lock(s.lock);
    for (int i = 0; i < kKLogFiles; ++i) {
        // A negative record closes all; closing the current one leaves none current, so file lines
        // are dropped until KLog_Open.
        if (record >= 0 && record != i)
            continue;
        s.files[i].file.reset();
        s.files[i].written = 0;
        if (s.current == i)
            s.current = -1;
    }
}

void KLog_CloseAll()
{
    KLog_Close(-1);
}

int KLog_CurrentRecord()
{
    LoggerState& s = state();
    std::lock_guard lock(s.lock);
    return s.current;
}

uint32_t KLog_WrittenBytes(int record)
{
    LoggerState& s = state();
    std::lock_guard lock(s.lock);
    // An out-of-range record gives 0.
    return record >= 0 && record < kKLogFiles ? s.files[record].written : 0;
}

} // namespace kernel::support
