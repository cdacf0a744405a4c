/*
 * Supplies the process-wide default clock and splits wall-clock instants into UTC seconds and
 * milliseconds.
 */
#include "kernel/decode/DecodeClock.h"

namespace kernel::decode {

const DecodeClock& systemDecodeClock()
{
    static const SystemDecodeClock clock;
    return clock;
}

PictureTime pictureTime(std::chrono::system_clock::time_point t)
{
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(t.time_since_epoch()).count();
    PictureTime p;
    // Floor division keeps milliseconds within 0 to 999 before 1970: -1 ms gives -1 s and 999 ms.
    p.seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    p.milliseconds = static_cast<int32_t>(ms - p.seconds * 1000);
    return p;
}

} // namespace kernel::decode
