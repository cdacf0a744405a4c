#pragma once
// What the event pages need from the program, wired once at start-up: message boxes, the
// save routine, the alert sender's queues (the event-handling page's tests), and what the
// server dialog's tests and sound use.
#include "common/login/MessageBoxSink.h"
#include "setup/events/Form_EventServer.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace common::notify {
struct AlertQueues;
}
namespace common::time {
class Clock;
}

namespace setup::events {

struct EventPorts {
    common::login::MessageBoxSink* messages = nullptr;
    std::function<void()> saveCheck = [] {};
    // The set-up program's alert sender queues; null: the tests queue nothing.
    std::function<common::notify::AlertQueues*()> queues = [] { return nullptr; };
    const common::time::Clock* clock = nullptr;
    // Writes a message file (trigger text, name suffix) and returns its path.
    std::function<std::filesystem::path(std::string_view text, std::string_view suffix)> writeMessageFile;
    ServerDialogPorts server; // the event-server dialog
};

} // namespace setup::events
