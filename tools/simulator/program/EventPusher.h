#pragma once
// Pushes a recorder's entries of the event schedule at their times after the start.
#include <QObject>

#include <string>

namespace simulator::devicehttp {
class SimulatedDevice;
}
namespace simulator::recorder {
class Recorder;
}

namespace simulator::program {

// False (and the reason on stderr) when the file is bad. Entries of other recorders are
// left to their processes. Notify entries go to the protocol sessions, link entries to the
// recorder's event links.
bool scheduleEvents(const std::string& path, int recorder, QObject& owner,
    devicehttp::SimulatedDevice& device, recorder::Recorder& links);

} // namespace simulator::program
