/*
 * One-slot, mutex-guarded hand-over where put replaces any untaken picture and a flag limits
 * wake-ups to one.
 */
#include "platform/glimmerpen/PictureMailbox.h"

namespace platform::glimmerpen {

bool PictureMailbox::put(QImage picture)
{
    std::lock_guard lock(mutex_);
    pending_ = std::move(picture);
    const bool wake = !wakePending_;
    wakePending_ = true;
    return wake;
}

std::optional<QImage> PictureMailbox::take()
{
    std::lock_guard lock(mutex_);
    // Ending the wake-up here lets the next put wake the receiver again.
    wakePending_ = false;
    return std::exchange(pending_, std::nullopt);
}

void PictureMailbox::clear()
{
    std::lock_guard lock(mutex_);
    pending_.reset();
}

} // namespace platform::glimmerpen
