#pragma once
// What each pane mark of the PTZ mode looks like on a pane, and the small reads the leave
// of PTZ makes of the preset page's lists. No widgets.
#include "viewer/ptz/PtzMode.h"

#include <optional>
#include <string_view>

namespace viewer::ptz {

inline constexpr int32_t kTextPtzControl = 395;
inline constexpr int32_t kTextDigitalPtz = 766;

// Each field left empty keeps what the pane shows.
struct PaneMarkLook {
    int picture = 0; // 0: unchanged
    int32_t tooltip = kTextPtzControl;
    std::optional<bool> ptzMode; // the display control steers on clicks
    std::optional<bool> digitalPtz; // the display control zooms inside the picture
    std::optional<bool> blueFrame; // true: frame (0, 0, 255); false: no frame
    std::optional<bool> ptzTag; // true: tag "1"; false: empty tag
};

// The look of a mark on a pane whose channel has PTZ (`hasPtz`) or not.
PaneMarkLook LookOf(PaneMark mark, bool hasPtz);

// The number before the first ":" of a recorder or channel item ("3:Gate" gives 3); none for
// an empty or unreadable item.
std::optional<int> ItemNumber(std::string_view item);

} // namespace viewer::ptz
