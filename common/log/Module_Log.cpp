#include "common/log/Module_Log.h"

#include "common/app/AppGlobals.h"

namespace Module_Log {

// Placeholder until the daily-file writer lands: records go nowhere.
void LogSave(std::string_view, int16_t, std::string_view, std::string_view, std::string_view) {}

void LogError(std::string_view label, std::string_view text)
{
    LogSave(common::app::kAppName, LogSys, common::app::LoginUserName(), label, text);
}

} // namespace Module_Log
