#pragma once
// The texts the drawing control and the settings form exchange: the motion mask, the
// rectangles (bracketed when loaded, bare numbers when read back) and the lines. Coordinates
// are control units, 1/10000 of the picture's width or height. Parsing is strict: a text
// that does not fit is refused whole with a reason, so nothing half-read reaches a table.
#include "common/viewformats/GridRow.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::glimmerpen {

inline constexpr int32_t kControlUnits = 10000;
inline constexpr std::size_t kMaxShapes = 3; // rectangles or lines per channel

using MotionMask = std::array<common::viewformats::GridRowCells, common::viewformats::kGridRows>;

struct ControlRect {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const ControlRect&) const = default;
};

struct ControlLine {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int32_t direction = 0; // the kernel's crossing bits: 1, 2 or 3
    bool operator==(const ControlLine&) const = default;
};

template <typename T> struct TextParse {
    T value {};
    std::string problem; // empty on success
    bool ok() const { return problem.empty(); }
};

// Rows of at most 32 cells, each followed by ","; at most 24 rows. Only "1" sets a cell and
// "0" clears one; missing rows and cells are clear. The empty text is the empty mask.
TextParse<MotionMask> ParseMotionMaskText(std::string_view text);
// 24 rows of 32 cells, each followed by ",".
std::string WriteMotionMaskText(const MotionMask& mask);

// "(x1,y1,x2,y2)," per rectangle: the form the control is loaded with.
TextParse<std::vector<ControlRect>> ParseRectanglesText(std::string_view text);
std::string WriteRectanglesText(std::span<const ControlRect> rects);

// "x1,y1,x2,y2,..." four bare numbers per rectangle: the form the control reports, so that
// rectangle n is numbers 4(n-1) .. 4(n-1)+3. A trailing "," is accepted.
TextParse<std::vector<ControlRect>> ParseRectangleNumbers(std::string_view text);
std::string WriteRectangleNumbers(std::span<const ControlRect> rects);

// "(x1,y1,x2,y2,direction)," per line, loaded and reported alike.
TextParse<std::vector<ControlLine>> ParseLinesText(std::string_view text);
std::string WriteLinesText(std::span<const ControlLine> lines);

} // namespace platform::glimmerpen
