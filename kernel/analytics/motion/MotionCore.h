#pragma once
// The motion analysis core: one channel's pictures reduced to a grey plane, compared with
// a reference plane inside a grid of at most 32 x 24 cells, giving the changed-pixel
// count, the cells that changed and, for the client detector, a picture with the
// changes drawn in. The caller owns the context and its three planes; nothing here locks.
#include "kernel/analytics/tracker/MotionTracker.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kernel::analytics::motion {

inline constexpr int kGridRows = 24;
inline constexpr int kGridColumns = 32;
inline constexpr int kGridCells = kGridRows * kGridColumns;
inline constexpr int kMinWidth = 32;
inline constexpr int kMaxWidth = 6400;
inline constexpr int kMinHeight = 25;
inline constexpr int kMaxHeight = 1944;
inline constexpr int kScaleHalf = 3; // plane pixel = 2 x 2 picture pixels
inline constexpr int kScaleQuarter = 5; // plane pixel = 4 x 4 picture pixels

using CellGrid = std::array<uint8_t, kGridCells>; // cell (r, c) at r * 32 + c

struct Log2Split {
    int cells = 0;
    int log2 = 0;
    int remainder = 0;
};
Log2Split MD_Log2Split(int size, int limit);

struct GridInfo {
    int columns = 0, rows = 0;
    int log2CellWidth = 0, log2CellHeight = 0;
    int remainderWidth = 0, remainderHeight = 0;
};
// Empty unless 32 <= width <= 6400 and 25 <= height <= 1944.
std::optional<GridInfo> MD_GetGridInfo(int width, int height);
// -1 outside the grid limits, 0 when the size is whole cells, 1 after raising each
// dimension to the next whole cell.
int MD_PadToGrid(int& width, int& height);

// Display overlay bits of the client detector's output picture.
enum DisplayFlag : int32_t {
    kShowChangedPixels = 0x01,
    kShowChangedAreas = 0x02,
    kShowBlockMarkers = 0x04,
    kShowBlockOutline = 0x08,
    kShowCellMarkers = 0x10,
    kShowCellOutline = 0x20,
    kBlendRed = 0x40,
    kBlendGreen = 0x80,
    kBlendBlue = 0x100,
    kBlendYellow = 0x200,
};

struct MotionContext {
    int32_t channel = -1;
    int32_t width = -1, height = -1;
    int64_t pixelCount = 0;
    int32_t planeWidth = 0, planeHeight = 0, planePixels = 0;
    int32_t remainderWidth = 0, remainderHeight = 0;
    int32_t rowBytes = 0;
    int32_t noiseThreshold = 8;
    int32_t motionThreshold = 1000;
    int32_t updateFrequency = 5;
    int32_t unionFrames = 5;
    int32_t framesSinceUpdate = -1;
    int32_t frameCounter = 0;
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t log2CellWidth = 0, log2CellHeight = 0;
    int32_t planeCellWidth = 0, planeCellHeight = 0;
    int32_t log2PlaneCellWidth = 0, log2PlaneCellHeight = 0;
    int32_t gridRows = 0, gridColumns = 0;
    CellGrid roiMask {};
    CellGrid motionCells {};
    int32_t sourceFormat = 1;
    int32_t scaleMode = kScaleHalf;
    int32_t displayFlags = 0;
    bool trackingEnabled = false;
    tracker::MotionTracker tracker;
};

// The three planes of a channel (reference, mask, scratch), each planePixels bytes.
struct MotionPlanes {
    std::vector<uint8_t> reference, mask, scratch;
    // Makes each plane at least `pixels` bytes (false when memory ran out); contents cleared.
    bool ensure(std::size_t pixels);
    bool fits(const MotionContext& ctx) const;
};

bool MD_Init(
    MotionContext& ctx, int32_t channel, int32_t width, int32_t height, int32_t scaleMode = kScaleHalf);
// sourceFormat or scaleMode 0 keeps the current value. A size change also forces a new
// reference: the planes the caller made for the new size hold nothing to compare with.
bool MD_Restart(MotionContext& ctx, int32_t width, int32_t height, int32_t sourceFormat, int32_t scaleMode,
    bool resetROI, bool clearDisplayFlags);
void MD_SetROIMask(MotionContext& ctx, const CellGrid& mask);

// Analyse one picture of the context's size; the count of changed picture pixels, 0 for
// the first frame after a reset, -1 for a missing picture or planes that do not fit.
// `output` (client detector: pixelCount x 3 bytes) receives the drawn picture;
// `cellResult` (engine: gridRows x gridColumns bytes) receives 255 per busy cell.
int MD_AnalyseFrame(MotionContext& ctx, const uint8_t* picture, uint8_t* output, MotionPlanes& planes,
    uint8_t* cellResult = nullptr);
int MD_AnalyseFrameHold(MotionContext& ctx, const uint8_t* picture, uint8_t* output, MotionPlanes& planes);
// The plain analysis, then one tracker step when trackingEnabled.
int MD_AnalyseFrameTracked(
    MotionContext& ctx, const uint8_t* picture, MotionPlanes& planes, uint8_t* cellResult);

// Changed-pixel threshold of one cell for MD_MarkCells and the cell overlays.
int MD_CellThreshold(int log2PlaneCellWidth);

// Drawing of the output picture (MotionRender.cpp).
void MD_RenderOutput(const MotionContext& ctx, const uint8_t* picture, uint8_t* output, const uint8_t* mask);

} // namespace kernel::analytics::motion
