/*
 * Grid-based motion detector over pictures of 3 bytes per pixel. Each picture is reduced to a grey
 * plane at half or quarter resolution over a grid of power-of-two cells and compared with a
 * reference plane. Changed pixels in region-of-interest cells form a mask, which erode and dilate
 * clean; its lit pixels are counted and scaled back to picture pixels, and per-cell results are
 * marked. MD_Init or MD_Restart sets the geometry, and the caller must size MotionPlanes for
 * planePixels through ensure, or analysis returns -1. The first frame after setup or a size change
 * only builds the reference.
 */
#include "kernel/analytics/motion/MotionCore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kernel::analytics::motion {

namespace {

// frameCounter returns to 0 on reaching this value, so the increment never overflows.
constexpr int32_t kFrameCounterWrap = 0x7FFFFFFE;

// Weights the three bytes of one pixel 1, 2 and 1, giving 0..1020; extractPlane divides sums of
// these by 8 or 16 to return to 0..255.
inline int greySum(const uint8_t* p)
{
    return p[0] + 2 * p[1] + p[2];
}
// Quarter mode uses every 4th picture pixel in each direction (shift 2); every other mode uses
// every 2nd (shift 1).
int scaleShift(int scaleMode)
{
    return scaleMode == kScaleQuarter ? 2 : 1;
}

// Each analysed plane pixel of the ROI cells, row by row: f(index, cellIndex).
template <typename F> void forRoiPixels(const MotionContext& c, F&& f)
{
    // Visits only columns inside gridColumns cells and skips cells whose roiMask is 0, so their
    // mask pixels keep whatever the caller left there.
    for (int y = 0; y < c.planeHeight; ++y) {
        const int cellRow = y >> c.log2PlaneCellHeight;
        const std::size_t row = std::size_t(y) * c.planeWidth;
        for (int col = 0; col < c.gridColumns; ++col) {
            const int cell = cellRow * kGridColumns + col;
            if (!c.roiMask[cell])
                continue;
            const int x0 = col * c.planeCellWidth;
            for (int x = x0; x < x0 + c.planeCellWidth; ++x)
                f(row + x, cell);
        }
    }
}

// The index uses a kGridColumns stride, the layout of roiMask and motionCells.
inline int cellOf(const MotionContext& c, int x, int y)
{
    return (y >> c.log2PlaneCellHeight) * kGridColumns + (x >> c.log2PlaneCellWidth);
}

// Writes only region-of-interest cells. Half mode averages pixel (2x,2y) with (2x+1,2y+1), e.g.
// grey sums 400 and 480 give 880/8 = 110. Quarter mode averages four samples from rows 4y and
// 4y+2.
void extractPlane(const MotionContext& c, const uint8_t* pic, uint8_t* plane)
{
    const std::size_t rb = std::size_t(c.rowBytes);
    for (int y = 0; y < c.planeHeight; ++y) {
        const int cellRow = y >> c.log2PlaneCellHeight;
        uint8_t* out = plane + std::size_t(y) * c.planeWidth;
        for (int col = 0; col < c.gridColumns; ++col) {
            if (!c.roiMask[cellRow * kGridColumns + col])
                continue;
            const int x0 = col * c.planeCellWidth;
            if (c.scaleMode == kScaleQuarter) {
                const uint8_t* r0 = pic + std::size_t(4 * y) * rb;
                const uint8_t* r2 = r0 + 2 * rb;
                for (int x = x0; x < x0 + c.planeCellWidth; ++x) {
                    const std::size_t X = std::size_t(4 * x) * 3;
                    out[x] = uint8_t(
                        (greySum(r0 + X) + greySum(r0 + X + 6) + greySum(r2 + X + 3) + greySum(r2 + X + 9))
                        / 16);
                }
            } else {
                const uint8_t* r0 = pic + std::size_t(2 * y) * rb;
                const uint8_t* r1 = r0 + rb;
                for (int x = x0; x < x0 + c.planeCellWidth; ++x) {
                    const std::size_t X = std::size_t(2 * x) * 3;
                    out[x] = uint8_t((greySum(r0 + X) + greySum(r1 + X + 3)) / 8);
                }
            }
        }
    }
}

// The mask is copied to scratch so tests read the unmodified mask while the mask is cleared. Any
// unchanged pixel in a motion cell clears its 3x3 block, so a changed pixel survives only if all
// eight neighbours changed. Scratch, which holds the current plane, is overwritten here, so
// callers must copy it to the reference first.
void erode(const MotionContext& c, MotionPlanes& p)
{
    const int w = c.planeWidth;
    std::memcpy(p.scratch.data(), p.mask.data(), std::size_t(c.planePixels));
    for (int y = 1; y < c.planeHeight - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            if (p.scratch[std::size_t(y) * w + x] != 0 || !c.motionCells[cellOf(c, x, y)])
                continue;
            for (int dy = -1; dy <= 1; ++dy)
                std::memset(p.mask.data() + std::size_t(y + dy) * w + x - 1, 0, 3);
        }
}

// Spreads each lit pixel of a motion cell over its 3x3 block plus the pixels two rows above and
// below. Without hold every spread pixel becomes 1; with hold it gets the source's countdown
// value.
void dilate(const MotionContext& c, MotionPlanes& p, bool hold)
{
    const int w = c.planeWidth;
    const int h = c.planeHeight;
    std::memcpy(p.scratch.data(), p.mask.data(), std::size_t(c.planePixels));
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const uint8_t v = p.scratch[std::size_t(y) * w + x];
            if (v == 0 || !c.motionCells[cellOf(c, x, y)])
                continue;
            const uint8_t put = hold ? v : 1;
            for (int dy = -1; dy <= 1; ++dy)
                std::memset(p.mask.data() + std::size_t(y + dy) * w + x - 1, put, 3);
            if (y >= 2)
                p.mask[std::size_t(y - 2) * w + x] = put;
            if (y <= h - 3)
                p.mask[std::size_t(y + 2) * w + x] = put;
        }
}

// Counts lit plane pixels in motion cells and multiplies by the picture pixels each one stands
// for. For example, 1000 lit pixels in half mode give 4000. The result is clamped to INT32_MAX.
int countMotion(const MotionContext& c, const uint8_t* mask)
{
    int64_t n = 0;
    for (int y = 0; y < c.planeHeight; ++y) {
        const int cellRow = y >> c.log2PlaneCellHeight;
        const uint8_t* row = mask + std::size_t(y) * c.planeWidth;
        for (int col = 0; col < c.gridColumns; ++col) {
            if (!c.motionCells[cellRow * kGridColumns + col])
                continue;
            const int x0 = col * c.planeCellWidth;
            for (int x = x0; x < x0 + c.planeCellWidth; ++x)
                n += row[x] != 0;
        }
    }
    n *= c.scaleMode == kScaleQuarter ? 16 : 4;
    return n > INT32_MAX ? INT32_MAX : int(n);
}

// cellResult is packed with a stride of gridColumns. A cell becomes 255 only when its lit pixels
// exceed MD_CellThreshold; cells not in motionCells are set to 0 without counting.
void markCells(const MotionContext& c, const uint8_t* mask, uint8_t* cellResult)
{
    const int threshold = MD_CellThreshold(c.log2PlaneCellWidth);
    for (int r = 0; r < c.gridRows; ++r)
        for (int col = 0; col < c.gridColumns; ++col) {
            uint8_t& out = cellResult[r * c.gridColumns + col];
            out = 0;
            if (!c.motionCells[r * kGridColumns + col])
                continue;
            int n = 0;
            for (int y = r * c.planeCellHeight; y < (r + 1) * c.planeCellHeight; ++y) {
                const uint8_t* row = mask + std::size_t(y) * c.planeWidth;
                for (int x = col * c.planeCellWidth; x < (col + 1) * c.planeCellWidth; ++x)
                    n += row[x] != 0;
            }
            out = n > threshold ? 255 : 0;
        }
}

// Clears only the active grid part of each row; entries beyond gridColumns or gridRows are not
// touched.
void clearMotionCells(MotionContext& c)
{
    for (int r = 0; r < c.gridRows; ++r)
        std::memset(c.motionCells.data() + r * kGridColumns, 0, std::size_t(c.gridColumns));
}

// Steps 1-2 of both methods; true when this frame only built the reference.
bool startFrame(
    MotionContext& c, const uint8_t* picture, uint8_t* output, MotionPlanes& p, uint8_t* cellResult)
{
    extractPlane(c, picture, p.scratch.data());
    c.frameCounter = c.frameCounter >= kFrameCounterWrap ? 0 : c.frameCounter + 1;
    // framesSinceUpdate is -1 only after MD_Init or a size change, and the post-increment makes it
    // 0, so refresh counting starts from this reference.
    if (c.framesSinceUpdate++ != -1)
        return false;
    std::memcpy(p.reference.data(), p.scratch.data(), std::size_t(c.planePixels));
    std::memset(p.mask.data(), 0, std::size_t(c.planePixels));
    // The output copy is pixelCount * 3 bytes, one whole picture.
    if (output && c.displayFlags != 0)
        std::memcpy(output, picture, std::size_t(c.pixelCount) * 3);
    if (cellResult)
        std::memset(cellResult, 0, std::size_t(c.gridRows) * c.gridColumns);
    return true;
}

void finishFrame(
    const MotionContext& c, const uint8_t* picture, uint8_t* output, MotionPlanes& p, uint8_t* cellResult)
{
    if (output)
        MD_RenderOutput(c, picture, output, p.mask.data());
    if (cellResult)
        markCells(c, p.mask.data(), cellResult);
}

} // namespace

// Halves size until it is at most limit, adding each dropped low bit to the remainder, so size ==
// cells << log2 + remainder. For example, 101 with limit 32 gives cells 25, log2 2, remainder 1.
Log2Split MD_Log2Split(int size, int limit)
{
    Log2Split s;
    int halvings = 0;
    while (size > limit) {
        s.remainder += (size & 1) << halvings;
        size >>= 1;
        ++halvings;
    }
    s.cells = size;
    s.log2 = halvings;
    return s;
}

// Sizes outside kMin..kMax in either axis give nullopt.
std::optional<GridInfo> MD_GetGridInfo(int width, int height)
{
    if (width < kMinWidth || width > kMaxWidth || height < kMinHeight || height > kMaxHeight)
        return std::nullopt;
    const Log2Split w = MD_Log2Split(width, kGridColumns);
    const Log2Split h = MD_Log2Split(height, kGridRows);
    return GridInfo { w.cells, h.cells, w.log2, h.log2, w.remainder, h.remainder };
}

// Returns -1 for an unsupported size, 0 if it already splits with no remainder, and 1 after
// growing it. For example, width 101 (log2 2, remainder 1) grows by 4 - 1 to 104, which splits
// exactly.
int MD_PadToGrid(int& width, int& height)
{
    const auto g = MD_GetGridInfo(width, height);
    if (!g)
        return -1;
    if (g->remainderWidth == 0 && g->remainderHeight == 0)
        return 0;
    if (g->remainderWidth != 0)
        width += (1 << g->log2CellWidth) - g->remainderWidth;
    if (g->remainderHeight != 0)
        height += (1 << g->log2CellHeight) - g->remainderHeight;
    return 1;
}

// Larger cells use 30% of a plane cell's pixels, e.g. log2 6 gives 64*64*3/10 = 1228; a negative
// argument gives 0.
int MD_CellThreshold(int log2PlaneCellWidth)
{
    static constexpr int kThresholds[6] = { 0, 0, 5, 19, 77, 307 };
    if (log2PlaneCellWidth < 0)
        return 0;
    if (log2PlaneCellWidth <= 5)
        return kThresholds[log2PlaneCellWidth];
    const int64_t side = int64_t(1) << log2PlaneCellWidth;
    return int(side * side * 3 / 10);
}

// Never shrinks, and zero-fills all three planes, discarding the reference and mask. On allocation
// failure all three are emptied, so fits fails and analysis returns -1.
bool MotionPlanes::ensure(std::size_t pixels)
{
    try {
        for (auto* p : { &reference, &mask, &scratch })
            p->assign(std::max(pixels, p->size()), 0);
    } catch (const std::bad_alloc&) {
        reference = {};
        mask = {};
        scratch = {};
        return false;
    }
    return true;
}

bool MotionPlanes::fits(const MotionContext& c) const
{
    const auto n = std::size_t(c.planePixels);
    return c.planePixels > 0 && reference.size() >= n && mask.size() >= n && scratch.size() >= n;
}

// An unsupported size returns false before c is touched. Setting width and height to -1 makes the
// following restart treat the size as changed.
bool MD_Init(MotionContext& c, int32_t channel, int32_t width, int32_t height, int32_t scaleMode)
{
    if (!MD_GetGridInfo(width, height))
        return false;
    c.channel = channel;
    c.width = c.height = -1;
    c.framesSinceUpdate = -1;
    c.frameCounter = 0;
    c.displayFlags = 0;
    c.trackingEnabled = false;
    c.noiseThreshold = 8;
    c.motionThreshold = 1000;
    c.updateFrequency = 5;
    c.unionFrames = 5;
    tracker::itl_md_init(height, width, c.tracker);
    return MD_Restart(c, width, height, 1, scaleMode == 0 ? kScaleHalf : scaleMode, true, true);
}

bool MD_Restart(MotionContext& c, int32_t width, int32_t height, int32_t sourceFormat, int32_t scaleMode,
    bool resetROI, bool clearDisplayFlags)
{
    const auto g = MD_GetGridInfo(width, height);
    if (!g)
        return false;
    // Mode 0 keeps the current scale mode.
    const int mode = scaleMode != 0 ? scaleMode : c.scaleMode;
    const int s = scaleShift(mode);
    // For example, half mode needs log2 cell sizes of at least 1, quarter mode at least 2.
    if (g->log2CellWidth < s || g->log2CellHeight < s)
        return false; // cells smaller than one plane pixel: nothing sensible to analyse

    CellGrid mask;
    mask.fill(1);
    // Carries excluded cells over to the new grid by scaling each old cell's pixel span into new
    // cell indices. For example, old width 640 with cells of 20 and new width 320 with cells of 10
    // map old cell 3 (left 3, right 79*320/6400 = 3.95) to new cell 3.
    if (!resetROI && c.width > 0 && c.height > 0) {
        const double ow = c.width, oh = c.height;
        const double ocw = c.cellWidth, och = c.cellHeight;
        const double ncw = 1 << g->log2CellWidth, nch = 1 << g->log2CellHeight;
        auto analysed = [&](int i, int j) {
            return i >= 0 && j >= 0 && i < c.gridRows && j < c.gridColumns
                && c.roiMask[i * kGridColumns + j] == 1;
        };
        for (int i = 0; i < c.gridRows; ++i)
            for (int j = 0; j < c.gridColumns; ++j) {
                if (c.roiMask[i * kGridColumns + j] != 0)
                    continue;
                double left = j * ocw * width / (ncw * ow);
                double right = (ocw * (j + 1) - 1) * width / (ncw * ow);
                double top = i * och * height / (nch * oh);
                double bottom = (och * (i + 1) - 1) * height / (nch * oh);
                // Moves an edge half a new cell inward before truncation wherever the old
                // neighbour was analysed, so a new cell straddling that border tends to stay
                // analysed.
                if (analysed(i, j - 1))
                    left += 0.5;
                if (analysed(i, j + 1))
                    right -= 0.5;
                if (analysed(i - 1, j))
                    top += 0.5;
                if (analysed(i + 1, j))
                    bottom -= 0.5;
                int l = int(left), r = int(right), t = int(top), b = int(bottom);
                r = std::min(r, kGridColumns - 1);
                b = std::min(b, kGridRows - 1);
                for (int y = std::max(t, 0); y <= b; ++y)
                    for (int x = std::max(l, 0); x <= r; ++x)
                        mask[y * kGridColumns + x] = 0;
            }
    }
    // Must be taken before width and height are overwritten below.
    const bool sizeChanged = width != c.width || height != c.height;
    c.roiMask = mask;
    c.gridRows = g->rows;
    c.gridColumns = g->columns;
    c.remainderWidth = g->remainderWidth;
    c.remainderHeight = g->remainderHeight;
    c.log2CellWidth = g->log2CellWidth;
    c.log2CellHeight = g->log2CellHeight;
    c.scaleMode = mode;
    c.width = width;
    c.height = height;
    c.pixelCount = int64_t(width) * height;
    c.rowBytes = width * 3;
    c.cellWidth = 1 << c.log2CellWidth;
    c.cellHeight = 1 << c.log2CellHeight;
    // For example, width 101 in half mode gives (101 - 1) >> 1 = 50, which is 25 cells of 2.
    c.planeWidth = (width - c.remainderWidth) >> s;
    c.planeHeight = (height - c.remainderHeight) >> s;
    c.log2PlaneCellWidth = c.log2CellWidth - s;
    c.log2PlaneCellHeight = c.log2CellHeight - s;
    c.planeCellWidth = 1 << c.log2PlaneCellWidth;
    c.planeCellHeight = 1 << c.log2PlaneCellHeight;
    c.planePixels = c.planeWidth * c.planeHeight;
    if (sourceFormat != 0)
        c.sourceFormat = sourceFormat;
    if (clearDisplayFlags)
        c.displayFlags = 0;
    c.frameCounter = 0;
    // A restart at the same size keeps framesSinceUpdate and the reference, so the next frame is
    // still compared instead of rebuilding.
    if (sizeChanged)
        c.framesSinceUpdate = -1;
    c.motionCells.fill(0);
    // A tracker that is already set up is resized; otherwise it is set up from scratch.
    if (c.tracker.ready)
        tracker::itl_md_reinit(c.tracker, width, height);
    else
        tracker::itl_md_init(height, width, c.tracker);
    return true;
}

// Replaces the whole mask. Cells set to 0 are neither extracted nor compared from the next frame
// on.
void MD_SetROIMask(MotionContext& c, const CellGrid& mask)
{
    c.roiMask = mask;
}

// Returns -1 for no picture or undersized planes, 0 for a reference-building frame, and otherwise
// the scaled changed-pixel count.
int MD_AnalyseFrame(
    MotionContext& c, const uint8_t* picture, uint8_t* output, MotionPlanes& p, uint8_t* cellResult)
{
    if (!picture || !p.fits(c))
        return -1;
    if (startFrame(c, picture, output, p, cellResult))
        return 0;
    bool replace = false;
    // With updateFrequency 5, the fifth frame after the reference frame reaches 5, resets the
    // count and refreshes the reference.
    if (c.framesSinceUpdate >= c.updateFrequency) {
        c.framesSinceUpdate = 0;
        replace = true;
    }
    std::memset(p.mask.data(), 0, std::size_t(c.planePixels));
    c.motionCells.fill(0);
    const int noise = c.noiseThreshold;
    forRoiPixels(c, [&](std::size_t i, int cell) {
        if (std::abs(int(p.scratch[i]) - int(p.reference[i])) >= noise) {
            p.mask[i] = 255;
            c.motionCells[cell] = 1;
        }
    });
    // Refreshed after the comparison so this frame is still measured against the old reference,
    // and before erode, which overwrites scratch.
    if (replace)
        std::memcpy(p.reference.data(), p.scratch.data(), std::size_t(c.planePixels));
    erode(c, p);
    dilate(c, p, false);
    const int count = countMotion(c, p.mask.data());
    finishFrame(c, picture, output, p, cellResult);
    return count;
}

// The reference is replaced on every frame, so changes are frame to frame. A changed pixel is set
// to unionFrames and then counts down, e.g. 5 then 4, 3, 2, 1 on still frames, keeping its cell
// marked, before erode and dilate reshape the mask.
int MD_AnalyseFrameHold(MotionContext& c, const uint8_t* picture, uint8_t* output, MotionPlanes& p)
{
    if (!picture || !p.fits(c))
        return -1;
    if (startFrame(c, picture, output, p, nullptr))
        return 0;
    clearMotionCells(c);
    const int noise = c.noiseThreshold;
    const auto hold = uint8_t(c.unionFrames);
    for (int y = 0; y < c.planeHeight; ++y) {
        const int cellRow = y >> c.log2PlaneCellHeight;
        const std::size_t row = std::size_t(y) * c.planeWidth;
        for (int x = 0; x < c.planeWidth; ++x) {
            const std::size_t i = row + x;
            const int cell = cellRow * kGridColumns + (x >> c.log2PlaneCellWidth);
            // This path does not clear the mask wholesale, so pixels outside the region of
            // interest are zeroed here.
            if (!c.roiMask[cell]) {
                p.mask[i] = 0;
                continue;
            }
            if (std::abs(int(p.scratch[i]) - int(p.reference[i])) >= noise) {
                p.mask[i] = hold;
                c.motionCells[cell] = 1;
            } else if (p.mask[i] > 0) {
                --p.mask[i];
                c.motionCells[cell] = 1;
            }
        }
    }
    std::memcpy(p.reference.data(), p.scratch.data(), std::size_t(c.planePixels));
    erode(c, p);
    dilate(c, p, true);
    const int count = countMotion(c, p.mask.data());
    finishFrame(c, picture, output, p, nullptr);
    return count;
}

// Tracking also runs on a reference-building frame, which returns 0; it is skipped only on failure
// or when tracking is off.
int MD_AnalyseFrameTracked(MotionContext& c, const uint8_t* picture, MotionPlanes& p, uint8_t* cellResult)
{
    const int count = MD_AnalyseFrame(c, picture, nullptr, p, cellResult);
    if (count >= 0 && c.trackingEnabled)
        tracker::itl_md_process(c.tracker, picture);
    return count;
}

} // namespace kernel::analytics::motion
