#pragma once
// A bounded set of one-shot timers that the owner polls from a thread of its own
// (poll() runs what is due and tells how long to sleep). Callbacks run on the polling
// thread, outside the heap's lock, so they may schedule or cancel timers themselves.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace kernel::base {

class TimerHeap {
public:
    using Clock = std::chrono::steady_clock;
    using TimerId = uint64_t; // 0 is never a timer
    static constexpr TimerId kNoTimer = 0;

    explicit TimerHeap(std::size_t maxEntries);
    TimerHeap(const TimerHeap&) = delete;
    TimerHeap& operator=(const TimerHeap&) = delete;

    // kNoTimer when the heap already holds maxEntries timers.
    TimerId schedule(Clock::duration delay, std::function<void()> callback);
    // False when the timer already ran or was cancelled.
    bool cancel(TimerId id);
    void cancelAll();

    // Runs every timer that is due now; returns how many ran.
    std::size_t poll();
    // Time until the next timer is due (zero when one is overdue); none when empty.
    std::optional<Clock::duration> nextDelay() const;
    std::size_t size() const;

private:
    using Key = std::pair<Clock::time_point, TimerId>;
    mutable std::mutex mutex_;
    std::map<Key, std::function<void()>> entries_;
    std::unordered_map<TimerId, Clock::time_point> byId_;
    std::size_t maxEntries_;
    TimerId nextId_ = 1;
};

} // namespace kernel::base
