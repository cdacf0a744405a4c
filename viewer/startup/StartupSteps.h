#pragma once
// The order of the start-up's step machine: 1-9, 11, 13 (login), 12, 14-19, 21; step 10
// only after a failed step 9.
#include <cstdint>

namespace viewer::startup {

// The step after a step that ran; 0 after 21 (the machine stops).
int16_t NextLoadingStep(int16_t step);
// The step after a step that failed: the following number, except that a failed step 11
// goes on with the login.
int16_t StepAfterFailure(int16_t step);
// The status text a step shows first; 0 for none (the login step sets its own).
int StatusTextOf(int16_t step);

} // namespace viewer::startup
