#pragma once
// The operations of one analytics type that the engine calls. One object per type serves
// every channel of that type; `index` is the analytics channel (1-based), so each channel
// has its own analysis context. An operation a type lacks keeps its default here.
#include "kernel/analytics/motion/MotionCore.h"
#include "kernel/analytics/settings/SettingsRows.h"

#include <cstdint>
#include <span>
#include <variant>

namespace kernel::analytics::handlers {

// Handed with every picture: its time (UTC seconds and milliseconds) and size.
struct ITLTimeStamp {
    uint32_t seconds = 0;
    uint32_t milliseconds = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct MotionRegionRecord {
    const motion::CellGrid* mask = nullptr; // 1 = cell in the region
    uint16_t width = 0, height = 0; // size the grid was drawn on
};
struct ObjectLossRegionRecord {
    uint8_t id = 0;
    uint8_t sensitivity = 0;
    uint16_t width = 0, height = 0; // size the rectangle was drawn on
    int32_t leftTopX = 0, leftTopY = 0, rightBottomX = 0, rightBottomY = 0;
};
struct TripwireRegionRecord {
    uint8_t id = 0;
    uint8_t sensitivity = 0;
    int32_t direction = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // fractions of the drawn size
};
using RegionRecord = std::variant<MotionRegionRecord, ObjectLossRegionRecord, TripwireRegionRecord>;

inline constexpr std::size_t kExtensionBytes = 772;

class HandlerSet {
public:
    virtual ~HandlerSet() = default;

    virtual int open(int index, int32_t width, int32_t height) = 0;
    virtual void close(int index) = 0;
    // Level >= 0, or negative for "no result".
    virtual int analyse(
        int index, int32_t width, int32_t height, const uint8_t* picture, const ITLTimeStamp& t)
        = 0;
    virtual int setParams(int index, const settings::ITLSettingsRow& row) = 0;

    virtual bool hasSetRegion() const { return false; }
    virtual int setRegion(int /*index*/, const RegionRecord& /*record*/) { return -1; }
    virtual bool hasReset() const { return false; }
    virtual int resetAlarm(int /*index*/, int /*region*/) { return -1; }
    // Types with a region level are the multi-region types.
    virtual bool hasRegionLevel() const { return false; }
    virtual int regionLevel(int /*index*/, int /*region*/) { return -1; }
    virtual bool hasRegionAlarm() const { return false; }
    virtual void regionAlarm(int /*index*/, int /*region*/) { }
    virtual bool hasFillExtension() const { return false; }
    virtual void fillExtension(int /*index*/, int /*count*/, std::span<uint8_t> /*extension*/) { }
};

} // namespace kernel::analytics::handlers
