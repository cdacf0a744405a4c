#pragma once
// Where event pop-ups go and which of the 16 slots they hold: a column stack at the right
// edge of the screen's available area, rows growing upward; a slot is kept 10 s from the
// last event of its channel, measured on the monotonic clock.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace viewer::events {

inline constexpr int kPopupSlots = 16;
inline constexpr int32_t kPopupHeight_twips = 2295;
inline constexpr int32_t kPopupWidth_twips = 2565;
inline constexpr int kPopupColumns = 4;
inline constexpr int64_t kPopupKeep_ms = 10000;
inline constexpr int32_t kTwipsPerPixel = 15;

// The room the pop-ups stack in: its right edge and its bottom (above the taskbar).
struct PopupArea {
    int32_t right_twips = 0;
    int32_t bottom_twips = 0;
};

// Pop-ups per column: as many as fit above the bottom, at least 1.
int PopupsPerColumn(const PopupArea& area);

struct PopupPlace {
    int32_t left_twips = 0;
    int32_t top_twips = 0;
};
// The place of a slot; columns beyond the fourth wrap round to the first.
PopupPlace PlacePopup(int slot, const PopupArea& area);

class PopupSlots {
public:
    // The slot that shows the channel now, if any.
    std::optional<int> Showing(int32_t channel) const;
    // The first free slot, if any.
    std::optional<int> FirstFree() const;
    void Claim(int slot, int32_t channel, int64_t nowMs);
    // Another event of the slot's channel: kept 10 s from now.
    void Keep(int slot, int64_t nowMs);
    // The claimed slots whose keep time has run out; they are free again.
    std::vector<int> ReleaseExpired(int64_t nowMs);
    bool InUse(int slot) const;

private:
    struct Slot {
        bool inUse = false;
        int32_t channel = -1;
        int64_t keptSinceMs = 0;
    };
    std::array<Slot, kPopupSlots> slots_ {};
};

} // namespace viewer::events
