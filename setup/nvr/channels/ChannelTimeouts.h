#pragma once
// Every wait of the channel and camera-search pages in one record, so tests can shorten them.
#include <cstdint>

namespace setup::nvr::channels {

struct ChannelTimeouts {
    int32_t request_s = 60; // XML commands, the camera search, detection of the channel's own camera
    int32_t detectByAddress_s = 180;
    int32_t xmlDetect_s = 360;
    int32_t channelCommand_s = 360; // the plain-CGI recorders' channel command
    int32_t readBackPause_ms = 5000; // before the channel is read back
};

} // namespace setup::nvr::channels
