#pragma once
// The one road of everything the system may report outside: a system-log row for setting
// changes and exports, and, as the event-handling settings say, the warning sound and one
// queued record per mail recipient, FTP server and alert server.
#include "common/notify/AlertQueues.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace common::time {
class Clock;
}

namespace common::notify {

class WarningSound;

// Action codes: 0-10 settings areas changed, 11 event export, 12 system-log export,
// 13 system start, 14 system stop, 15 client analytics event, 16 recorder event.
using EventActionType = int16_t;

struct EventActionPorts {
    // Appends a system-log row (seconds since 1970 of the local time, user, text).
    std::function<void(int32_t, std::string_view, std::string_view)> saveSystemLog;
    // Writes the message file of one FTP notification and returns its full path.
    std::function<std::filesystem::path(std::string_view text, std::string_view suffix)> writeMessageFile;
    WarningSound* sound = nullptr;
};

class EventActions {
public:
    EventActions(AlertQueues& queues, const common::time::Clock& clock, EventActionPorts ports);

    void RunEventAction(EventActionType code, int32_t channelCode, std::string_view text);
    void SendQueueStr_Set(std::string_view text, bool wait);

    // The notification text of codes 15 and 16: "NVR -2 CH-5 Motion Detection from Camera".
    static std::string ChannelText(int16_t serverNumber, int16_t channelNumber, std::string_view text);

private:
    int64_t localSecondsNow() const;

    AlertQueues& queues_;
    const common::time::Clock& clock_;
    EventActionPorts ports_;
};

} // namespace common::notify
