#pragma once
// The kernel's leveled trace logger. A call site names a console level and a file level
// (0 or less switches that output off), its source file and line; KLog_Select returns
// the print routine for those levels and the call site calls it at once with a printf
// format:   KLOG(0, 4)("connect failed: %d", rc);
// Lines: "<tag><y/m/d h:m:s.><ms> <file>(<line>): <message><trailing text>", the message
// cut to 255 characters. File output needs KLog_Configure and KLog_Open first; without
// them (as in the shipped system) only console output can be produced, and the call
// sites pass console level 0.
//
// The selected levels, file and line are kept per thread, so calls from several threads
// never mix; file writers are serialised by one lock.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kernel::support {

enum KLogLevel : int {
    KLOG_EMERGENCY = 1,
    KLOG_ALERT = 2,
    KLOG_CRITICAL = 3,
    KLOG_ERROR = 4,
    KLOG_WARNING = 5,
    KLOG_NOTICE = 6,
    KLOG_INFO = 7,
    KLOG_DEBUG = 8,
};

inline constexpr std::size_t kKLogMessageChars = 255;
inline constexpr std::size_t kKLogFileNameBytes = 96; // a log file's name, NUL included
inline constexpr int kKLogFiles = 2;

// The line's tag for a level ("***[Error]     " for 4, " " for 6 and above).
std::string_view KLog_Tag(int level);
// What follows the last '/' or '\' of a source path.
std::string_view KLog_FileName(std::string_view path);

class KLogPrinter {
public:
    enum class Route { None, File, Console, Both };
    explicit KLogPrinter(Route route)
        : route_(route)
    {
    }
    void operator()(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    Route route() const { return route_; }

private:
    Route route_;
};

KLogPrinter KLog_Select(int consoleLevel, int fileLevel, const char* sourcePath, int line);

// The opening step: names of the two files used in turn, the size at which the current
// one gives way to the other, the wait of a file writer, the text after every line (a
// line end, usually) and the enabling switch. -1 when a name is longer than 95 bytes.
struct KLogSettings {
    std::string fileNames[kKLogFiles];
    uint32_t sizeLimitBytes = 1024 * 1024;
    std::chrono::milliseconds waitInterval { 1 };
    std::string trailingText = "\n";
    bool enabled = false;
};
int KLog_Configure(const KLogSettings& settings);

// record: 0 or 1, or -1 for every record. Returns as described for each.
// With a record: 0 opened (or already open), -1 logging not enabled, -2 the file could
// not be opened. With -1: the number of open records minus 2 (0 when both are open).
int KLog_Open(int record, const char* mode = "ab");
void KLog_CheckRotate();
// Empties the other file and makes it current; only when both files are open.
void KLog_Rotate();
void KLog_Close(int record); // -1 closes every record
void KLog_CloseAll();
int KLog_CurrentRecord();
uint32_t KLog_WrittenBytes(int record);

} // namespace kernel::support

#define KLOG(consoleLevel, fileLevel)                                                                        \
    ::kernel::support::KLog_Select((consoleLevel), (fileLevel), __FILE__, __LINE__)
