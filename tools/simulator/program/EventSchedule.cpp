/*
 * Parses the text event schedule line by line into ScheduledEvent values, and reads a schedule
 * file whole before parsing it. Parsing is all or nothing: the first bad line empties the event
 * list and sets an error naming that line.
 */
#include "tools/simulator/program/EventSchedule.h"

#include <fstream>
#include <sstream>

namespace simulator::program {

ScheduleResult parseEventSchedule(std::string_view text)
{
    ScheduleResult r;
    std::istringstream in { std::string(text) };
    // Counts every line from 1, blank and comment lines included, so the error names the file's
    // own line.
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        ScheduledEvent e;
        std::string via, extra;
        // A line whose first word is not a number is accepted only if nothing but blanks is left
        // after the comment is cut; any other such line falls through to the error.
        if (!(words >> e.seconds)) {
            if (line.find_first_not_of(" \t\r") == std::string::npos)
                continue;
        } else if ((words >> e.recorder >> e.channel >> e.type >> via) && !(words >> extra)
            && (via == "notify" || via == "link") && e.seconds >= 0 && e.recorder >= 1 && e.recorder <= 16
            && e.channel >= 1 && e.channel <= 64) {
            // For example "2.5 1 3 1 link" gives 2.5 seconds, recorder 1, channel 3, type 1 on the
            // links; a sixth word fails, and type has no range check.
            e.via = via == "link" ? ScheduledEvent::Via::Link : ScheduledEvent::Via::Notify;
            r.events.push_back(e);
            continue;
        }
        r.events.clear();
        r.error = "event schedule line " + std::to_string(number)
            + ": expected <seconds> <recorder 1-16> <channel 1-64> <type> <notify|link>";
        return r;
    }
    return r;
}

ScheduleResult readEventSchedule(const std::string& path)
{
    // An unreadable file gives only an error and no events.
    std::ifstream in(path);
    if (!in) {
        ScheduleResult r;
        r.error = "cannot read the event schedule " + path;
        return r;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parseEventSchedule(ss.str());
}

} // namespace simulator::program
