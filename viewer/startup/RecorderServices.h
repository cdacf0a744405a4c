#pragma once
// The recorders' services that the service form's load sets up in the kernel: the analytics
// engine and its start per channel, then motion regions and parameters of every channel with
// motion analytics,
// the event-notify link of every plain-CGI recorder with camera motion detection, and the
// frame-rate notify interval. Each step is logged in the device log.
#include <filesystem>

namespace viewer::events {
class AnalyticsKernel;
}

namespace viewer::startup {

inline constexpr int kFrameRateNotifyInterval_ms = 2500;

void SetUpKernelServices(viewer::events::AnalyticsKernel& kernel, const std::filesystem::path& appFolder);

} // namespace viewer::startup
