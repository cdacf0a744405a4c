#pragma once
// Routing of finished requests sent without waiting, and the stop of a continuous PTZ
// motion.
#include <array>
#include <cstdint>

namespace platform::quillon {
class Quillon;
}

namespace common::devicecmd {
class RequestControl;
}

namespace viewer::device {
using common::devicecmd::RequestControl;
class ServiceForm;
class RecordingIndexWriter;
} // namespace viewer::device

namespace Module_Parameter_Main {

// Where finished requests go: the service form (tagged CGI requests) and the recording
// index (record sync). Either may be missing; its replies are then dropped.
struct ReplyRoutes {
    viewer::device::ServiceForm* service = nullptr;
    viewer::device::RecordingIndexWriter* recordingIndex = nullptr;
};

// A finished request of the XML queue whose status is 1: a tagged CGI reply goes to the
// service form by its tag, an XML reply to its parser by the UserData keyword.
void OnCGIRequestDone(viewer::device::RequestControl& control, int32_t handle, int32_t queueIndex,
    int32_t result, int64_t returnTime, const ReplyRoutes& routes);

// A request of the XML queue that failed or was given up: a record sync is completed as
// failed, so its recorder is no longer pending.
void OnCGIRequestFailed(int32_t queueIndex, int32_t result, int64_t returnTime);

// Stops every continuous PTZ motion flagged for the channel code (server * 64 + channel)
// and clears the flags.
void StopContinuousPTZ(platform::quillon::Quillon& control, int32_t channelCode);
// The same for the kinds in `kinds` only (move, zoom, focus, iris); their flags are cleared.
void StopContinuousPTZKinds(
    platform::quillon::Quillon& control, int32_t channelCode, const std::array<bool, 4>& kinds);

} // namespace Module_Parameter_Main
