#include "platform/tessaline/FrameMailbox.h"

#include <utility>

namespace platform::tessaline {

QImage FrameMailbox::acquire(int width, int height)
{
    {
        std::lock_guard lock(mutex_);
        if (!spare_.isNull() && spare_.width() == width && spare_.height() == height)
            return std::exchange(spare_, QImage());
    }
    // Allocated outside the lock: other threads only wait for pointer swaps.
    return QImage(width, height, QImage::Format_BGR888);
}

bool FrameMailbox::put(QImage picture)
{
    QImage replaced;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        replaced = std::exchange(pending_, std::move(picture));
        ++puts_;
        if (!replaced.isNull()) {
            ++dropped_;
            if (spare_.isNull())
                spare_ = std::exchange(replaced, QImage());
        }
        wake = !wakePending_;
        wakePending_ = true;
    }
    // `replaced`, if still held, is freed here, outside the lock.
    return wake;
}

QImage FrameMailbox::take()
{
    std::lock_guard lock(mutex_);
    wakePending_ = false;
    return std::exchange(pending_, QImage());
}

void FrameMailbox::recycle(QImage picture)
{
    if (picture.isNull())
        return;
    std::lock_guard lock(mutex_);
    if (spare_.isNull())
        spare_ = std::move(picture);
}

void FrameMailbox::clear()
{
    QImage dropped;
    std::lock_guard lock(mutex_);
    dropped = std::exchange(pending_, QImage());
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
