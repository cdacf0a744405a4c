#pragma once
// What the map tab shows for one map, as data: the map picture, the small parent map and
// every member's icon, name label and info box at its stored or default place (twips).
// Only the marked node's member is active (coloured, takes the mouse).
#include "setup/emap/EMapTree.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace setup::emap {

struct RectF {
    double left = 0, top = 0, width = 0, height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
    bool operator==(const RectF&) const = default;
};
struct SizeF {
    double width = 0, height = 0;
};

// The canvas as laid out: the map picture fills the frame.
namespace Canvas {
inline constexpr RectF Map { 0, 0, 9615, 7005 };
inline constexpr SizeF Icon { 480, 480 };
inline constexpr SizeF Info { 1455, 810 };
inline constexpr SizeF Small { 1785, 1500 };
inline constexpr double InfoScale = 0.45;
inline constexpr int GridStart = 200, GridColumn = 1700, GridRow = 705;
} // namespace Canvas

// The kind a drag release stores by.
enum class DragKind : int16_t { MemberIcon = 0, GroupIcon = 1, MemberInfo = 2, GroupInfo = 3, SmallMap = 4 };

struct CanvasElement {
    bool cameraGroup = false; // the recorder map's camera-group family
    int index = 0; // the element's control index (a channel's slot on channel maps)
    int tag = 0; // map row, or a channel's server index
    RectF icon, label, info;
    int iconPicture = 0;
    int infoPicture = 0;
    bool infoVisible = false;
    bool active = false;
    std::string caption, tooltip;
};

struct Scene {
    int16_t kind = -1;
    std::optional<std::string> mapPath; // the stored path of the shown map; none: no row
    int mapRow = -1; // the row a chosen picture goes to
    bool smallVisible = false;
    std::optional<std::string> smallPath;
    RectF small;
    std::vector<CanvasElement> elements; // in stacking order: later ones lie above
};

// Measures a name label (twips); the widget measures with its font.
using LabelMeasure = std::function<SizeF(const std::string& caption)>;

// Paints the map of `mapKey` (kind by its first letter) with the member of `markedKey`
// active. Stored places outside 0-1 are drawn clamped; default places stay on the canvas
// however many members there are.
Scene PaintMap(const Working& w, const Tree& tree, std::string_view mapKey, std::string_view markedKey,
    const LabelMeasure& measure);

// An empty main-map path becomes the default picture (not marked: it is no edit).
void FillMainMapPath(GroupRows& groups, const std::filesystem::path& appFolder);

// Keeps a name label inside the map picture.
RectF KeepLabelInside(RectF label, const RectF& icon, const RectF& map = Canvas::Map);

} // namespace setup::emap
