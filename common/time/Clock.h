#pragma once
// The one source of "now" for windows, timers and engines. Wall time is for what an operator
// reads and for stored times; every duration (dwell, keep times, time-outs) is measured on the
// monotonic time, which does not jump when the clock is set or summer time ends. Tests hand a
// FakeClock to the code under test instead of the system's.
#include <chrono>
#include <cstdint>
#include <mutex>

namespace common::time {

class Clock {
public:
    using WallTime = std::chrono::system_clock::time_point;
    using MonoTime = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual WallTime wallNow() const = 0;
    virtual MonoTime monotonicNow() const = 0;

    // Whole seconds since 1970 UTC, the form stored times take.
    int64_t wallSeconds() const
    {
        return std::chrono::duration_cast<std::chrono::seconds>(wallNow().time_since_epoch()).count();
    }
    // Milliseconds on the monotonic time, for durations only.
    int64_t monotonicMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(monotonicNow().time_since_epoch())
            .count();
    }
};

// The machine's clocks. Stateless: one instance may be shared by every user.
class SystemClock final : public Clock {
public:
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }
    MonoTime monotonicNow() const override { return std::chrono::steady_clock::now(); }
};

// The process's system clock, for start-up wiring.
const Clock& TheSystemClock();

// A clock that moves only when told. Safe to read from any thread.
class FakeClock final : public Clock {
public:
    explicit FakeClock(WallTime wall = WallTime {} + std::chrono::seconds(1'700'000'000))
        : wall_(wall)
    {
    }

    WallTime wallNow() const override
    {
        std::lock_guard lock(mutex_);
        return wall_;
    }
    MonoTime monotonicNow() const override
    {
        std::lock_guard lock(mutex_);
        return mono_;
    }

    // Both times move on together, as they do on a real machine.
    void advance(std::chrono::milliseconds d)
    {
        std::lock_guard lock(mutex_);
        wall_ += d;
        mono_ += d;
    }
    // The wall clock is set (by an operator or by summer time); the monotonic time stays.
    void setWall(WallTime wall)
    {
        std::lock_guard lock(mutex_);
        wall_ = wall;
    }

private:
    mutable std::mutex mutex_;
    WallTime wall_;
    MonoTime mono_ {};
};

} // namespace common::time
