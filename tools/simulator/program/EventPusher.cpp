/*
 * Reads the event schedule file and arms one single-shot timer for each entry of the given
 * recorder number, each firing its number of seconds after this call. When a timer fires, it
 * pushes the event to the recorder's event links or, as a notify message, to the device's protocol
 * sessions. The event is stamped with the firing time, and a line is printed to stdout.
 */
#include "tools/simulator/program/EventPusher.h"

#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "tools/simulator/program/EventSchedule.h"
#include "tools/simulator/recorder/Recorder.h"

#include <QDateTime>
#include <QTimer>

#include <cstdio>

namespace simulator::program {

bool scheduleEvents(const std::string& path, int recorder, QObject& owner,
    devicehttp::SimulatedDevice& device, recorder::Recorder& links)
{
    const auto schedule = readEventSchedule(path);
    if (!schedule.error.empty()) {
        std::fprintf(stderr, "recorder-sim: %s\n", schedule.error.c_str());
        return false;
    }
    for (const auto& e : schedule.events) {
        if (e.recorder != recorder)
            continue;
        // The delay is truncated to whole milliseconds, so 2.5 seconds becomes 2500; e is captured
        // by value so it outlives the loop, while device and links must outlive the timers.
        QTimer::singleShot(static_cast<int>(e.seconds * 1000), &owner, [&device, &links, e] {
            const auto now = QDateTime::currentSecsSinceEpoch();
            const bool link = e.via == ScheduledEvent::Via::Link;
            if (link)
                links.pushEvent(e.channel, static_cast<uint32_t>(e.type), static_cast<uint32_t>(now));
            else
                device.pushNotifyEvent(e.channel, now, e.type, 0);
            std::printf("event recorder %d channel %d type %d %s\n", e.recorder, e.channel, e.type,
                link ? "link" : "notify");
            // Flushed so a test reading a pipe sees each line when the event happens.
            std::fflush(stdout);
        });
    }
    // True also when no entry belongs to this recorder.
    return true;
}

} // namespace simulator::program
