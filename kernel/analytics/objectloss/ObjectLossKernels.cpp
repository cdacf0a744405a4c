/*
 * Detects the loss or appearance of objects in up to kRegions rectangles per channel. itl_ol_open
 * sets up a channel, itl_ol_define_region turns fractional bounds into a pixel span sampled on a
 * power-of-two step, and itl_ol_analyse runs regionStep for each active, unpaused region, in index
 * order. All regions use the channel's one samples buffer in turn. Each step reduces the rectangle
 * to a grey grid and takes a histogram of its edge patterns. Frames 1 to 15 learn a mean reference
 * histogram, and frames 16 to 25 measure its spread and can set the sensitivity. Later frames
 * count alarms when the distance from the reference passes the threshold, and otherwise slowly
 * refresh the reference.
 */
#include "kernel/analytics/objectloss/ObjectLossKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace kernel::analytics::objectloss {

namespace {

// At this count frameCount restarts at kFirstWatchFrame rather than 1, so a long-running region
// never goes back into learning.
constexpr int32_t kFrameWrap = 0x3FFFFFFF;
constexpr int32_t kFirstWatchFrame = 26;
constexpr int32_t kLearnFrames = 15;
constexpr int32_t kDeviationFrames = 25;

// Grey weighted 1, 2, 1 over the first three bytes of a pixel, giving a range of 0 to 1020.
inline int greySum(const uint8_t* p)
{
    return p[0] + 2 * p[1] + p[2];
}

// Picks the smallest shift s >= 1 with span >> s <= 50, then fails if that leaves fewer than 8
// steps. This rejects spans under 16 pixels. The span then grows by one step on each side, clamped
// to the picture. For example, limit 640 and span 64..576: d = 512 gives s = 4, then start = 48
// and end = min(592, 624) = 592.
bool fitSpan(int32_t limit, int32_t& start, int32_t& end, int32_t& shift)
{
    const int32_t d = std::clamp(end - start, 0, limit);
    int s = 1;
    while ((d >> s) > 50)
        ++s;
    if ((d >> s) < 8)
        return false;
    start = std::max(0, start - (1 << s));
    end = std::min(end + (1 << s), ((limit >> s) - 1) << s);
    shift = s;
    return end > start;
}

// Checks only the indices; an unopened channel still yields its region.
ObjectLossRegion* regionOf(ObjectLossTable& t, int channel, int region)
{
    ObjectLossChannel* c = t.channel(channel);
    if (!c || region < 0 || region >= kRegions)
        return nullptr;
    return &c->regions[region];
}

// Each sample averages four pixels: two on row Y (at X and X + 2) and two half a step lower and to
// the right. The weights total 16, so dividing by 16 gives 0 to 255. Coordinates are clamped to
// the last column and row, so edge samples stay inside the picture. Shifts are at least 1, so h
// and v are at least 1.
void sample(const ObjectLossChannel& c, const ObjectLossRegion& r, const uint8_t* pic, uint8_t* out)
{
    const int h = 1 << (r.shiftX - 1);
    const int v = 1 << (r.shiftY - 1);
    const std::size_t rb = std::size_t(c.rowBytes);
    auto px = [&](int x) { return std::size_t(std::min(x, c.width - 1)) * 3; };
    for (int row = 0; row < r.rows; ++row) {
        const int Y = r.startY + (row << r.shiftY);
        const uint8_t* r0 = pic + std::size_t(std::min(Y, c.height - 1)) * rb;
        const uint8_t* r1 = pic + std::size_t(std::min(Y + v, c.height - 1)) * rb;
        for (int col = 0; col < r.columns; ++col) {
            const int X = r.startX + (col << r.shiftX);
            out[std::size_t(row) * r.columns + col]
                = uint8_t((greySum(r0 + px(X)) + greySum(r0 + px(X + 2)) + greySum(r1 + px(X + h))
                              + greySum(r1 + px(X + h + 2)))
                    / 16);
        }
    }
}

// Only interior samples are used. A sample counts when its Sobel-style gradient |gx| + |gy|
// exceeds 39. Its bin is a 5-bit code of north, west, centre, east and south, each compared with
// the mean of the four neighbours. For example, n = we = 100, e = so = 200 and centre 180 give m =
// 150 and code 4 + 8 + 16 = 28. Counts stop at INT16_MAX.
void histogram(ObjectLossRegion& r, const uint8_t* s)
{
    r.histogram.fill(0);
    const int w = r.columns;
    for (int y = 1; y < r.rows - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const uint8_t* p = s + std::size_t(y) * w + x;
            const int nw = p[-w - 1], n = p[-w], ne = p[-w + 1];
            const int we = p[-1], ce = p[0], e = p[1];
            const int sw = p[w - 1], so = p[w], se = p[w + 1];
            const int gy = (nw + 2 * n + ne) - (sw + 2 * so + se);
            const int gx = (nw + 2 * we + sw) - (ne + 2 * e + se);
            if (std::abs(gx) + std::abs(gy) <= 39)
                continue;
            const int m = (n + we + e + so) / 4;
            const int code = (n > m) + 2 * (we > m) + 4 * (ce > m) + 8 * (e > m) + 16 * (so > m);
            if (r.histogram[code] < INT16_MAX)
                ++r.histogram[code];
        }
}

bool defineRegion(ObjectLossChannel& c, ObjectLossRegion& r, int region, double left, double top,
    double right, double bottom)
{
    left = std::clamp(left, 0.0, 1.0);
    right = std::clamp(right, 0.0, 1.0);
    top = std::clamp(top, 0.0, 1.0);
    bottom = std::clamp(bottom, 0.0, 1.0);
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    // The region is built in a fresh local, so on failure `r` stays as it was. On success every
    // counter restarts and the region learns from frame 1.
    ObjectLossRegion n;
    n.regionIndex = region;
    n.left = left;
    n.top = top;
    n.right = right;
    n.bottom = bottom;
    n.startX = int32_t(c.width * left);
    n.endX = int32_t(c.width * right);
    n.startY = int32_t(c.height * top);
    n.endY = int32_t(c.height * bottom);
    if (!fitSpan(c.width, n.startX, n.endX, n.shiftX) || !fitSpan(c.height, n.startY, n.endY, n.shiftY))
        return false;
    n.columns = ((n.endX - n.startX) >> n.shiftX) + 1;
    n.rows = ((n.endY - n.startY) >> n.shiftY) + 1;
    n.sampleCount = n.columns * n.rows;
    // The buffer is shared by all regions and only ever grows, to the largest region defined so
    // far.
    if (std::size_t(n.sampleCount) >= c.samples.size()) {
        try {
            c.samples.resize(std::size_t(n.sampleCount));
        } catch (const std::bad_alloc&) {
            return false; // the region stays undefined rather than sampling past the buffer
        }
    }
    // 0.2 is itl_ol_fraction(50), so this matches the sensitivity set below.
    n.threshold = int32_t(n.sampleCount * 0.2);
    n.active = true;
    n.paused = false;
    n.autoSensitivity = true;
    n.sensitivity = 50;
    r = n;
    return true;
}

void regionStep(ObjectLossChannel& c, ObjectLossRegion& r, const uint8_t* picture)
{
    r.frameCount = r.frameCount >= kFrameWrap ? kFirstWatchFrame : r.frameCount + 1;
    sample(c, r, picture, c.samples.data());
    histogram(r, c.samples.data());
    // On the first frame the reference starts as this histogram, and the deviations and quiet
    // count are reset.
    if (r.frameCount == 1) {
        for (int b = 0; b < kBins; ++b)
            r.reference[b] = r.histogram[b];
        r.maxDeviation.fill(0);
        r.quietCount = 0;
        return;
    }
    // Frames 2 to 15 add to the sum, and frame 15 divides it into the mean. The largest possible
    // sum, 15 x 32767, fits in int32.
    if (r.frameCount <= kLearnFrames) {
        for (int b = 0; b < kBins; ++b)
            r.reference[b] += r.histogram[b];
        if (r.frameCount == kLearnFrames)
            for (auto& v : r.reference)
                v /= kLearnFrames;
        return;
    }
    if (r.frameCount <= kDeviationFrames) {
        for (int b = 0; b < kBins; ++b)
            r.maxDeviation[b] = int16_t(std::max<int32_t>(
                r.maxDeviation[b], std::min<int32_t>(INT16_MAX, std::abs(r.reference[b] - r.histogram[b]))));
        // Sets the fraction to 1.5 x the summed deviations / samples. For example, 1000 samples
        // with a sum of 200 give 0.3. That maps to sensitivity 40, so the threshold becomes 1000 x
        // 0.32 = 320.
        if (r.frameCount == kDeviationFrames && r.autoSensitivity && r.sampleCount > 0) {
            int64_t sum = 0;
            for (auto v : r.maxDeviation)
                sum += v;
            itl_ol_set_sensitivity(r, itl_ol_sensitivity_from(1.5 * double(sum) / r.sampleCount));
        }
        return;
    }
    int64_t distance = 0;
    for (int b = 0; b < kBins; ++b)
        distance += std::abs(int32_t(r.histogram[b]) - r.reference[b]);
    // Alarm frames neither update the reference nor advance quietCount, so a lasting change is not
    // absorbed into the reference.
    if (distance > r.threshold) {
        ++r.alarmCount;
        return;
    }
    // After every updateDelay quiet frames, the new histogram gets a 1/32 weight, with rounding.
    // For example, ref 100 and hist 132 give (3100 + 132 + 16) >> 5 = 101.
    if (++r.quietCount >= r.updateDelay) {
        for (int b = 0; b < kBins; ++b)
            r.reference[b]
                = (r.updateWeight * r.reference[b] + r.histogram[b] + r.updateRound) >> r.updateShift;
        r.quietCount = 0;
    }
    if (r.alarmCount > 0)
        --r.alarmCount;
}

} // namespace

// Linear between sensitivity 0 → 0.8, 50 → 0.2 and 100 → 0.05. For example, 75 gives 0.125. Values
// outside 0 to 100 extrapolate, which is why itl_ol_set_sensitivity clamps first.
double itl_ol_fraction(int32_t s)
{
    if (s == 50)
        return 0.2;
    if (s < 50)
        return 0.2 + (50 - s) * (0.8 - 0.2) / 50;
    return 0.2 - (s - 50) * (0.2 - 0.05) / 50;
}

// Within 0.001 of 0.2 the result is exactly 50. For example, 0.125 maps back to 75. The result
// always lies between 0 and 100, so the rounding below only rounds down to a multiple of 5.
int32_t itl_ol_sensitivity_from(double b)
{
    double s;
    if (std::fabs(b - 0.2) < 0.001)
        s = 50;
    else if (b <= 0.05)
        s = 100;
    else if (b < 0.2)
        s = ((0.2 - b) / (0.2 - 0.05) + 1) * 50;
    else if (b >= 0.8)
        s = 0;
    else
        s = (1 - (b - 0.2) / (0.8 - 0.2)) * 50;
    const auto v = int32_t(s);
    return v - v % 5;
}

void itl_ol_set_sensitivity(ObjectLossRegion& r, int32_t sensitivity)
{
    r.sensitivity = std::clamp(sensitivity, 0, 100);
    // A higher sensitivity gives a smaller fraction, so less histogram distance is needed to count
    // an alarm frame.
    r.threshold = int32_t(r.sampleCount * itl_ol_fraction(r.sensitivity));
}

bool itl_ol_open(ObjectLossTable& t, int channel, int32_t width, int32_t height, int32_t flipRows)
{
    ObjectLossChannel* c = t.channel(channel);
    // An already open channel is refused, so it must be closed before it is opened again.
    if (!c || c->open || width < 0 || height < 0)
        return false;
    try {
        c->samples.assign(kInitialSamples, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    c->index = channel;
    c->width = width;
    c->height = height;
    c->flipRows = flipRows;
    // Pictures are read as packed rows of 3 bytes per pixel.
    c->rowBytes = width * 3;
    c->regions.fill(ObjectLossRegion {});
    c->open = true;
    return true;
}

bool itl_ol_close(ObjectLossTable& t, int channel)
{
    ObjectLossChannel* c = t.channel(channel);
    if (!c || !c->open)
        return false;
    // flipRows is left untouched, so itl_ol_resize can reuse it after closing.
    c->samples = {};
    c->regions.fill(ObjectLossRegion {});
    c->open = false;
    return true;
}

bool itl_ol_resize(ObjectLossTable& t, int channel, int32_t width, int32_t height)
{
    ObjectLossChannel* c = t.channel(channel);
    if (!c || !c->open)
        return false;
    // At the same size the definitions and sensitivities stay, and every region relearns from
    // frame 1, with alarms and pauses cleared.
    if (width == c->width && height == c->height) {
        for (auto& r : c->regions) {
            r.frameCount = 0;
            r.alarmCount = 0;
            r.paused = false;
        }
        return true;
    }
    // Each region is redefined in its own slot from its stored fractions. A region that no longer
    // fits at the new size stays inactive and makes the call return false.
    const auto kept = c->regions;
    itl_ol_close(t, channel);
    if (!itl_ol_open(t, channel, width, height, c->flipRows))
        return false;
    bool ok = true;
    for (int i = 0; i < kRegions; ++i) {
        const ObjectLossRegion& old = kept[i];
        if (!old.active)
            continue;
        if (!itl_ol_define_region(t, old.left, old.top, old.right, old.bottom, channel, i)) {
            ok = false;
            continue;
        }
        ObjectLossRegion& r = c->regions[i];
        r.autoSensitivity = old.autoSensitivity;
        // The threshold is recomputed for the new sampleCount.
        itl_ol_set_sensitivity(r, old.sensitivity);
    }
    return ok;
}

bool itl_ol_define_region(
    ObjectLossTable& t, double left, double top, double right, double bottom, int channel, int region)
{
    ObjectLossChannel* c = t.channel(channel);
    ObjectLossRegion* r = regionOf(t, channel, region);
    // Refuses a region that is already active; it must be cleared before it can be redefined.
    if (!c || !r || !c->open || r->active)
        return false;
    return defineRegion(*c, *r, region, left, top, right, bottom);
}

void itl_ol_clear_region(ObjectLossTable& t, int channel, int region)
{
    // Only the active flag is cleared; the other fields stay until the region is defined again.
    if (ObjectLossRegion* r = regionOf(t, channel, region))
        r->active = false;
}

bool itl_ol_region_rect(ObjectLossTable& t, int channel, int region, PixelRect& rect)
{
    ObjectLossChannel* c = t.channel(channel);
    ObjectLossRegion* r = regionOf(t, channel, region);
    if (!c || !r || !c->open)
        return false;
    // Uses the stored fractions, not the widened span that is actually sampled. The region is not
    // checked for being active.
    rect.left = int32_t(c->width * r->left);
    rect.top = int32_t(c->height * r->top);
    rect.right = int32_t(c->width * r->right);
    rect.bottom = int32_t(c->height * r->bottom);
    return true;
}

void itl_ol_set_auto_sensitivity(ObjectLossTable& t, int channel, int region, bool on)
{
    if (ObjectLossRegion* r = regionOf(t, channel, region))
        r->autoSensitivity = on;
}

int32_t itl_ol_region_sensitivity(ObjectLossTable& t, int channel, int region)
{
    ObjectLossRegion* r = regionOf(t, channel, region);
    return r && r->active ? r->sensitivity : -1;
}

bool itl_ol_analyse(ObjectLossTable& t, int channel, const uint8_t* picture)
{
    ObjectLossChannel* c = t.channel(channel);
    if (!c || !c->open || !picture)
        return false;
    for (auto& r : c->regions) {
        if (!r.active || r.paused)
            continue;
        // Regions before the failing one have already stepped on this picture.
        if (std::size_t(r.sampleCount) > c->samples.size())
            return false;
        regionStep(*c, r, picture);
    }
    return true;
}

} // namespace kernel::analytics::objectloss
