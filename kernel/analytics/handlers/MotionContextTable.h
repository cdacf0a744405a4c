#pragma once
// Per-channel motion state shared by the motion and tripwire handler sets of one engine:
// the grid fitted to the picture, the motion context and its planes, the region mask,
// the per-cell alarm map and the channel's tripwire lines.
#include "kernel/analytics/handlers/HandlerSet.h"
#include "kernel/analytics/motion/MotionCore.h"
#include "kernel/analytics/tripwire/TripwireGeometry.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace kernel::analytics::handlers {

inline constexpr int kMaxPictureWidth = 6400;
inline constexpr int kMaxPictureHeight = 1944;

struct ITLMotionContext {
    bool setUp = false;
    bool padded = false;
    bool tripwireMode = false;
    // 0 free, else the set (kBusyMotion / kBusyTripwire) analysing right now.
    std::atomic<int> busy { 0 };
    int32_t width = 0, height = 0; // picture size the context was fitted to
    int32_t paddedWidth = 0, paddedHeight = 0; // the fitted grid's size
    std::unique_ptr<motion::MotionContext> motion;
    motion::MotionPlanes planes;
    std::vector<uint8_t> paddedBuffer;
    uint8_t sensitivity = 0;
    int64_t threshold = 0;
    int lastResult = 0;
    uint8_t gridColumns = 0, gridRows = 0, horizontalRest = 0, verticalRest = 0;
    motion::CellGrid regionMask {};
    motion::CellGrid cellAlarm {};
    bool analysedOnce = false;
    uint32_t lastSeconds = 0, lastMilliseconds = 0;
    // Tripwire lines 1..3 (array entries 0..2).
    tripwire::TripwireLines lines {};
    std::array<int32_t, tripwire::kLines> direction {};
    std::array<int32_t, tripwire::kLines> crossings {};
};

inline constexpr int kBusyMotion = 1;
inline constexpr int kBusyTripwire = 2;

class MotionContextTable {
public:
    explicit MotionContextTable(int channels);
    // Entry of channel 1..count, nullptr outside.
    ITLMotionContext* entry(int index);
    int size() const { return int(entries_.size()); }

    // The changed-pixel count at which a picture of `pixels` pixels counts as motion.
    static int64_t thresholdFor(int sensitivity, int64_t pixels);

    int setUp(int index, int32_t width, int32_t height);
    void close(int index);
    // The step both sets run on a picture: 1 motion, 0 none, -1 failure. A picture whose
    // time is not later than the last one gets the last result again.
    int pictureStep(int index, int32_t width, int32_t height, const uint8_t* picture, const ITLTimeStamp& t);

private:
    std::vector<std::unique_ptr<ITLMotionContext>> entries_;
};

} // namespace kernel::analytics::handlers
