/*
 * Counts up to a fixed maximum under one mutex: post() drops a post made at the maximum and
 * otherwise wakes one waiter, and each wait form takes one count, blocking or timing out while it
 * is zero.
 */
#include "kernel/base/Semaphore.h"

#include <algorithm>

namespace kernel::base {

// The maximum is raised to at least 1 and the start count cut to it: Semaphore(5, 0) gets maximum
// 1 and count 1.
Semaphore::Semaphore(uint32_t initial, uint32_t maximum)
    : count_(std::min(initial, std::max<uint32_t>(maximum, 1)))
    , maximum_(std::max<uint32_t>(maximum, 1))
{
}

void Semaphore::post()
{
    {
        std::lock_guard lock(mutex_);
        if (count_ >= maximum_)
            return;
        ++count_;
    }
    cond_.notify_one();
}

void Semaphore::wait()
{
    std::unique_lock lock(mutex_);
    cond_.wait(lock, [this] { return count_ > 0; });
    --count_;
}

bool Semaphore::tryWait()
{
    std::lock_guard lock(mutex_);
    if (count_ == 0)
        return false;
    --count_;
    return true;
}

bool Semaphore::waitFor(std::chrono::milliseconds timeout)
{
    return waitUntil(std::chrono::steady_clock::now() + timeout);
}

bool Semaphore::waitUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(mutex_);
    if (!cond_.wait_until(lock, deadline, [this] { return count_ > 0; }))
        return false;
    --count_;
    return true;
}

} // namespace kernel::base
