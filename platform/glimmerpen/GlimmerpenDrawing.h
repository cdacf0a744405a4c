#pragma once
// What the drawing control shows and lets the operator edit, free of widgets: the motion
// mask, up to three rectangles and three lines in control units, what is shown and what may
// be drawn. Loads replace a kind whole; the edit functions are the operator's and each says
// whether the drawing changed. Nothing can be edited before a picture is shown, since a
// region without a picture has no size to be stored in.
#include "platform/glimmerpen/RegionTexts.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::glimmerpen {

enum class DrawMode : int32_t { None = 0, MotionGrid = 1, Rectangles = 2, Lines = 4 };

inline constexpr int32_t kBothDirections = 3; // a new line counts crossings either way

struct Rgb {
    int32_t red = 0, green = 0, blue = 255;
};

struct GlimmerpenDrawing {
    MotionMask mask {};
    std::vector<ControlRect> rects;
    std::vector<ControlLine> lines;
    bool showMask = false, showRects = false, showLines = false;
    DrawMode drawMode = DrawMode::None;
    Rgb color;
    int32_t selectedLine = 0; // 1..3, 0 none
    bool hasPicture = false;
};

// Draw modes other than 0, 1, 2 and 4 are refused (nothing changes).
bool SetDrawMode(GlimmerpenDrawing& d, int32_t mode);

// Loads: 0, or -1 when the text is refused and the drawing kept.
int32_t LoadMotionMask(GlimmerpenDrawing& d, std::string_view text);
int32_t LoadRectangles(GlimmerpenDrawing& d, std::string_view text);
int32_t LoadLines(GlimmerpenDrawing& d, std::string_view text);

// The operator's edits; false when refused or nothing changed.
bool PaintCell(GlimmerpenDrawing& d, std::size_t row, std::size_t column, bool on);
bool AddRectangle(GlimmerpenDrawing& d, ControlRect r); // corners put in order
bool RemoveRectangle(GlimmerpenDrawing& d, std::size_t index);
bool AddLine(GlimmerpenDrawing& d, ControlLine l); // a line of no length is refused
bool RemoveLine(GlimmerpenDrawing& d, std::size_t index);
bool CycleLineDirection(GlimmerpenDrawing& d, std::size_t index); // 1 -> 2 -> 3 -> 1

// The shape under a point in control units, for removing or turning it.
std::optional<std::size_t> RectangleAt(const GlimmerpenDrawing& d, int32_t x, int32_t y);
std::optional<std::size_t> LineNear(
    const GlimmerpenDrawing& d, int32_t x, int32_t y, int32_t toleranceX, int32_t toleranceY);

} // namespace platform::glimmerpen
