#pragma once
// The test page of the program: GET /sim/pushevent.cgi?channel=N&code=C[&time=T][&via=link|session]
// makes the recorder report an event of channel N (counted from 1): on its event-notify links
// with the link's code (8193 motion, 1-3 digital input, 12290 custom), or on its protocol
// sessions as a notify message with the session's code (2001, 1-3, 3002). Answers "OK" and
// the number of links or "sessions".
namespace simulator::devicehttp {
class SimulatedDevice;
}
namespace simulator::recorder {
class Recorder;
}

namespace simulator::program {

void installEventPush(devicehttp::SimulatedDevice& device, recorder::Recorder& recorder);

} // namespace simulator::program
