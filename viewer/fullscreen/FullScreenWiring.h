#pragma once
// The viewer's full-screen windows with the session's rights, texts, system log and
// monitors plugged in.
#include "viewer/fullscreen/FullScreenHost.h"

#include <functional>
#include <memory>

namespace viewer::fullscreen {

// `ptz` (may be none) must outlive the host.
std::unique_ptr<FullScreenHost> MakeFullScreenHost(
    std::function<viewer::live::LiveKernel*()> kernel, FullScreenPtz* ptz = nullptr);

} // namespace viewer::fullscreen
