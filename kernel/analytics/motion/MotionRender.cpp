// The client detector's output picture: a copy of the analysed picture with the overlays
// of the display flags drawn in, in a fixed order.
#include "kernel/analytics/motion/MotionCore.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kernel::analytics::motion {

namespace {

// One picture pixel as its three bytes appear in the output buffer: blue first, then green, then
// red.
struct Colour {
    uint8_t b, g, r;
};
constexpr Colour kGreen { 0, 255, 0 };
constexpr Colour kBlack { 0, 0, 0 };
constexpr Colour kYellow { 0, 255, 255 };

// Draws into an output buffer of width x height pixels, three bytes each, in rows with no padding.
// Every write goes through a bounds test, so shapes that run past the picture edge are cut off
// instead of written outside the buffer.
class Canvas {
public:
    Canvas(uint8_t* out, int width, int height)
        : out_(out)
        , w_(width)
        , h_(height)
    {
    }

    void put(int x, int y, Colour c)
    {
        if (x < 0 || y < 0 || x >= w_ || y >= h_)
            return;
        uint8_t* p = out_ + (std::size_t(y) * w_ + x) * 3;
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
    }
    void blend(int x, int y, Colour c)
    {
        if (x < 0 || y < 0 || x >= w_ || y >= h_)
            return;
        uint8_t* p = out_ + (std::size_t(y) * w_ + x) * 3;
        // An even mix of the old pixel and the colour; each channel sum is at most 510 and is
        // halved back into a byte.
        p[0] = uint8_t((p[0] + c.b) / 2);
        p[1] = uint8_t((p[1] + c.g) / 2);
        p[2] = uint8_t((p[2] + c.r) / 2);
    }
    // A width or height of zero or less draws nothing, because the loops do not run.
    void fill(int x0, int y0, int w, int h, Colour c)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                put(x, y, c);
    }
    // A one-pixel square frame.
    void frame(int x0, int y0, int w, int h, Colour c)
    {
        // Draws the top and bottom rows first, then the left and right columns. Corners are
        // written twice, and a frame of height 1 or width 1 collapses into a single line.
        for (int x = x0; x < x0 + w; ++x) {
            put(x, y0, c);
            put(x, y0 + h - 1, c);
        }
        for (int y = y0; y < y0 + h; ++y) {
            put(x0, y, c);
            put(x0 + w - 1, y, c);
        }
    }

private:
    uint8_t* out_;
    int w_, h_;
};

// Grid of "over threshold" flags of regions `size` picture pixels wide, with an outline
// drawn two pixels thick along every edge between an over and a not-over region.
void outline(Canvas& cv, const std::vector<uint8_t>& over, int cols, int rows, int size)
{
    // Positions outside the grid count as not over, so a region on the grid border also gets its
    // outer edge drawn.
    auto isOver
        = [&](int r, int c) { return r >= 0 && c >= 0 && r < rows && c < cols && over[r * cols + c]; };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (!isOver(r, c))
                continue;
            // Regions are treated as squares of `size` picture pixels, so x and y use the same
            // step.
            const int x0 = c * size, y0 = r * size;
            // Each strip lies inside the over region's own pixels, so the neighbouring region is
            // left unpainted.
            if (!isOver(r - 1, c))
                cv.fill(x0, y0, size, 2, kYellow);
            if (!isOver(r + 1, c))
                cv.fill(x0, y0 + size - 2, size, 2, kYellow);
            if (!isOver(r, c - 1))
                cv.fill(x0, y0, 2, size, kYellow);
            if (!isOver(r, c + 1))
                cv.fill(x0 + size - 2, y0, 2, size, kYellow);
        }
}

} // namespace

// Overlays are drawn in this order: changed pixels, changed areas, cell markers and outline, block
// markers and outline, then the colour blends. Each later overlay paints over the earlier ones.
void MD_RenderOutput(const MotionContext& c, const uint8_t* picture, uint8_t* output, const uint8_t* mask)
{
    if (!output || !picture)
        return;
    // Both `picture` and `output` must hold at least pixelCount three-byte pixels.
    std::memcpy(output, picture, std::size_t(c.pixelCount) * 3);
    if (c.displayFlags == 0 || !mask)
        return;
    Canvas cv(output, c.width, c.height);
    // `s` is log2 of the picture pixels per plane pixel along one axis: 2 for kScaleQuarter and 1
    // for any other mode. For example, s = 1 gives 2 x 2 blocks.
    const int s = c.scaleMode == kScaleQuarter ? 2 : 1;
    const int px = 1 << s; // picture pixels per plane pixel
    // A plane pixel counts as changed only if its mask byte is set and its cell is flagged in
    // motionCells. Cells are indexed with the fixed 32-column stride. Points outside the plane
    // return false, so the x - 1 and y - 1 neighbour tests also work on the first row and column.
    auto changed = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= c.planeWidth || y >= c.planeHeight)
            return false;
        const int cell = (y >> c.log2PlaneCellHeight) * kGridColumns + (x >> c.log2PlaneCellWidth);
        return mask[std::size_t(y) * c.planeWidth + x] != 0 && c.motionCells[cell] != 0;
    };
    const int flags = c.displayFlags;

    if (flags & kShowChangedPixels)
        for (int y = 0; y < c.planeHeight; ++y)
            for (int x = 0; x < c.planeWidth; ++x)
                if (changed(x, y))
                    cv.fill(x << s, y << s, px, px, kGreen);

    // A changed pixel is black when its left or upper neighbour is unchanged, and green otherwise.
    // An unchanged pixel just right of or below a changed one is also black. For a changed run x =
    // 3..5 on an otherwise changed row band, this gives x = 3 black, x = 4 and 5 green, and x = 6
    // black, which closes the run on its right side.
    if (flags & kShowChangedAreas)
        for (int y = 0; y < c.planeHeight; ++y)
            for (int x = 0; x < c.planeWidth; ++x) {
                const bool me = changed(x, y);
                const bool left = changed(x - 1, y);
                const bool up = changed(x, y - 1);
                if (me)
                    cv.fill(x << s, y << s, px, px, (!left || !up) ? kBlack : kGreen);
                else if (left || up)
                    cv.fill(x << s, y << s, px, px, kBlack);
            }

    // Only cells flagged in motionCells are counted. Each one counts every set mask byte in the
    // cell and is marked over when the count exceeds MD_CellThreshold.
    if (flags & (kShowCellMarkers | kShowCellOutline)) {
        const int threshold = MD_CellThreshold(c.log2PlaneCellWidth);
        std::vector<uint8_t> over(std::size_t(c.gridRows) * c.gridColumns, 0);
        for (int r = 0; r < c.gridRows; ++r)
            for (int col = 0; col < c.gridColumns; ++col) {
                if (!c.motionCells[r * kGridColumns + col])
                    continue;
                int n = 0;
                for (int y = r * c.planeCellHeight; y < (r + 1) * c.planeCellHeight; ++y)
                    for (int x = col * c.planeCellWidth; x < (col + 1) * c.planeCellWidth; ++x)
                        n += mask[std::size_t(y) * c.planeWidth + x] != 0;
                over[r * c.gridColumns + col] = n > threshold;
            }
        // Cell size in picture pixels. For example, a plane cell 8 wide at half scale draws 16
        // pixels wide.
        const int size = c.planeCellWidth * px;
        const int sizeY = c.planeCellHeight * px;
        if (flags & kShowCellMarkers)
            for (int r = 0; r < c.gridRows; ++r)
                for (int col = 0; col < c.gridColumns; ++col)
                    if (over[r * c.gridColumns + col]) {
                        // A black one-pixel frame on the cell border, with a yellow one just
                        // inside it.
                        cv.frame(col * size, r * sizeY, size, sizeY, kBlack);
                        cv.frame(col * size + 1, r * sizeY + 1, size - 2, sizeY - 2, kYellow);
                    }
        // outline() uses a single size for both axes, so the cell outline is drawn only when cells
        // are square.
        if ((flags & kShowCellOutline) && size == sizeY)
            outline(cv, over, c.gridColumns, c.gridRows, size);
    }

    if (flags & (kShowBlockMarkers | kShowBlockOutline)) {
        // Blocks are a fixed 8 x 8 picture pixels and do not depend on the cell grid; the counts
        // round up to cover the picture edges.
        const int cols = (c.width + 7) / 8;
        const int rows = (c.height + 7) / 8;
        std::vector<int> sums(std::size_t(cols) * rows, 0);
        // The number of picture pixels one plane pixel covers, which is 16 at quarter scale and 4
        // at half.
        const int weight = s == 2 ? 16 : 4;
        for (int y = 0; y < c.planeHeight; ++y)
            for (int x = 0; x < c.planeWidth; ++x)
                if (changed(x, y))
                    sums[std::size_t((y << s) / 8) * cols + (x << s) / 8] += weight;
        std::vector<uint8_t> over(sums.size());
        for (std::size_t i = 0; i < sums.size(); ++i)
            over[i] = sums[i] > 19;
        if (flags & kShowBlockMarkers)
            for (int r = 0; r < rows; ++r)
                for (int col = 0; col < cols; ++col)
                    if (over[std::size_t(r) * cols + col]) {
                        cv.frame(col * 8, r * 8, 8, 8, kBlack);
                        cv.frame(col * 8 + 1, r * 8 + 1, 6, 6, kYellow);
                    }
        if (flags & kShowBlockOutline)
            outline(cv, over, cols, rows, 8);
    }

    // Colours are in blue, green, red order. Each set bit blends in turn, so several bits layer
    // their tints.
    static constexpr std::pair<int, Colour> kBlends[] = {
        { kBlendRed, { 100, 100, 255 } },
        { kBlendGreen, { 100, 255, 100 } },
        { kBlendBlue, { 255, 100, 100 } },
        { kBlendYellow, { 0, 255, 255 } },
    };
    for (const auto& [bit, colour] : kBlends) {
        if (!(flags & bit))
            continue;
        for (int y = 0; y < c.planeHeight; ++y)
            for (int x = 0; x < c.planeWidth; ++x)
                if (changed(x, y))
                    for (int dy = 0; dy < px; ++dy)
                        for (int dx = 0; dx < px; ++dx)
                            cv.blend((x << s) + dx, (y << s) + dy, colour);
    }
}

} // namespace kernel::analytics::motion
