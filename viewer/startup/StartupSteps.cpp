/*
 * Holds the start-up step machine's transitions as functions of the current step number: the next
 * step after a step that ran, the next step after one that failed, and the status text a step
 * shows, where 0 means none.
 */
#include "viewer/startup/StartupSteps.h"

namespace viewer::startup {

int16_t NextLoadingStep(int16_t step)
{
    switch (step) {
    case 9:
        return 11;
    case 10:
        return 11;
    case 11:
        return 13;
    case 12:
        return 14;
    case 13:
        return 12;
    case 19:
        return 21;
    case 20:
        return 20;
    case 21:
        return 0;
    default:
        // Unlisted steps from 1 to 18 go up by one, so 14 goes to 15; 0, negative numbers and any
        // step above 21 stop the machine.
        return step >= 1 && step <= 18 ? static_cast<int16_t>(step + 1) : 0;
    }
}

int16_t StepAfterFailure(int16_t step)
{
    if (step == 11)
        return 13;
    // A failed step 9 reaches 10 through this rule, and a failed 20 reaches 21.
    return step >= 1 && step <= 20 ? static_cast<int16_t>(step + 1) : 0;
}

int StatusTextOf(int16_t step)
{
    switch (step) {
    case 1:
        return 17;
    case 2:
        return 18;
    case 3:
        return 19;
    case 4:
        return 20;
    case 5:
        return 21;
    case 6:
        return 22;
    case 9:
        return 23;
    case 11:
        return 24;
    case 12:
        return 28;
    case 14:
        return 157;
    case 16:
        return 27;
    default:
        return 0;
    }
}

} // namespace viewer::startup
