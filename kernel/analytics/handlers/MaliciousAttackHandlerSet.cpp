/*
 * Runs the tamper detector on one context per channel. open sizes a context and attaches its
 * buffer. analyse resizes the context when the picture size changes and then calls
 * maliciousAttackStep. That step moves the context's atomic state from ready to working and back,
 * so a picture that finds the context busy or empty gets 0 without being analysed. Picture 1 seeds
 * the reference, pictures 2 to 10 learn each pixel's mean and spread, and later pictures are
 * watched. resetAlarm sets the frame counter to 0, so learning restarts at the next picture.
 */
#include "kernel/analytics/handlers/MaliciousAttackHandlerSet.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace kernel::analytics::handlers {

namespace {

// kCounterWrap keeps the frame counter below 2^30. When it gets there with no alarm count, it
// jumps straight to 11, past learning, and does not relearn.
constexpr int32_t kLearningFrames = 10;
constexpr int32_t kCounterWrap = 1 << 30;
constexpr int32_t kQuietUpdate = 64;
constexpr int32_t kReferenceRefresh = 30;

// The buffer only grows, and a smaller size reuses the existing one. If allocation fails, the
// buffer is emptied and nothing is attached.
bool attachBuffer(ITLTamperEntry& e, std::size_t size)
{
    if (size > e.buffer.size()) {
        try {
            e.buffer.assign(size, 0);
        } catch (const std::bad_alloc&) {
            e.buffer = {};
            return false;
        }
    }
    return tamper::itl_ma_attach(e.context, e.buffer);
}

// Counts, for each block, the interior pixels whose distance from the mean exceeds their spread,
// skipping the one-pixel border. Only textured blocks above blockPixelThreshold count as changed.
void watch(tamper::TamperContext& c)
{
    int32_t counters[tamper::kMaxBlocks] = {};
    const int w = c.planeWidth;
    for (int y = 1; y < c.planeHeight - 1; ++y) {
        const int by = (y / c.blockHeight) * c.blocksPerRow;
        const std::size_t row = std::size_t(y) * w;
        for (int x = 1; x < w - 1; ++x)
            if (std::abs(int(c.current[row + x]) - int(c.mean[row + x])) > c.spread[row + x])
                ++counters[by + x / c.blockWidth];
    }
    int changed = 0;
    for (int b = 0; b < c.blockCount; ++b)
        changed += c.texturedMask[b] != 0 && counters[b] > c.blockPixelThreshold;
    // A changed picture raises the alarm counter. A quiet picture lowers it by one, never below 0.
    // The quiet counter is not reset by changed pictures, so every 64th quiet picture updates the
    // background.
    if (changed > c.changedBlockThreshold) {
        ++c.alarmCounter;
    } else {
        ++c.quietCounter;
        if (c.alarmCounter > 0)
            --c.alarmCounter;
        if (c.quietCounter >= kQuietUpdate) {
            c.quietCounter = 0;
            for (std::size_t i = 0; i < std::size_t(c.planePixels); ++i) {
                const int cur = c.current[i];
                const int mean = c.mean[i];
                const int d = std::abs(cur - mean);
                // Large differences blend in at 1/64 and small ones at 1/16, and the spread never
                // falls below 32. For example, mean 100, current 120 and spread 40 give a new mean
                // of 1628/16 = 101 and a spread of 628/16 = 39.
                if (d >= 60) {
                    c.mean[i] = uint8_t((63 * mean + cur + 32) / 64);
                    c.spread[i] = uint8_t(std::max(32, (63 * c.spread[i] + d + 32) / 64));
                } else {
                    c.mean[i] = uint8_t((15 * mean + cur + 8) / 16);
                    c.spread[i] = uint8_t(std::max(32, (15 * c.spread[i] + d + 8) / 16));
                }
            }
            tamper::itl_ma_texture_mask(c);
        }
    }
    // Every 30th watched picture replaces the reference, whether the picture was changed or quiet.
    if (++c.refreshCounter >= kReferenceRefresh) {
        c.refreshCounter = 0;
        std::copy(c.current.begin(), c.current.end(), c.reference.begin());
    }
}

} // namespace

int maliciousAttackStep(tamper::TamperContext& c, const uint8_t* picture)
{
    uint8_t ready = tamper::kStateReady;
    // A null picture, or a context that is not ready, returns 0 and leaves every counter
    // unchanged.
    if (!picture || !c.state.compare_exchange_strong(ready, tamper::kStateWorking))
        return 0;
    tamper::itl_ma_edge_plane(c, picture);
    ++c.frameCounter;
    if (c.frameCounter >= kCounterWrap && c.alarmCounter == 0)
        c.frameCounter = kLearningFrames + 1;
    int result = 0;
    const std::size_t n = std::size_t(c.planePixels);
    // Picture 1 takes the reference from the current picture, clears the means and sets every
    // spread to 80.
    if (c.frameCounter == 1) {
        std::copy(c.current.begin(), c.current.end(), c.reference.begin());
        std::fill(c.mean.begin(), c.mean.end(), uint8_t(0));
        std::fill(c.spread.begin(), c.spread.end(), uint8_t(80));
        c.quietCounter = 0;
        c.refreshCounter = 0;
    } else if (c.frameCounter <= kLearningFrames) {
        for (std::size_t i = 0; i < n; ++i) {
            const int cur = c.current[i];
            if (std::abs(cur - int(c.reference[i])) >= 32)
                continue;
            c.mean[i] = c.mean[i] == 0 ? uint8_t(cur) : uint8_t((7 * c.mean[i] + cur + 4) >> 3);
            c.spread[i] = c.spread[i] == 0
                ? uint8_t(80)
                : uint8_t(std::max(32, (7 * c.spread[i] + std::abs(cur - int(c.mean[i])) + 4) / 8));
        }
        if (c.frameCounter == kLearningFrames) {
            for (std::size_t i = 0; i < n; ++i) {
                // A pixel that was skipped throughout learning still has a mean of 0, so it takes
                // the current value.
                if (c.mean[i] == 0)
                    c.mean[i] = c.current[i];
                if (c.spread[i] == 0)
                    c.spread[i] = 255;
            }
            tamper::itl_ma_texture_mask(c);
        }
    } else {
        watch(c);
        // After learning, the level is the net count of changed pictures.
        result = c.alarmCounter;
    }
    c.state = tamper::kStateReady;
    return result;
}

// Entries are numbered from 1, so entry(1) is entries_[0].
MaliciousAttackHandlerSet::MaliciousAttackHandlerSet(int channels)
{
    for (int i = 0; i < channels; ++i)
        entries_.push_back(std::make_unique<ITLTamperEntry>());
}

ITLTamperEntry* MaliciousAttackHandlerSet::entry(int index)
{
    return index >= 1 && index <= int(entries_.size()) ? entries_[std::size_t(index) - 1].get() : nullptr;
}

int MaliciousAttackHandlerSet::open(int index, int32_t width, int32_t height)
{
    ITLTamperEntry* e = entry(index);
    if (!e)
        return -1;
    // Opening an entry that is already open succeeds and keeps the size it was first opened with.
    if (e->opened)
        return 0;
    std::size_t size = 0;
    if (!tamper::itl_ma_size(width, 1, e->context, height, size))
        return -1;
    if (size > 0 && !attachBuffer(*e, size)) {
        // On failure the context is reset, and the entry stays closed.
        tamper::itl_ma_reset(e->context);
        return -1;
    }
    e->opened = true;
    e->width = width;
    e->height = height;
    return 0;
}

void MaliciousAttackHandlerSet::close(int index)
{
    ITLTamperEntry* e = entry(index);
    if (!e || !e->opened)
        return;
    tamper::itl_ma_reset(e->context);
    e->buffer = {};
    e->opened = false;
}

int MaliciousAttackHandlerSet::analyse(
    int index, int32_t w, int32_t h, const uint8_t* picture, const ITLTimeStamp&)
{
    ITLTamperEntry* e = entry(index);
    if (!e || !e->opened)
        return -1;
    // The stored size changes only after both the resize and the buffer succeed. After a failure,
    // the next picture of the new size tries again.
    if (w != e->width || h != e->height) {
        std::size_t size = 0;
        if (!tamper::itl_ma_resize(e->context, w, h, size) || !attachBuffer(*e, size))
            return -1;
        e->width = w;
        e->height = h;
    }
    return maliciousAttackStep(e->context, picture);
}

int MaliciousAttackHandlerSet::setParams(int index, const settings::ITLSettingsRow& row)
{
    ITLTamperEntry* e = entry(index);
    if (!e || !e->opened)
        return -1;
    tamper::itl_ma_set_sensitivity(row.Sensitivity, e->context);
    return 0;
}

int MaliciousAttackHandlerSet::resetAlarm(int index, int)
{
    ITLTamperEntry* e = entry(index);
    // Reset returns 0 even for a closed or unknown entry. Setting frameCounter to 0 makes the next
    // picture picture 1 again.
    if (e && e->opened && e->context.state.load() != tamper::kStateEmpty) {
        e->context.frameCounter = 0;
        e->context.alarmCounter = 0;
    }
    return 0;
}

} // namespace kernel::analytics::handlers
