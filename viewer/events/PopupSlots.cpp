/*
 * Computes pop-up places in twips and tracks which of the 16 slots hold a channel's pop-up.
 * Showing, FirstFree, Claim and Keep work on a caller-supplied millisecond time, and
 * ReleaseExpired frees slots idle for 10 s.
 */
#include "viewer/events/PopupSlots.h"

#include <algorithm>

namespace viewer::events {

int PopupsPerColumn(const PopupArea& area)
{
    return std::max(1, area.bottom_twips / kPopupHeight_twips);
}

PopupPlace PlacePopup(int slot, const PopupArea& area)
{
    const int perColumn = PopupsPerColumn(area);
    // With 4 per column, slot 9 lands in column 2, row 1, at left = right - 3*2565 and top =
    // bottom - 2*2295. With few per column, slots past the fourth column share places with earlier
    // ones.
    const int column = (slot / perColumn) % kPopupColumns;
    const int row = slot % perColumn;
    PopupPlace p;
    p.left_twips = area.right_twips - kPopupWidth_twips * (column + 1);
    // The window's bottom rests on its row's base line.
    p.top_twips = area.bottom_twips - row * kPopupHeight_twips - kPopupHeight_twips;
    return p;
}

std::optional<int> PopupSlots::Showing(int32_t channel) const
{
    for (int i = 0; i < kPopupSlots; ++i)
        if (slots_[static_cast<size_t>(i)].inUse && slots_[static_cast<size_t>(i)].channel == channel)
            return i;
    return std::nullopt;
}

std::optional<int> PopupSlots::FirstFree() const
{
    for (int i = 0; i < kPopupSlots; ++i)
        if (!slots_[static_cast<size_t>(i)].inUse)
            return i;
    return std::nullopt;
}

void PopupSlots::Claim(int slot, int32_t channel, int64_t nowMs)
{
    if (slot < 0 || slot >= kPopupSlots)
        return;
    // Overwrites the slot even when it is already in use.
    slots_[static_cast<size_t>(slot)] = { true, channel, nowMs };
}

void PopupSlots::Keep(int slot, int64_t nowMs)
{
    if (slot >= 0 && slot < kPopupSlots && slots_[static_cast<size_t>(slot)].inUse)
        slots_[static_cast<size_t>(slot)].keptSinceMs = nowMs;
}

std::vector<int> PopupSlots::ReleaseExpired(int64_t nowMs)
{
    std::vector<int> out;
    for (int i = 0; i < kPopupSlots; ++i) {
        Slot& s = slots_[static_cast<size_t>(i)];
        // A slot claimed or kept at 5000 ms frees at 15000 ms and returns to its defaults, with
        // channel -1.
        if (s.inUse && nowMs - s.keptSinceMs >= kPopupKeep_ms) {
            s = Slot {};
            out.push_back(i);
        }
    }
    return out;
}

bool PopupSlots::InUse(int slot) const
{
    return slot >= 0 && slot < kPopupSlots && slots_[static_cast<size_t>(slot)].inUse;
}

} // namespace viewer::events
