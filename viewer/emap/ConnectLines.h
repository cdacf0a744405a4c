#pragma once
// The two red lines that join a camera's icon to the facing corner of its open frame: an
// L with one bend. Twips on the map area, y downwards.
#include <cstdint>

namespace viewer::emap {

struct PointT {
    double x = 0, y = 0;
    bool operator==(const PointT&) const = default;
};
struct RectT {
    double left = 0, top = 0, width = 0, height = 0;
    bool operator==(const RectT&) const = default;
};

enum class Corner : int16_t { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

struct ConnectRoute {
    PointT link; // the connect point A, a corner of the frame
    Corner corner = Corner::TopLeft;
    // Horizontal line from (hX1, hY) to (hX2, hY); vertical from (vX, vY1) to (vX, vY2).
    double hX1 = 0, hX2 = 0, hY = 0;
    double vY1 = 0, vY2 = 0, vX = 0;
};

// The corner facing the icon centre `icon`, chosen from the frame centre `frameCentre`
// (x 0 or below: no stored centre, the top-left corner), and the lines' route.
ConnectRoute RouteConnectLines(PointT icon, PointT frameCentre, RectT frame);

} // namespace viewer::emap
