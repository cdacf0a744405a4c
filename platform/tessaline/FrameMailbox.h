#pragma once
// One-slot hand-over of pictures from the kernel's threads to the user-interface thread.
// A newer picture replaces one not yet taken, so a slow screen drops pictures instead of
// queueing them (a dropped picture was never converted), and at most one wake-up of the
// receiver is ever pending.
#include "drumvane_nb/DisplayPicture.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace platform::tessaline {

class FrameMailbox {
public:
    using Picture = std::shared_ptr<const drumvane_nb::DisplayPicture>;

    // Leaves a picture for the receiver. True when the receiver must be woken: no
    // wake-up is pending since its last take().
    bool put(Picture picture);

    // The latest picture (null when none arrived since the last take) and the end of the
    // pending wake-up.
    Picture take();

    // Drops a picture not yet taken.
    void clear();

    // Pictures left by put() and pictures that a newer one replaced before take().
    uint64_t putCount() const;
    uint64_t droppedCount() const;

private:
    mutable std::mutex mutex_;
    Picture pending_;
    bool wakePending_ = false;
    uint64_t puts_ = 0;
    uint64_t dropped_ = 0;
};

} // namespace platform::tessaline
