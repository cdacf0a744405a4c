/*
 * Gives every caller the same SystemClock, built on the first call.
 */
#include "common/time/Clock.h"

namespace common::time {

const Clock& TheSystemClock()
{
    static const SystemClock clock;
    return clock;
}

} // namespace common::time
