#pragma once
// The rows the analytics settings store fills, one per analytics channel (array entry
// channel - 1). A field whose column a table lacks stays 0.
#include <array>
#include <cstdint>

namespace kernel::analytics::settings {

inline constexpr int kRowTexts = 24;
inline constexpr int kRowTextChars = 32;
inline constexpr int kSlots = 3; // rectangles or lines per channel

enum ITLSettingsType : uint32_t {
    kMotionSettings = 0,
    kMaliciousAttackSettings = 1,
    kObjectLossSettings = 2,
    kTripwireSettings = 3,
};

struct ITLSettingsRow {
    uint32_t Enable = 0;
    int32_t AlarmInterval = 0;
    int32_t Period = 0;
    int32_t AlarmLevel = 0;
    int32_t History = 0;
    uint8_t Sensitivity = 0;
};

struct ITLMotionROIRow {
    int32_t Width = 0;
    int32_t Height = 0;
    std::array<std::array<char, kRowTextChars + 1>, kRowTexts> Rows {}; // NUL-terminated
};

struct ITLObjectLossROIRow {
    std::array<int32_t, kSlots> Width {}, Height {};
    std::array<std::array<int32_t, 2>, kSlots> LeftTop {}, RightBottom {}; // X then Y
    std::array<int32_t, kSlots> ID {};
};

struct ITLTripwireLineRow {
    std::array<int32_t, kSlots> Width {}, Height {}, ID {}, Direction {};
    std::array<std::array<int32_t, 2>, kSlots> LeftTop {}, RightBottom {};
};

} // namespace kernel::analytics::settings
