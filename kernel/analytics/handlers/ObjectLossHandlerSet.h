#pragma once
// Object-loss handler set, alarm code 8195: up to three rectangles per channel, each a
// region of the object-loss kernels; a region's level is its alarm count, a raised region
// is paused until its alarm is reset, and the alarm message lists the paused rectangles.
#include "kernel/analytics/handlers/HandlerSet.h"
#include "kernel/analytics/objectloss/ObjectLossKernels.h"

#include <vector>

namespace kernel::analytics::handlers {

inline constexpr std::size_t kObjectLossEntryBytes = 20;

class ObjectLossHandlerSet final : public HandlerSet {
public:
    explicit ObjectLossHandlerSet(int channels);

    int open(int index, int32_t width, int32_t height) override;
    void close(int index) override;
    int analyse(
        int index, int32_t width, int32_t height, const uint8_t* picture, const ITLTimeStamp& t) override;
    int setParams(int index, const settings::ITLSettingsRow& row) override;
    bool hasSetRegion() const override { return true; }
    int setRegion(int index, const RegionRecord& record) override;
    bool hasReset() const override { return true; }
    int resetAlarm(int index, int region) override;
    bool hasRegionLevel() const override { return true; }
    int regionLevel(int index, int region) override;
    bool hasRegionAlarm() const override { return true; }
    void regionAlarm(int index, int region) override;
    bool hasFillExtension() const override { return true; }
    void fillExtension(int index, int count, std::span<uint8_t> extension) override;

    objectloss::ObjectLossTable& table() { return table_; }

private:
    struct Entry {
        bool opened = false;
        int32_t width = 0, height = 0;
    };
    Entry* entry(int index);

    std::vector<Entry> entries_;
    objectloss::ObjectLossTable table_;
};

} // namespace kernel::analytics::handlers
