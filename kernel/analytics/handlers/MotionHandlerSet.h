/*
 * Two thin handler sets over one MotionContextTable, each holding a shared pointer to it. Both
 * sets must be constructed with the same table to share a channel's grid, planes and busy flag.
 * The motion set adds region masks and the cell-map extension. The tripwire set adds line records
 * and per-line crossing levels.
 */
#pragma once
// Motion (alarm code 8193) and tripwire (8196) handler sets over one shared
// MotionContextTable.
#include "kernel/analytics/handlers/HandlerSet.h"
#include "kernel/analytics/handlers/MotionContextTable.h"

#include <memory>

namespace kernel::analytics::handlers {

class MotionHandlerSet final : public HandlerSet {
public:
    explicit MotionHandlerSet(std::shared_ptr<MotionContextTable> table)
        : table_(std::move(table))
    {
    }

    int open(int index, int32_t width, int32_t height) override;
    void close(int index) override;
    int analyse(
        int index, int32_t width, int32_t height, const uint8_t* picture, const ITLTimeStamp& t) override;
    int setParams(int index, const settings::ITLSettingsRow& row) override;
    bool hasSetRegion() const override { return true; }
    int setRegion(int index, const RegionRecord& record) override;
    bool hasFillExtension() const override { return true; }
    // Grid columns, rows and rests, then 24 rows of 32 bytes of the cell alarm map.
    void fillExtension(int index, int count, std::span<uint8_t> extension) override;

private:
    // Shared ownership keeps the table alive as long as either set exists.
    std::shared_ptr<MotionContextTable> table_;
};

// Uses the motion context's tracker, so it works on the same entries the motion set analyses.
class TripwireHandlerSet final : public HandlerSet {
public:
    explicit TripwireHandlerSet(std::shared_ptr<MotionContextTable> table)
        : table_(std::move(table))
    {
    }

    int open(int index, int32_t width, int32_t height) override;
    void close(int index) override;
    // The number of counted crossings, or -1.
    int analyse(
        int index, int32_t width, int32_t height, const uint8_t* picture, const ITLTimeStamp& t) override;
    int setParams(int index, const settings::ITLSettingsRow& row) override;
    bool hasSetRegion() const override { return true; }
    int setRegion(int index, const RegionRecord& record) override;
    bool hasRegionLevel() const override { return true; }
    int regionLevel(int index, int line) override;

private:
    std::shared_ptr<MotionContextTable> table_;
};

} // namespace kernel::analytics::handlers
