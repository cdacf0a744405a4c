#pragma once
// The kernel control that the control host holds, as the live grids reach it: set by the
// viewer's start-up when it has created the control, cleared before the control goes.
// User-interface thread only.
#include "viewer/live/LiveKernel.h"

namespace viewer::live {

LiveKernel*& HostLiveKernel();

} // namespace viewer::live
