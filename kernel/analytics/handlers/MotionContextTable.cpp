/*
 * Keeps one motion context per channel and turns each picture into 0 or 1 against a threshold set
 * by sensitivity and picture area. setUp fits the size to the cell grid by padding, then
 * initialises detection and allocates the planes. pictureStep skips pictures that are not newer
 * than the last one analysed. On a size change it refits the grid and restarts detection. When
 * padding is needed it copies the picture into a wider buffer, then counts the changed cells, with
 * tracking in tripwire mode. close releases the tracker and frees everything, so setUp must run
 * again before the next picture.
 */
#include "kernel/analytics/handlers/MotionContextTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace kernel::analytics::handlers {

namespace {

struct Fit {
    int result = -1; // -1 failed, 0 fits, 1 padded
    int32_t width = 0, height = 0;
    motion::GridInfo grid;
};

// Tries up to three rounds. Each round that leaves a remainder grows the size to the next whole
// cell; for example, a cell width of 16 (log2 4) with a remainder of 8 adds 8. If padding pushes
// the size past the maximum, or three rounds do not fit, the result is -1.
Fit padToGrid(int32_t w, int32_t h)
{
    Fit f;
    bool padded = false;
    for (int round = 0; round < 3; ++round) {
        if (w > kMaxPictureWidth || h > kMaxPictureHeight) {
            std::printf("[ITL] exceed max width, height %d, %d\n", w, h);
            return f;
        }
        const auto g = motion::MD_GetGridInfo(w, h);
        if (!g)
            return f;
        std::printf("[ITL] md roi info w %d h %d col %d row %d bx %d by %d, cx %d, cy %d\n", w, h, g->columns,
            g->rows, g->log2CellWidth, g->log2CellHeight, g->remainderWidth, g->remainderHeight);
        if (g->remainderWidth == 0 && g->remainderHeight == 0) {
            f.result = padded ? 1 : 0;
            f.width = w;
            f.height = h;
            f.grid = *g;
            return f;
        }
        if (g->remainderWidth != 0)
            w += (1 << g->log2CellWidth) - g->remainderWidth;
        if (g->remainderHeight != 0)
            h += (1 << g->log2CellHeight) - g->remainderHeight;
        padded = true;
    }
    return f;
}

// The half scale is used when either side is below 320x240, so 640x200 gets it.
int scaleFor(int32_t w, int32_t h)
{
    return (w < 320 || h < 240) ? motion::kScaleHalf : motion::kScaleQuarter;
}

// The rests record how much padding was added. The threshold uses the unpadded area, with the
// sensitivity raised to at least 1.
void storeGrid(ITLMotionContext& e, const Fit& f, int32_t w, int32_t h)
{
    e.width = w;
    e.height = h;
    e.paddedWidth = f.width;
    e.paddedHeight = f.height;
    e.gridColumns = uint8_t(f.grid.columns);
    e.gridRows = uint8_t(f.grid.rows);
    e.horizontalRest = uint8_t(w == f.width ? 0 : f.width - w);
    e.verticalRest = uint8_t(h == f.height ? 0 : f.height - h);
    e.threshold = MotionContextTable::thresholdFor(std::max<int>(1, e.sensitivity), int64_t(w) * h);
}

bool laterThan(const ITLTimeStamp& t, uint32_t sec, uint32_t ms)
{
    return t.seconds > sec || (t.seconds == sec && t.milliseconds > ms);
}

} // namespace

MotionContextTable::MotionContextTable(int channels)
{
    entries_.reserve(std::size_t(std::max(channels, 0)));
    for (int i = 0; i < channels; ++i)
        entries_.push_back(std::make_unique<ITLMotionContext>());
}

ITLMotionContext* MotionContextTable::entry(int index)
{
    return index >= 1 && index <= int(entries_.size()) ? entries_[std::size_t(index) - 1].get() : nullptr;
}

// The products use 64 bits, and above sensitivity 50 the count never exceeds that of 50:
// the formula alone jumps far above the picture size just past 50, where no picture
// could ever raise an alarm. No threshold exceeds the picture itself.
int64_t MotionContextTable::thresholdFor(int s, int64_t p)
{
    // For a 640x480 picture (p = 307200), sensitivity 50 gives 4800. Sensitivity 25 gives 491 *
    // 2500 / 36 = 34097. Sensitivity 75 gives min(3788, 4800) = 3788. Sensitivity 1 is capped at
    // p.
    s = std::clamp(s, 1, 100);
    int64_t t;
    if (s == 50) {
        t = p / 64;
    } else if (s < 50) {
        t = (p / (int64_t(s) * s)) * 2500 / 36;
    } else {
        const int64_t d = s - 50;
        t = std::min((p / (d * d)) * 2500 / 324, p / 64);
    }
    return std::min(t, p);
}

int MotionContextTable::setUp(int index, int32_t w, int32_t h)
{
    ITLMotionContext* e = entry(index);
    if (!e)
        return -1;
    const Fit f = padToGrid(w, h);
    if (f.result < 0)
        return -1;
    // The motion context is made once and reused. A padded buffer holds 3 bytes per pixel of the
    // padded size.
    try {
        if (!e->motion)
            e->motion = std::make_unique<motion::MotionContext>();
        if (f.result == 1)
            e->paddedBuffer.assign(std::size_t(f.width) * f.height * 3, 0);
    } catch (const std::bad_alloc&) {
        e->paddedBuffer = {};
        e->padded = false;
        return -1;
    }
    // MD_Init takes the channel from 0. A failure frees the padded buffer but leaves setUp
    // unchanged.
    if (!motion::MD_Init(*e->motion, index - 1, f.width, f.height, scaleFor(f.width, f.height))
        || !e->planes.ensure(std::size_t(e->motion->planePixels))) {
        e->paddedBuffer = {};
        e->padded = false;
        return -1;
    }
    e->motion->noiseThreshold = 8;
    e->padded = f.result == 1;
    storeGrid(*e, f, w, h);
    e->setUp = true;
    return 0;
}

void MotionContextTable::close(int index)
{
    ITLMotionContext* e = entry(index);
    if (!e || !e->setUp)
        return;
    // The tracker is released while the context still exists. Clearing analysedOnce makes the
    // first picture after the next setUp be analysed whatever its time.
    e->planes = {};
    e->paddedBuffer = {};
    if (e->motion)
        tracker::itl_md_release(e->motion->tracker);
    e->motion.reset();
    e->setUp = false;
    e->padded = false;
    e->analysedOnce = false;
}

int MotionContextTable::pictureStep(
    int index, int32_t w, int32_t h, const uint8_t* picture, const ITLTimeStamp& t)
{
    ITLMotionContext* e = entry(index);
    if (!e || !e->setUp || !e->motion || !picture)
        return -1;
    // A picture whose time is not strictly later returns the earlier result. For example, a last
    // time of 100 s 500 ms followed by 100 s 500 ms is not analysed again.
    if (e->analysedOnce && !laterThan(t, e->lastSeconds, e->lastMilliseconds))
        return e->lastResult;
    // The time is recorded before analysis, so a picture that fails still marks its time as done.
    e->analysedOnce = true;
    e->lastSeconds = t.seconds;
    e->lastMilliseconds = t.milliseconds;

    if (w != e->width || h != e->height) {
        const Fit f = padToGrid(w, h);
        if (f.result < 0)
            return -1;
        if (f.result == 1) {
            // The buffer only grows, so returning to a smaller padded size reuses it.
            const std::size_t need = std::size_t(f.width) * f.height * 3;
            if (e->paddedBuffer.size() < need) {
                try {
                    e->paddedBuffer.assign(need, 0);
                } catch (const std::bad_alloc&) {
                    e->paddedBuffer = {};
                    e->padded = false;
                    return -1;
                }
            }
        }
        if (!motion::MD_Restart(*e->motion, f.width, f.height, 0, scaleFor(f.width, f.height), false, false))
            return -1;
        if (!e->planes.ensure(std::size_t(e->motion->planePixels)))
            return -1;
        e->padded = f.result == 1;
        // Tripwire lines are rescaled to the padded size that detection now uses.
        if (e->tripwireMode)
            tripwire::itl_tw_rescale_lines(e->lines, f.width, f.height);
        storeGrid(*e, f, w, h);
    }

    const uint8_t* input = picture;
    // Rows are copied into wider rows of the padded buffer. The added columns and rows keep the
    // buffer's earlier contents, which are zero when it was just allocated.
    if (e->padded) {
        const std::size_t row = std::size_t(w) * 3;
        const std::size_t stride = std::size_t(e->paddedWidth) * 3;
        for (int y = 0; y < h; ++y)
            std::memcpy(e->paddedBuffer.data() + y * stride, picture + y * row, row);
        input = e->paddedBuffer.data();
    }
    e->cellAlarm.fill(0);
    const int count = e->tripwireMode
        ? motion::MD_AnalyseFrameTracked(*e->motion, input, e->planes, e->cellAlarm.data())
        : motion::MD_AnalyseFrame(*e->motion, input, nullptr, e->planes, e->cellAlarm.data());
    if (count < 0)
        return -1;
    // For example, at threshold 4800, a count of exactly 4800 already gives 1.
    e->lastResult = count >= e->threshold ? 1 : 0;
    return e->lastResult;
}

} // namespace kernel::analytics::handlers
