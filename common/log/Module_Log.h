#pragma once
// The one log writer of both programs: daily plain-text files per kind under
// AppFolder/log, numbered continuation files past 10 MB, and the Running.txt marker.
// The writer never reports a failure to its caller.
#include <cstdint>
#include <string>
#include <string_view>

namespace Module_Log {

enum LogKind : int16_t {
    LogUser = 0,
    LogSys = 1,     // error handlers of both programs
    LogRecord = 2,  // refused saves of the user-account dialog
    LogDevice = 3,
    LogRunningMarker = 4, // no record: creates Running.txt, or deletes it on "SHUTDOWN"
};

void LogSave(std::string_view appName, int16_t kind, std::string_view user, std::string_view label,
             std::string_view text);

// The error-handler convention: kind 1, application "Tarvex", the logged-in user,
// label "<Module or form> - <procedure>", and the error's description.
void LogError(std::string_view label, std::string_view text);

} // namespace Module_Log
