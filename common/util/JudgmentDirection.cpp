/*
 * Maps a click offset from the pane centre to one of eight PTZ directions by testing which side of
 * four lines through the centre it lies on.
 */
#include "common/util/JudgmentDirection.h"

namespace Module_PublicFunction {

int32_t JudgmentDirection(int32_t x32, int32_t y32)
{
    // 64-bit, so that three times a large offset cannot overflow.
    const int64_t x = x32;
    const int64_t y = y32;
    // For example, (0, 10) gives 3x + 2y = 20 > 0 and 3x - 2y = -20 < 0, so PtzUp. (10, 0) fails
    // the first two tests and passes x - 2y = 10 > 0 and x + 2y = 10 > 0, so PtzRight.
    if (3 * x + 2 * y > 0 && 3 * x - 2 * y < 0)
        return PtzUp;
    if (3 * x - 2 * y > 0 && x - 2 * y < 0)
        return PtzUpRight;
    if (x - 2 * y > 0 && x + 2 * y > 0)
        return PtzRight;
    if (x + 2 * y < 0 && 3 * x + 2 * y > 0)
        return PtzDownRight;
    if (3 * x + 2 * y < 0 && 3 * x - 2 * y > 0)
        return PtzDown;
    if (3 * x - 2 * y < 0 && x - 2 * y > 0)
        return PtzDownLeft;
    if (x - 2 * y < 0 && x + 2 * y < 0)
        return PtzLeft;
    if (x + 2 * y > 0 && 3 * x + 2 * y < 0)
        return PtzUpLeft;
    // Reached only when one of the strict inequalities above is zero, meaning the point lies on a
    // boundary line.
    return PtzUp;
}

} // namespace Module_PublicFunction
