#pragma once
// The test notifications of the event pages: records put into the alert sender's three send
// queues (common/notify), which sends them like any other notification.
#include "common/db/Records.h"
#include "common/notify/AlertQueues.h"
#include "common/time/Clock.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace setup::grids {

// Writes the alert message file of an FTP test (suffix "_FTP<n>") and returns its path.
using MessageFileWriter = std::function<std::filesystem::path(std::string_view suffix)>;

struct TestSource {
    const std::array<Module_DB_Access::ListenServerInfo, 3>& servers; // the saved settings
    std::string systemName;
    int64_t localSecondsNow = 0; // seconds since 1970 by the local clock
    MessageFileWriter writeMessageFile;
};

// kind 0: one mail record per comma-separated address; 1: one upload per FTP server set,
// into the folder `text`; 2: one message per alert server set; any other kind adds nothing.
void SendEventTest(common::notify::AlertQueues& queues, int kind, std::string_view text,
    std::string_view trigger, bool flag, const TestSource& source);

// Seconds since 1970 of the local time now, from the clock port.
int64_t LocalSecondsNow(const common::time::Clock& clock);

} // namespace setup::grids
