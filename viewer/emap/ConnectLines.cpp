/*
 * Joins a camera icon to a corner of its video frame with an L of one horizontal and one vertical
 * line. chooseCorner picks the frame corner from where the frame centre lies relative to the icon.
 * acrossFirst then decides which leg runs along the icon's row. RouteConnectLines writes both
 * legs, from icon.x to link.x and from icon.y to link.y, placing each at one of the two ends.
 */
#include "viewer/emap/ConnectLines.h"

namespace viewer::emap {
namespace {

Corner chooseCorner(PointT i, PointT f, RectT r, PointT& a)
{
    const double right = r.left + r.width, bottom = r.top + r.height;
    // A centre x of 0 or below, or a centre level with the icon on either axis, falls through to
    // the top-left corner. Example: icon (100,100) with centre (50,50) lies up and left, so the
    // corner is bottom-right at (right, bottom).
    if (f.x > 0) {
        if (f.x < i.x && f.y < i.y) {
            a = { right, bottom };
            return Corner::BottomRight;
        }
        if (f.x > i.x && f.y < i.y) {
            a = { r.left, bottom };
            return Corner::BottomLeft;
        }
        if (f.x < i.x && f.y > i.y) {
            a = { right, r.top };
            return Corner::TopRight;
        }
    }
    a = { r.left, r.top };
    return Corner::TopLeft;
}

// True: sideways from the icon first (bend at A.x, I.y); false: up or down first.
bool acrossFirst(PointT i, PointT a, Corner c)
{
    // Compares the corner's enum value (TopLeft 0 through BottomRight 3) against the quadrant
    // where the icon lies relative to corner A.
    const int code = static_cast<int>(c);
    if (i.x < a.x && i.y < a.y)
        return code <= 1;
    if (a.x < i.x && i.y < a.y)
        return code == 0;
    if (i.x < a.x && a.y < i.y)
        return code == 3;
    return code >= 2;
}

} // namespace

ConnectRoute RouteConnectLines(PointT icon, PointT frameCentre, RectT frame)
{
    ConnectRoute r;
    r.corner = chooseCorner(icon, frameCentre, frame, r.link);
    r.hX1 = icon.x;
    r.hX2 = r.link.x;
    r.vY1 = icon.y;
    r.vY2 = r.link.y;
    // Across first puts the horizontal leg on the icon's row and the vertical leg at A's column;
    // otherwise the horizontal leg lies on A's row and the vertical leg at the icon's column.
    if (acrossFirst(icon, r.link, r.corner)) {
        r.hY = icon.y;
        r.vX = r.link.x;
    } else {
        r.hY = r.link.y;
        r.vX = icon.x;
    }
    return r;
}

} // namespace viewer::emap
