#pragma once
// The event schedule of whole-program runs: one event a line,
//   <seconds after start> <recorder 1-16> <channel 1-64> <type> <notify|link>
// '#' starts a comment. Each recorder process pushes its own entries.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simulator::program {

struct ScheduledEvent {
    double seconds = 0;
    int recorder = 1;
    int channel = 1;
    int type = 1;
    enum class Via { Notify, Link } via = Via::Notify;
    bool operator==(const ScheduledEvent&) const = default;
};

struct ScheduleResult {
    std::vector<ScheduledEvent> events; // in file order
    std::string error; // the first bad line, with its number; events empty then
};

ScheduleResult parseEventSchedule(std::string_view text);
ScheduleResult readEventSchedule(const std::string& path);

} // namespace simulator::program
