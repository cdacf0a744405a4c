#pragma once
// Dragging an element on the map canvas: the element follows the pointer inside the frame,
// and the release stores its centre as fractions of the map picture in the working copies.
#include "setup/emap/EMapCanvas.h"

namespace setup::emap {

inline constexpr int kTwipsPerPixel = 15;

struct PointF {
    double x = 0, y = 0;
    bool operator==(const PointF&) const = default;
};

struct DragState {
    bool moving = false;
    PointF press; // pointer at the press (twips)
    int32_t startLeft = 0, startTop = 0; // the element at the press (whole twips)
    std::optional<PointF> last; // last pointer handled
};

// A left press on an element at `element`, the pointer at `pointer` (twips).
DragState PressElement(const RectF& element, PointF pointer);
// The element's new top-left for a pointer move, kept inside `frame`; none when no drag
// runs or the pointer has not moved.
std::optional<PointF> MoveElement(
    DragState& d, PointF pointer, SizeF element, const RectF& frame = Canvas::Map);
// A name label centred under its icon, kept inside the map.
RectF FollowIcon(const RectF& icon, SizeF label);

// A fraction of the map picture, rounded half away from zero to four decimals.
double Fraction(double twips, double extent);

// The release: stores the element's centre for `kind`, `tag` (map row or server index)
// and `index` (channel slot) on the map shown for `mapKey`; enables OK and Cancel in any
// case. Indexes outside the working copies store nothing. True when something was stored.
bool ReleaseElement(DragState& d, const Working& w, std::string_view mapKey, DragKind kind, int tag,
    int index, const RectF& element, bool& applyEnabled, const RectF& map = Canvas::Map);

} // namespace setup::emap
