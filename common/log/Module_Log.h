#pragma once
// The one log writer of both programs: daily plain-text files per kind under
// AppFolder/log, numbered continuation files past 10 MB, and the Running.txt marker.
// The writer never reports a failure to its caller.
#include "common/time/DateTime.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Module_Log {

enum LogKind : int16_t {
    LogUser = 0,
    LogSys = 1, // error handlers of both programs
    LogRecord = 2, // refused saves of the user-account dialog
    LogDevice = 3,
    LogRunningMarker = 4, // no record: creates Running.txt, or deletes it on "SHUTDOWN"
};

// A day's file holds up to this many bytes before the next record starts a new number.
inline constexpr uintmax_t kLogFileLimit_bytes = 10 * 1024 * 1024;

// Appends one record to the kind's file of the day (kinds 0-3), or manages the running
// marker (kind 4). Other kinds write nothing, and nothing is written before the program
// has set its application folder. Line breaks inside a field become blanks so a
// record stays one line.
void LogSave(std::string_view appName, int16_t kind, std::string_view user, std::string_view label,
    std::string_view text);
// The same, stamped with the given local date-time instead of the clock's.
void LogSave(common::time::DateTime localNow, std::string_view appName, int16_t kind, std::string_view user,
    std::string_view label, std::string_view text);

// The error-handler convention: kind 1, application "Tarvex", the logged-in user,
// label "<Module or form> - <procedure>", and the error's description.
void LogError(std::string_view label, std::string_view text);

// Creates every missing folder on the way to the last '/' of a file path, or of a folder
// path ending in '/'. A level that cannot be made is logged and the next one is tried.
void FileCheck(std::string_view path);

// The file name (without folder) that the next record of `baseName` ("LogSys-20240131")
// goes to: the base name with ".txt", or with "_<n>.txt" for a continuation file.
std::string GetLogFileName(std::string_view baseName);

// Writes the text copy of one alert under AppFolder/log/Listen and returns its path (also
// when writing failed). A file made in the same second with the same suffix is appended to.
std::filesystem::path ListenTxtFile(std::string_view trigger, std::string_view appName,
    std::string_view serverIp, std::string_view operatorName, std::string_view suffix);
std::filesystem::path ListenTxtFile(common::time::DateTime localNow, std::string_view trigger,
    std::string_view appName, std::string_view serverIp, std::string_view operatorName,
    std::string_view suffix);

} // namespace Module_Log
