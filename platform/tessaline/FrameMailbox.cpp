/*
 * Implements the one-slot mailbox under one mutex. put swaps in the new picture and counts a drop
 * when one was still waiting. take empties the slot and clears the wake flag. clear empties the
 * slot without touching that flag.
 */
#include "platform/tessaline/FrameMailbox.h"

#include <utility>

namespace platform::tessaline {

bool FrameMailbox::put(Picture picture)
{
    Picture replaced;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        replaced = std::exchange(pending_, std::move(picture));
        ++puts_;
        if (replaced)
            ++dropped_;
        wake = !wakePending_;
        wakePending_ = true;
    }
    // `replaced` is let go here, outside the lock.
    return wake;
}

FrameMailbox::Picture FrameMailbox::take()
{
    std::lock_guard lock(mutex_);
    wakePending_ = false;
    return std::exchange(pending_, nullptr);
}

void FrameMailbox::clear()
{
    // Declared before the lock, so the old picture is freed after the mutex is released.
    Picture dropped;
    std::lock_guard lock(mutex_);
    dropped = std::exchange(pending_, nullptr);
}

uint64_t FrameMailbox::putCount() const
{
    std::lock_guard lock(mutex_);
    return puts_;
}

uint64_t FrameMailbox::droppedCount() const
{
    std::lock_guard lock(mutex_);
    return dropped_;
}

} // namespace platform::tessaline
