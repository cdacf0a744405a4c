/*
 * Builds and feeds the per-channel tamper context. itl_ma_size derives a block grid and a reduced
 * plane from the picture size and reports the buffer the caller must supply. itl_ma_attach carves
 * that buffer into views and marks the context ready. Per frame, itl_ma_edge_plane fills the grey
 * and edge planes, and itl_ma_texture_mask turns the mean plane into a mask of textured blocks.
 * The atomic state is the only coordination: operations that change memory first wait up to a
 * second for kStateWorking to end. itl_ma_resize and itl_ma_reset return the context to
 * kStateSized or kStateEmpty, so attach is needed again.
 */
#include "kernel/analytics/tamper/TamperKernels.h"

#include "kernel/analytics/motion/MotionCore.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace kernel::analytics::tamper {

namespace {

// Polls the state 100 times, sleeping 10 ms between checks, then makes one last check after the
// final sleep.
constexpr int kWaitSteps = 100; // 10 ms each: at most one second

// Waits until no other thread works on the context; false when it did not end in time.
bool waitIdle(const TamperContext& c)
{
    for (int i = 0; i < kWaitSteps; ++i) {
        if (c.state.load() != kStateWorking)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return c.state.load() != kStateWorking;
}

// Maps a picture size to a subsampling shift, from 2 below limits[0] to 6 at or above limits[3];
// for example a width of 704 gives 3, and a height of 480 gives 3.
int shiftFor(int32_t size, const int32_t (&limits)[4])
{
    for (int s = 0; s < 4; ++s)
        if (size < limits[s])
            return s + 2;
    return 6;
}

inline int greySum(const uint8_t* p)
{
    return p[0] + 2 * p[1] + p[2];
}

void clearViews(TamperContext& c)
{
    c.texturedMask = c.reference = c.grey = c.current = c.mean = c.spread = {};
}

// The whole geometry comes from the picture size; for 704 x 480 the result is 11 x 7 blocks of 8 x
// 8 plane pixels in an 88 x 56 plane. Only on success does it add, rather than assign, the buffer
// size to `size`, so a caller can total several contexts.
bool sizeInto(TamperContext& c, int32_t width, int32_t format, int32_t height, std::size_t& size)
{
    if (width <= 0 || height <= 0 || (format & 0xF) == 0)
        return false;
    static constexpr int32_t kWidths[4] = { 640, 1024, 1920, 3840 };
    static constexpr int32_t kHeights[4] = { 480, 768, 1440, 2880 };
    const int hs = shiftFor(width, kWidths);
    const int vs = shiftFor(height, kHeights);
    const auto w = motion::MD_Log2Split(width, 16);
    const auto h = motion::MD_Log2Split(height, 12);
    // Blocks narrower than one plane pixel would leave nothing to sample.
    if (w.log2 < hs || h.log2 < vs || w.cells * h.cells > kMaxBlocks)
        return false;
    c.format = format;
    c.width = width;
    c.height = height;
    // Pictures are read as 3 bytes per pixel.
    c.rowBytes = width * 3;
    c.hShift = hs;
    c.vShift = vs;
    c.blocksPerRow = w.cells;
    c.blockRows = h.cells;
    c.blockCount = w.cells * h.cells;
    c.log2BlockWidth = w.log2 - hs;
    c.log2BlockHeight = h.log2 - vs;
    c.blockWidth = 1 << c.log2BlockWidth;
    c.blockHeight = 1 << c.log2BlockHeight;
    c.frameCounter = 0;
    c.alarmCounter = 0;
    const int area = c.blockWidth * c.blockHeight;
    // For 8 x 8 blocks these give 1024 and 12. The changed-block threshold starts at half the
    // blocks, for example 77 * 50 / 100 = 38.
    c.textureThreshold = area * 1600 / 100;
    c.blockPixelThreshold = area * 20 / 100;
    c.changedBlockThreshold = c.blockCount * 50 / 100;
    c.planeWidth = c.blockWidth * c.blocksPerRow;
    c.planeHeight = c.blockHeight * c.blockRows;
    c.planePixels = c.planeWidth * c.planeHeight;
    c.texturedCount = c.blockCount;
    c.sensitivityLevel = 50;
    clearViews(c);
    size += std::size_t(c.blockCount) + 5 * std::size_t(c.planePixels);
    c.state = kStateSized;
    return true;
}

} // namespace

bool itl_ma_size(int32_t width, int32_t format, TamperContext& c, int32_t height, std::size_t& size)
{
    const uint8_t s = c.state.load();
    // Sizing is allowed from empty, sized or failed, but never while views may be in use.
    if (s == kStateReady || s == kStateWorking)
        return false;
    return sizeInto(c, width, format, height, size);
}

bool itl_ma_attach(TamperContext& c, std::span<uint8_t> buffer)
{
    // A timeout or a context that was never sized both refuse the attach.
    if (!waitIdle(c) || c.state.load() == kStateEmpty)
        return false;
    const std::size_t plane = std::size_t(c.planePixels);
    if (buffer.size() < std::size_t(c.blockCount) + 5 * plane)
        return false;
    std::size_t at = 0;
    // Views are cut in a fixed order from the start of the buffer; this matches the total that
    // sizeInto reported.
    auto take = [&](std::size_t n) {
        auto v = buffer.subspan(at, n);
        at += n;
        return v;
    };
    c.texturedMask = take(std::size_t(c.blockCount));
    c.reference = take(plane);
    c.grey = take(plane);
    c.current = take(plane);
    c.mean = take(plane);
    c.spread = take(plane);
    // Starts with every block counted as textured until itl_ma_texture_mask runs.
    std::fill(c.texturedMask.begin(), c.texturedMask.end(), uint8_t(1));
    c.state = kStateReady;
    return true;
}

bool itl_ma_reset(TamperContext& c)
{
    // A timeout is ignored; the context is emptied regardless. The result tells whether there was
    // anything to reset.
    waitIdle(c);
    const bool was = c.state.load() != kStateEmpty;
    clearViews(c);
    c.state = kStateEmpty;
    return was;
}

bool itl_ma_resize(TamperContext& c, int32_t width, int32_t height, std::size_t& size)
{
    if (!waitIdle(c))
        return false;
    const uint8_t s = c.state.load();
    if (s == kStateEmpty || s == kStateSized) {
        c.state = kStateFailed;
        return false;
    }
    // Same dimensions keep the geometry and report the same buffer size, assigned rather than
    // added. The views are dropped, so the caller must attach again.
    if (width == c.width && height == c.height) {
        c.frameCounter = 0;
        clearViews(c);
        c.state = kStateSized;
        size = 5 * std::size_t(c.planePixels) + std::size_t(c.blockCount);
        return true;
    }
    // sizeInto resets the level to 50, so the caller's level is saved and restored. The threshold
    // then uses the new blockCount, because sizeInto sets texturedCount to it.
    const int32_t level = c.sensitivityLevel;
    c.state = kStateSized;
    std::size_t need = 0;
    if (!sizeInto(c, width, c.format, height, need)) {
        c.state = kStateFailed;
        return false;
    }
    c.sensitivityLevel = level;
    c.changedBlockThreshold = level * c.texturedCount / 100;
    size = need;
    return true;
}

int itl_ma_edge_plane(TamperContext& c, const uint8_t* picture)
{
    const int w = c.planeWidth;
    const int hgt = c.planeHeight;
    // Half-step offsets, for example 4 picture pixels when hShift is 3.
    const int h = 1 << (c.hShift - 1);
    const int v = 1 << (c.vShift - 1);
    const std::size_t rb = std::size_t(c.rowBytes);
    for (int y = 0; y < hgt; ++y) {
        const uint8_t* r0 = picture + std::size_t(y << c.vShift) * rb;
        const uint8_t* r1 = r0 + std::size_t(v) * rb;
        uint8_t* out = c.grey.data() + std::size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            const std::size_t X = std::size_t(x << c.hShift) * 3;
            // Each plane pixel averages four 1-2-1-weighted samples. Two come from the top row, at
            // picture pixels +0 and +2, and two from the row v below, at h-1 and h+1. The weights
            // total 16, so a flat 100 picture gives 4 * 400 / 16 = 100.
            out[x] = uint8_t((greySum(r0 + X) + greySum(r0 + X + 6) + greySum(r1 + X + std::size_t(h - 1) * 3)
                                 + greySum(r1 + X + std::size_t(h + 1) * 3))
                / 16);
        }
    }
    // The border pixels of the edge plane stay 0, because the Sobel pass below covers only
    // interior pixels.
    std::fill(c.current.begin(), c.current.end(), uint8_t(0));
    const uint8_t* g = c.grey.data();
    for (int y = 1; y < hgt - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const uint8_t* p = g + std::size_t(y) * w + x;
            const int nw = p[-w - 1], n = p[-w], ne = p[-w + 1];
            const int we = p[-1], e = p[1];
            const int sw = p[w - 1], s = p[w], se = p[w + 1];
            const int gx = (nw + 2 * we + sw) - (ne + 2 * e + se);
            const int gy = (nw + 2 * n + ne) - (sw + 2 * s + se);
            const int m = std::abs(gx) + std::abs(gy);
            // The edge plane holds the Sobel |gx| + |gy| halved and clamped, so 511 maps to 255.
            c.current[std::size_t(y) * w + x] = m >= 512 ? 255 : uint8_t(m / 2);
        }
    return 1;
}

int itl_ma_texture_mask(TamperContext& c)
{
    // This fits because sizeInto rejects grids of more than kMaxBlocks blocks.
    int64_t sums[kMaxBlocks] = {};
    for (int y = 1; y < c.planeHeight - 1; ++y) {
        const int by = y / c.blockHeight;
        for (int x = 1; x < c.planeWidth - 1; ++x)
            sums[by * c.blocksPerRow + x / c.blockWidth] += c.mean[std::size_t(y) * c.planeWidth + x];
    }
    int textured = 0;
    for (int b = 0; b < c.blockCount; ++b) {
        c.texturedMask[b] = sums[b] > c.textureThreshold ? 255 : 0;
        textured += c.texturedMask[b] != 0;
    }
    // With fewer than 5 textured blocks, every block is treated as textured.
    if (textured < 5) {
        std::fill(c.texturedMask.begin(), c.texturedMask.end(), uint8_t(255));
        textured = c.blockCount;
    }
    c.texturedCount = textured;
    c.changedBlockThreshold = c.sensitivityLevel * textured / 100;
    return 1;
}

bool itl_ma_set_sensitivity(int32_t sensitivity, TamperContext& c)
{
    if (sensitivity < 0 || sensitivity > 100)
        return false;
    // The input is inverted: sensitivity 100 gives level 0, so no changed blocks are needed, and 0
    // gives all of them, for example 77 of 77. Out-of-range input leaves the context unchanged.
    c.sensitivityLevel = 100 - sensitivity;
    c.changedBlockThreshold = c.texturedCount * c.sensitivityLevel / 100;
    return true;
}

} // namespace kernel::analytics::tamper
