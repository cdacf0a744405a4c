#pragma once
// PTZ by mouse: which of the eight pan and tilt directions a click away from the pane
// centre asks for.
#include "common/util/PtzActionIndex.h"

#include <cstdint>

namespace Module_PublicFunction {

// x to the right and y upward from the pane centre, in one unit. The lines 3x = ±2y and
// x = ±2y bound the eight sectors; a point on a line (or the centre) gives PtzUp.
int32_t JudgmentDirection(int32_t x, int32_t y);

} // namespace Module_PublicFunction
