#pragma once
// A semaphore with a maximum count. With maximum 1 it is a wake-up signal: posts
// made while it is already signalled are lost without harm, so a waiter must take
// everything that is pending after each wake-up before it waits again.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kernel::base {

class Semaphore {
public:
    explicit Semaphore(uint32_t initial = 0, uint32_t maximum = 1);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void post();
    void wait();
    bool tryWait();
    // False when the time ran out before the semaphore could be taken.
    bool waitFor(std::chrono::milliseconds timeout);
    bool waitUntil(std::chrono::steady_clock::time_point deadline);

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    uint32_t count_;
    const uint32_t maximum_;
};

} // namespace kernel::base
