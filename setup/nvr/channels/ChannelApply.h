#pragma once
// Applying a channel to its recorder, or freeing it: the XML road (24581, 40963 type 7,
// 24582) and the plain-CGI road (channel command 15, the lens command 10, the pause and the
// read-back). Changes reach the working records only when the recorder took them.
#include "common/db/KDTProInfo.h"
#include "setup/nvr/channels/ChannelTimeouts.h"
#include "setup/nvr/profiles/CameraCapability.h"

#include <functional>
#include <string>

namespace platform::quillon {
class Quillon;
}

namespace setup::nvr::channels {

// What the page holds when OK is pressed.
struct ApplyInput {
    std::string name, ip, port, user, password, brand; // the boxes and the brand code as typed
    bool videoIdEnabled = false;
    std::string videoIdText; // the selected video ID item
    std::string format; // the selected format item
    std::string resolutionEntry; // the whole entry behind the selected resolution item
    int16_t fps = -1, quality = -1, rateControl = -1, bitrate = -1; // -1: not offered
    const profiles::DetectCamInfo* capability = nullptr; // CGI road: the record in use
};

struct ApplyOutcome {
    bool completed = false; // the working records hold the change: save it
    int16_t text = 0; // a message text number (0: none)
    std::string message {}; // or a message of its own
    bool logged = false; // an error record was written
    bool clearPage = false; // the page is reset
};

// The video number sent: the picked ID, or 0 for a camera with one video.
int16_t VideoNumber(bool enabled, const std::string& selected);

struct ApplyContext {
    platform::quillon::Quillon& control;
    Module_DB_Access::KDTInfo& kdt;
    Module_DB_Access::KDTProInfo& pro;
    int ch = 0;
    ChannelTimeouts timeouts;
    std::function<void(int ms)> pause; // the wait before the read-back
};

ApplyOutcome ApplyChannel(ApplyContext& c, const ApplyInput& in);
ApplyOutcome FreeChannel(ApplyContext& c);

} // namespace setup::nvr::channels
