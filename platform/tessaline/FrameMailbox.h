#pragma once
// One-slot hand-over of decoded pictures from the kernel's threads to the user-interface
// thread. A newer picture replaces one not yet taken, so a slow screen drops pictures
// instead of queueing them, and at most one wake-up of the receiver is ever pending.
#include <QImage>

#include <cstdint>
#include <mutex>

namespace platform::tessaline {

class FrameMailbox {
public:
    // A picture buffer of this size to fill, reused from an earlier picture when one of
    // the same size is free. Null when the size cannot be allocated.
    QImage acquire(int width, int height);

    // Leaves a filled picture for the receiver. True when the receiver must be woken:
    // no wake-up is pending since its last take().
    bool put(QImage picture);

    // The latest picture (null when none arrived since the last take) and the end of the
    // pending wake-up.
    QImage take();

    // Hands a picture the receiver no longer shows back for reuse.
    void recycle(QImage picture);

    // Drops a picture not yet taken.
    void clear();

    // Pictures left by put() and pictures that a newer one replaced before take().
    uint64_t putCount() const;
    uint64_t droppedCount() const;

private:
    mutable std::mutex mutex_;
    QImage pending_;
    QImage spare_;
    bool wakePending_ = false;
    uint64_t puts_ = 0;
    uint64_t dropped_ = 0;
};

} // namespace platform::tessaline
