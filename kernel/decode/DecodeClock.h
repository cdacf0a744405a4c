#pragma once
// The clocks of the decode path, behind an interface so tests can drive them.
#include <chrono>
#include <cstdint>

namespace kernel::decode {

class DecodeClock {
public:
    virtual ~DecodeClock() = default;
    // Monotonic milliseconds: repeat, snapshot and measuring timers.
    virtual int64_t steadyMs() const = 0;
    // The wall clock (UTC): picture and play times.
    virtual std::chrono::system_clock::time_point wallNow() const = 0;
};

class SystemDecodeClock final : public DecodeClock {
public:
    int64_t steadyMs() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    std::chrono::system_clock::time_point wallNow() const override
    {
        return std::chrono::system_clock::now();
    }
};

// The clock modules use unless they are given another.
const DecodeClock& systemDecodeClock();

// Seconds since 1970 (UTC) and milliseconds of a wall-clock instant. The local wall-clock
// time less the UTC offset in force on that date, daylight saving included, is UTC itself.
struct PictureTime {
    int64_t seconds = 0;
    int32_t milliseconds = 0;
};
PictureTime pictureTime(std::chrono::system_clock::time_point t);

} // namespace kernel::decode
