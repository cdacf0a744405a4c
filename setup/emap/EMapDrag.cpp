/*
 * Turns pointer positions in twips into element positions during a canvas drag and, on release,
 * into stored map fractions. PressElement records the pointer and the element's rounded top-left.
 * MoveElement offsets that start by how far the pointer has travelled and clamps the result inside
 * the frame. ReleaseElement resets the drag and writes the element's centre, as fractions of the
 * map, into the group row or channel slot picked by the shown map's kind and the drag kind.
 * FollowIcon re-centres a name label under a moved icon.
 */
#include "setup/emap/EMapDrag.h"

#include <cmath>

namespace setup::emap {

DragState PressElement(const RectF& element, PointF pointer)
{
    // The start corner is rounded to whole twips so every move is that corner plus the pointer's
    // offset; `last` starts empty so the first move after a press is always handled.
    return { true, pointer, static_cast<int32_t>(std::lround(element.left)),
        static_cast<int32_t>(std::lround(element.top)), std::nullopt };
}

std::optional<PointF> MoveElement(DragState& d, PointF pointer, SizeF element, const RectF& frame)
{
    // With no drag running, or a pointer equal to the last one handled, nothing changes and no new
    // position is returned.
    if (!d.moving || d.last == pointer)
        return std::nullopt;
    d.last = pointer;
    // Limits v to 0..extent; when the element is larger than the frame the extent is negative and
    // the result is 0.
    auto clampTo = [](double v, double extent) { return std::max(0.0, std::min(v, extent)); };
    // Example: startLeft 300, press.x 1000 and pointer.x 1450 give left 750; in a 9000-wide frame
    // a 480-wide element may go from 0 to 8520.
    const double left = std::lround(d.startLeft + (pointer.x - d.press.x));
    const double top = std::lround(d.startTop + (pointer.y - d.press.y));
    return PointF { clampTo(left, frame.width - element.width), clampTo(top, frame.height - element.height) };
}

RectF FollowIcon(const RectF& icon, SizeF label)
{
    // The label's left is the icon's centre minus half the label width, and its top is the icon's
    // bottom. For an icon at left 300, 480 wide, a 600-wide label starts at 300 + 240 - 300 = 240.
    const RectF r { icon.left + icon.width / 2 - label.width / 2, icon.bottom(), label.width, label.height };
    return KeepLabelInside(r, icon);
}

double Fraction(double twips, double extent)
{
    // A zero or negative extent gives 0 instead of dividing by it.
    if (extent <= 0)
        return 0;
    // Example: 4500 of 9000 gives 0.5; 1000 of 3000 gives 0.33333…, times 10000 rounds to 3333, so
    // 0.3333.
    return std::round(twips / extent * 10000.0) / 10000.0;
}

bool ReleaseElement(DragState& d, const Working& w, std::string_view mapKey, DragKind kind, int tag,
    int index, const RectF& element, bool& applyEnabled, const RectF& map)
{
    // The drag ends and OK/Cancel are enabled before any check, so a release that stores nothing
    // still does both.
    d = {};
    applyEnabled = true;
    // The centre is stored, not the corner: left plus half the width, as a fraction of the map's
    // width.
    const double fx = Fraction(element.left + element.width / 2, map.width);
    const double fy = Fraction(element.top + element.height / 2, map.height);
    const auto shown = KindOfKey(mapKey);
    // Main and group maps show map rows as their members; recorder and camera-group maps show
    // channel slots.
    const bool mapOfMaps = shown == NodeKind::Main || shown == NodeKind::Group;
    const bool channelMap = shown == NodeKind::Recorder || shown == NodeKind::CameraGroup;
    // Yields the group row `tag`, or null when tag is outside w.groups.
    auto row = [&]() -> EMapGroupInfo* {
        return tag >= 0 && tag < static_cast<int>(w.groups.size()) ? &w.groups[tag] : nullptr;
    };
    // The bounds here are kMaxKDT and kMaxChannel, not the sizes of the vectors.
    auto slot = [&]() -> EMapIconSlot* {
        return tag >= 0 && tag < kMaxKDT && index >= 0 && index < kMaxChannel ? &w.icons[tag].iconSlots[index]
                                                                              : nullptr;
    };
    // Member pointers let one helper store the map, info or small-map coordinates of a row.
    auto storeRow = [&](double EMapGroupInfo::*x, double EMapGroupInfo::*y) {
        auto* r = row();
        if (!r)
            return false;
        r->*x = fx;
        r->*y = fy;
        r->bChanged = true;
        return true;
    };
    auto storeSlot = [&](double EMapIconSlot::*x, double EMapIconSlot::*y) {
        auto* s = slot();
        if (!s)
            return false;
        s->*x = fx;
        s->*y = fy;
        // A slot's changed flag is kept per channel in its server's bChanged array, not in the
        // slot.
        w.icons[tag].bChanged[index] = true;
        return true;
    };
    switch (kind) {
    case DragKind::MemberIcon:
        if (mapOfMaps)
            return storeRow(&EMapGroupInfo::dMapX, &EMapGroupInfo::dMapY);
        if (channelMap)
            return storeSlot(&EMapIconSlot::dMapX, &EMapIconSlot::dMapY);
        return false;
    case DragKind::GroupIcon:
        // A camera group's icon is stored only while a recorder map is shown.
        return shown == NodeKind::Recorder && storeRow(&EMapGroupInfo::dMapX, &EMapGroupInfo::dMapY);
    case DragKind::MemberInfo:
        if (mapOfMaps)
            return storeRow(&EMapGroupInfo::dInfoX, &EMapGroupInfo::dInfoY);
        if (channelMap)
            return storeSlot(&EMapIconSlot::dInfoX, &EMapIconSlot::dInfoY);
        return false;
    case DragKind::GroupInfo:
        return shown == NodeKind::Recorder && storeRow(&EMapGroupInfo::dInfoX, &EMapGroupInfo::dInfoY);
    // The small map's place is stored in row `tag` (the shown map's row) on group, recorder and
    // camera-group maps, never on the main map.
    case DragKind::SmallMap:
        return (shown == NodeKind::Group || channelMap)
            && storeRow(&EMapGroupInfo::dSMapX, &EMapGroupInfo::dSMapY);
    }
    // Reached only for a kind value outside the named cases.
    return false;
}

} // namespace setup::emap
