#pragma once
// Answers of a recorder of the XML families to the viewer's device command channel:
// presets and preset sequences, event queries and the recording index. Installed on top
// of the default handlers; replies carry the attributes and elements in the order the
// viewer's readers walk them.
#include "tools/simulator/devicehttp/DeviceState.h"

namespace simulator::devicehttp {

// What the answers hold; the defaults give a small but complete recorder.
struct CommandChannelData {
    int eventCount = 12; // events of an event search
    qint64 firstEventTime = 1428487200;
    int segmentUnits = 60; // characters of each SegData
    int seqStatus = 1; // preset sequence running
};

void installCommandChannelHandlers(DeviceState& state, CommandChannelData data = {});

} // namespace simulator::devicehttp
