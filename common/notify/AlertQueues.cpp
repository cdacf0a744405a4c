/*
 * Writes the one log record that a SendQueue makes when it first refuses a record at its cap.
 */
#include "common/notify/AlertQueues.h"

#include "common/log/Module_Log.h"

namespace common::notify {

void LogQueueFull(std::string_view queueName, size_t cap)
{
    Module_Log::LogError("formSendEvent - Queue",
        "the " + std::string(queueName) + " queue holds " + std::to_string(cap)
            + " records; new ones are refused");
}

} // namespace common::notify
