#pragma once
// Asking the recorder to probe the camera of a channel: the plain-CGI recorders' detectcam
// request and capability reply, the XML recorders' 8193.
#include "common/db/KDTProInfo.h"
#include "setup/nvr/channels/ChannelRules.h"
#include "setup/nvr/channels/ChannelTimeouts.h"
#include "setup/nvr/profiles/CameraCapability.h"

namespace platform::quillon {
class Quillon;
}

namespace setup::nvr::channels {

struct CgiDetection {
    bool replied = false; // a usable reply came
    std::string reply; // kept for the failure message
    std::vector<std::string> lines;
    int videoIds = 1;
    profiles::CapabilityRead read;
};

// By the channel when all five boxes equal the stored camera, else by address.
CgiDetection DetectCgiCamera(platform::quillon::Quillon& control, const Module_DB_Access::KDTInfo& kdt,
    int ch, const CameraFields& fields, const std::string& brandText, const ChannelTimeouts& timeouts);

// 8193 for the typed camera and video number into channel ch; 0 when stored, otherwise
// -100 (no or an unreadable reply) or the recorder's failing result.
int32_t GetRemoteConfig(platform::quillon::Quillon& control, Module_DB_Access::KDTInfo& kdt,
    Module_DB_Access::KDTProInfo& pro, int ch, const CameraFields& fields, int16_t videoNumber,
    const ChannelTimeouts& timeouts);

} // namespace setup::nvr::channels
