#pragma once
// Malicious-attack (tamper) handler set, alarm code 8194: learns each pixel's edge
// strength and spread, then counts the analysed pictures in which too many textured
// blocks changed; the count is the level the engine compares with AlarmLevel.
#include "kernel/analytics/handlers/HandlerSet.h"
#include "kernel/analytics/tamper/TamperKernels.h"

#include <memory>
#include <vector>

namespace kernel::analytics::handlers {

struct ITLTamperEntry {
    bool opened = false;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> buffer;
    tamper::TamperContext context;
};

class MaliciousAttackHandlerSet final : public HandlerSet {
public:
    explicit MaliciousAttackHandlerSet(int channels);

    int open(int index, int32_t width, int32_t height) override;
    void close(int index) override;
    int analyse(
        int index, int32_t width, int32_t height, const uint8_t* picture, const ITLTimeStamp& t) override;
    int setParams(int index, const settings::ITLSettingsRow& row) override;
    bool hasReset() const override { return true; }
    int resetAlarm(int index, int region) override;

    ITLTamperEntry* entry(int index);

private:
    std::vector<std::unique_ptr<ITLTamperEntry>> entries_;
};

// One picture through an attached context: 0 while learning, else the alarm counter.
int maliciousAttackStep(tamper::TamperContext& c, const uint8_t* picture);

} // namespace kernel::analytics::handlers
