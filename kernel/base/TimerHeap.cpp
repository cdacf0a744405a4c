/*
 * Keeps pending one-shot timers in a map ordered by due time then id, with a second map from id to
 * due time so cancel() can rebuild the key. All state sits behind one mutex; poll() moves due
 * callbacks out under the lock and runs them after releasing it, and nextDelay() tells the poller
 * how long to sleep.
 */
#include "kernel/base/TimerHeap.h"

#include <vector>

namespace kernel::base {

TimerHeap::TimerHeap(std::size_t maxEntries)
    : maxEntries_(maxEntries)
{
}

TimerHeap::TimerId TimerHeap::schedule(Clock::duration delay, std::function<void()> callback)
{
    std::lock_guard lock(mutex_);
    if (entries_.size() >= maxEntries_ || !callback)
        return kNoTimer;
    // Ids start at 1 and only grow, so kNoTimer is never handed out and timers due at the same
    // instant run in scheduling order.
    const TimerId id = nextId_++;
    const auto due = Clock::now() + delay;
    entries_.emplace(Key { due, id }, std::move(callback));
    byId_.emplace(id, due);
    return id;
}

bool TimerHeap::cancel(TimerId id)
{
    std::lock_guard lock(mutex_);
    auto it = byId_.find(id);
    if (it == byId_.end())
        return false;
    entries_.erase(Key { it->second, id });
    byId_.erase(it);
    return true;
}

void TimerHeap::cancelAll()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
    byId_.clear();
}

std::size_t TimerHeap::poll()
{
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(mutex_);
        const auto now = Clock::now();
        while (!entries_.empty() && entries_.begin()->first.first <= now) {
            auto node = entries_.extract(entries_.begin());
            byId_.erase(node.key().second);
            due.push_back(std::move(node.mapped()));
        }
    }
    for (auto& f : due)
        f();
    return due.size();
}

std::optional<TimerHeap::Clock::duration> TimerHeap::nextDelay() const
{
    std::lock_guard lock(mutex_);
    if (entries_.empty())
        return std::nullopt;
    const auto now = Clock::now();
    const auto due = entries_.begin()->first.first;
    return due <= now ? Clock::duration::zero() : due - now;
}

std::size_t TimerHeap::size() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

} // namespace kernel::base
