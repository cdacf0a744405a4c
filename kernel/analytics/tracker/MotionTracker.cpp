/*
 * Tracks moving objects across RGB pictures of three bytes per pixel. Each picture is reduced to a
 * small grey plane and compared with two background planes under per-pixel thresholds, giving
 * foreground and strong masks. The masks are summed into 4 x 4 blocks, labelled into connected
 * blobs, merged where their boxes overlap and matched to tracks that persist across pictures.
 * itl_md_init must succeed before itl_md_process does anything. The first 30 pictures only learn
 * the background, and every 32nd picture after that lets the backgrounds swap and adapt. Callers
 * read the results through itl_md_track_count and itl_md_track, which index the live track list.
 */
#include "kernel/analytics/tracker/MotionTracker.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace kernel::analytics::tracker {

namespace {

// Once the frame counter reaches this value it restarts just past the learning pictures, so
// learning never repeats.
constexpr int32_t kFrameWrap = 0x3FFFFFFF;
constexpr int32_t kLearningFrames = 30;
constexpr int32_t kMergeCycle = 1500;
// Caps the union-find table. Blocks found after it fills stay unlabelled.
constexpr int kMaxLabels = 16383;
// Only labels below this become blobs, whatever kMaxBlobs allows.
constexpr int kBlobLabelLimit = 128;

// Returns the index of the first limit not below size, or 5 past all of them. For example, width
// 352 gives 1, 704 gives 2 and 1920 gives 3.
int shiftFor(int32_t size, const int32_t (&limits)[5])
{
    for (int s = 0; s < 5; ++s)
        if (size <= limits[s])
            return s;
    return 5;
}

// The middle byte counts twice, so the result runs from 0 to 1020 and dividing by 4 brings one
// sample back to 0..255.
inline int grey(const uint8_t* p)
{
    return p[0] + 2 * p[1] + p[2];
}

// Bounds are inclusive, so boxes that only touch count as overlapping.
bool overlaps(const MotionBlob& a, const MotionBlob& b)
{
    return a.right >= b.left && b.right >= a.left && a.bottom >= b.top && b.bottom >= a.top;
}

// Height differences weigh 1.5 times and the sum is truncated. Example: widths differ by 4,
// centres by 2 and 3, heights by 2, giving 4 + 2 + 3 + 3 = 12.
uint32_t distance(const MotionBlob& b, const MotionBlob& t)
{
    const double d = std::abs(b.width - t.width) + std::abs(b.centreY - t.centreY)
        + std::abs(b.centreX - t.centreX) + 1.5 * std::abs(b.height - t.height);
    return static_cast<uint32_t>(d);
}

// The vertical shift alone picks how many samples are averaged: 1, 2 or 4 grey values, divided by
// 4, 8 or 16. The sampling tables already encode the horizontal offsets.
void reduce(MotionTracker& t, const uint8_t* picture)
{
    const int pw = t.planeWidth;
    for (int y = 0; y < t.planeHeight; ++y) {
        uint8_t* out = t.current.data() + std::size_t(y) * pw;
        const uint8_t* r0 = picture + t.sampleY0[y];
        const uint8_t* r1 = picture + t.sampleY1[y];
        if (t.vShift == 0) {
            for (int x = 0; x < pw; ++x)
                out[x] = static_cast<uint8_t>(grey(r0 + t.sampleX0[x]) / 4);
        } else if (t.vShift == 1) {
            for (int x = 0; x < pw; ++x)
                out[x] = static_cast<uint8_t>((grey(r0 + t.sampleX0[x]) + grey(r1 + t.sampleX1[x])) / 8);
        } else {
            for (int x = 0; x < pw; ++x)
                out[x] = static_cast<uint8_t>((grey(r0 + t.sampleX0[x]) + grey(r0 + t.sampleX1[x])
                                                  + grey(r1 + t.sampleX2[x]) + grey(r1 + t.sampleX3[x]))
                    / 16);
        }
    }
}

// Precomputes byte offsets into the packed picture, clamped to the last column and row so no
// sample reads outside it. Example with hShift 2: x = 3 gives X = 12, sampling columns 12, 14, 14
// and 16, each times 3 bytes.
void prepareSamples(MotionTracker& t)
{
    const int h = t.hShift > 0 ? 1 << (t.hShift - 1) : 0;
    const int v = t.vShift > 0 ? 1 << (t.vShift - 1) : 0;
    auto cx = [&](int x) { return std::min(x, t.width - 1) * 3; };
    auto cy = [&](int y) { return std::size_t(std::min(y, t.height - 1)) * std::size_t(t.width) * 3; };
    t.sampleX0.resize(t.planeWidth);
    t.sampleX1.resize(t.planeWidth);
    t.sampleX2.resize(t.planeWidth);
    t.sampleX3.resize(t.planeWidth);
    for (int x = 0; x < t.planeWidth; ++x) {
        const int X = x << t.hShift;
        t.sampleX0[x] = cx(X);
        t.sampleX1[x] = t.vShift == 1 ? cx(X + 1) : cx(X + 2);
        t.sampleX2[x] = cx(X + h);
        t.sampleX3[x] = cx(X + h + 2);
    }
    t.sampleY0.resize(t.planeHeight);
    t.sampleY1.resize(t.planeHeight);
    for (int y = 0; y < t.planeHeight; ++y) {
        const int Y = y << t.vShift;
        t.sampleY0[y] = cy(Y);
        t.sampleY1[y] = t.vShift == 1 ? cy(Y + 1) : cy(Y + v);
    }
}

void clearTables(MotionTracker& t)
{
    t.blobCount = 0;
    t.blobs.fill(MotionBlob {});
    t.trackCount = 0;
    t.tracks.fill(MotionTrack {});
    t.liveTracks.clear();
}

// Two-pass connected labelling over the block grid. Each block sum holds foreground pixels in its
// low 16 bits and strong pixels in its high 16. Labels start at 2, because parent entries 0 and 1
// are placeholders.
void label(MotionTracker& t)
{
    t.blobCount = 0;
    if (t.blockCount > kMaxLabelBlocks || t.blockCount <= 0)
        return;
    const int cols = t.blockColumns;
    std::vector<int> labels(t.blockCount, 0);
    std::vector<int> parent(2, 0);
    auto find = [&](int l) {
        while (parent[l] != l)
            l = parent[l] = parent[parent[l]];
        return l;
    };
    for (int i = 0; i < t.blockCount; ++i) {
        // Blocks with fewer than 2 foreground pixels are zeroed here. updateBackground later
        // treats a zero sum as a noise block.
        if ((t.blockSums[i] & 0xFFFF) < 2) {
            t.blockSums[i] = 0;
            continue;
        }
        const int x = i % cols;
        const int left = x > 0 ? labels[i - 1] : 0;
        const int up = i >= cols ? labels[i - cols] : 0;
        if (left == 0 && up == 0) {
            if (int(parent.size()) > kMaxLabels)
                continue; // out of labels: the block stays unlabelled
            labels[i] = int(parent.size());
            parent.push_back(labels[i]);
        } else if (left != 0 && up != 0) {
            const int a = find(left);
            const int b = find(up);
            const int keep = std::min(a, b);
            parent[a] = keep;
            parent[b] = keep;
            labels[i] = keep;
        } else {
            // The single neighbour's label may not be a root yet. The second pass resolves it
            // through find.
            labels[i] = left != 0 ? left : up;
        }
    }
    struct Component {
        uint32_t fg = 0, strong = 0;
        int left = 0, top = 0, right = 0, bottom = 0, blocks = 0;
        int64_t sumX = 0, sumY = 0;
    };
    std::vector<Component> comps(parent.size());
    for (int i = 0; i < t.blockCount; ++i) {
        if (labels[i] == 0)
            continue;
        const int root = find(labels[i]);
        Component& c = comps[root];
        const int x = i % cols;
        const int y = i / cols;
        if (c.blocks == 0) {
            c.left = c.right = x;
            c.top = c.bottom = y;
        }
        c.left = std::min(c.left, x);
        c.right = std::max(c.right, x);
        c.top = std::min(c.top, y);
        c.bottom = std::max(c.bottom, y);
        c.fg += t.blockSums[i] & 0xFFFF;
        c.strong += t.blockSums[i] >> 16;
        c.sumX += x;
        c.sumY += y;
        ++c.blocks;
    }
    // A block covers 4 plane pixels, which is 4 << shift picture pixels, so H and V are shifts
    // from block to picture coordinates. Example: hShift 1 gives H = 3, so block column 5 gives
    // left = 1 + 40 = 41.
    const int H = 2 + t.hShift;
    const int V = 2 + t.vShift;
    for (int l = 2; l < int(comps.size()) && l < kBlobLabelLimit && t.blobCount < kMaxBlobs; ++l) {
        const Component& c = comps[l];
        // Non-root labels carry no counts. Components also need at least 2 strong and 20
        // foreground pixels.
        if (c.blocks == 0 || find(l) != l || c.strong < 2 || c.fg < 20)
            continue;
        MotionBlob& b = t.blobs[t.blobCount++];
        b = MotionBlob {};
        b.active = true;
        b.blockCount = c.blocks;
        b.left = (H >> 1) + (c.left << H);
        b.right = (H >> 1) + (c.right << H);
        b.meanX = (H >> 1) + (int(c.sumX / c.blocks) << H);
        b.top = (V >> 1) + (c.top << V);
        b.bottom = (V >> 1) + (c.bottom << V);
        b.meanY = (V >> 1) + (int(c.sumY / c.blocks) << V);
        b.width = b.right - b.left + 1;
        b.height = b.bottom - b.top + 1;
        b.area = b.width * b.height;
        b.centreX = (b.right + b.left + 1) / 2;
        b.centreY = (b.bottom + b.top + 1) / 2;
    }
}

// Both strong and foreground pixels are counted per 4 x 4 block. A strong pixel adds 0x10001, one
// to each half. The first and last used columns are skipped.
void findBlobs(MotionTracker& t)
{
    std::fill(t.blockSums.begin(), t.blockSums.end(), 0u);
    for (int y = 0; y < t.usedHeight; ++y) {
        const uint8_t* fg = t.foreground.data() + std::size_t(y) * t.planeWidth;
        const uint8_t* st = t.strong.data() + std::size_t(y) * t.planeWidth;
        uint32_t* row = t.blockSums.data() + std::size_t(y >> 2) * t.blockColumns;
        for (int x = 1; x < t.usedWidth - 1; ++x) {
            if (st[x])
                row[x >> 2] += 0x10001;
            else if (fg[x])
                row[x >> 2] += 1;
        }
    }
    label(t);
}

// A grows to swallow every active blob it overlaps, and each swallowed blob is deactivated.
// Because A's box grows, a blob skipped earlier in the inner loop is not rechecked. Means are
// weighted by block counts.
void mergeBlobs(MotionTracker& t)
{
    for (int a = 0; a < t.blobCount; ++a) {
        MotionBlob& A = t.blobs[a];
        if (!A.active)
            continue;
        for (int b = 0; b < t.blobCount; ++b) {
            MotionBlob& B = t.blobs[b];
            if (b == a || !B.active || !overlaps(A, B))
                continue;
            A.left = std::min(A.left, B.left);
            A.top = std::min(A.top, B.top);
            A.right = std::max(A.right, B.right);
            A.bottom = std::max(A.bottom, B.bottom);
            A.width = A.right - A.left;
            A.height = A.bottom - A.top;
            A.area = A.width * A.height;
            A.centreX = (A.right + A.left + 1) / 2;
            A.centreY = (A.bottom + A.top + 1) / 2;
            if (A.blockCount > 0) {
                const int64_t n = int64_t(A.blockCount) + B.blockCount;
                A.meanX = int32_t((int64_t(B.blockCount) * B.meanX + int64_t(A.blockCount) * A.meanX) / n);
                A.meanY = int32_t((int64_t(B.blockCount) * B.meanY + int64_t(A.blockCount) * A.meanY) / n);
            }
            B.active = false;
        }
    }
    // Compacts the active blobs to the front and clears the slots left behind.
    int n = 0;
    for (int i = 0; i < t.blobCount; ++i)
        if (t.blobs[i].active)
            t.blobs[n++] = t.blobs[i];
    for (int i = n; i < t.blobCount; ++i)
        t.blobs[i] = MotionBlob {};
    t.blobCount = n;
}

void takeBlob(MotionTrack& track, const MotionBlob& blob)
{
    track.blob = blob;
    track.missCount = 0;
    track.positionX = blob.meanX;
    track.positionY = blob.meanY;
}

// Matches blobs to live tracks by overlap. A blob touching no track starts a new track. A blob
// touching several updates its nearest one, and ends any other track whose only overlap it was. A
// track touching several blobs keeps the best unused one and the rest start new tracks. A track
// with no usable blob is dropped.
void associate(MotionTracker& t)
{
    const int nb = t.blobCount;
    const int nt = int(t.liveTracks.size());
    constexpr uint32_t kFar = 0xFFFFFFFF;
    std::vector<uint8_t> pair(std::size_t(nb) * nt, 0);
    std::vector<int> blobOverlaps(nb, 0), trackOverlaps(nt, 0);
    std::vector<int> nearestTrack(nb, -1), nearestBlob(nt, -1);
    std::vector<uint32_t> blobBest(nb, kFar), trackBest(nt, kFar);
    std::vector<uint32_t> dist(std::size_t(nb) * nt, kFar);
    for (int b = 0; b < nb; ++b)
        for (int k = 0; k < nt; ++k) {
            const MotionTrack& tr = t.tracks[t.liveTracks[k]];
            if (!overlaps(t.blobs[b], tr.blob))
                continue;
            const uint32_t d = distance(t.blobs[b], tr.blob);
            pair[std::size_t(b) * nt + k] = 1;
            dist[std::size_t(b) * nt + k] = d;
            ++blobOverlaps[b];
            ++trackOverlaps[k];
            // The second test records the first overlap even when its distance equals kFar.
            if (d < trackBest[k] || nearestBlob[k] < 0) {
                trackBest[k] = d;
                nearestBlob[k] = b;
            }
            if (d < blobBest[b] || nearestTrack[b] < 0) {
                blobBest[b] = d;
                nearestTrack[b] = k;
            }
        }
    std::vector<uint8_t> updated(nt, 0), dropped(nt, 0), used(nb, 0);
    std::vector<int> fresh;
    for (int b = 0; b < nb; ++b) {
        if (blobOverlaps[b] == 0) {
            fresh.push_back(b);
            used[b] = 1;
        } else if (blobOverlaps[b] > 1) {
            const int k = nearestTrack[b];
            if (!updated[k]) {
                takeBlob(t.tracks[t.liveTracks[k]], t.blobs[b]);
                updated[k] = 1;
                used[b] = 1;
            }
            for (int o = 0; o < nt; ++o)
                if (o != k && pair[std::size_t(b) * nt + o] && trackOverlaps[o] == 1 && !updated[o]) {
                    dropped[o] = 1;
                    updated[o] = 1;
                }
        }
    }
    for (int k = 0; k < nt; ++k) {
        if (updated[k])
            continue;
        MotionTrack& tr = t.tracks[t.liveTracks[k]];
        // The only overlapping blob is the nearest one.
        if (trackOverlaps[k] == 1) {
            const int b = nearestBlob[k];
            takeBlob(tr, t.blobs[b]);
            used[b] = 1;
            updated[k] = 1;
            continue;
        }
        int best = -1;
        // The track's nearest blob wins whenever it is unused. Otherwise the closest unused
        // overlapping blob is taken.
        for (int b = 0; b < nb; ++b)
            if (pair[std::size_t(b) * nt + k] && !used[b]
                && (best < 0 || b == nearestBlob[k]
                    || (best != nearestBlob[k]
                        && dist[std::size_t(b) * nt + k] < dist[std::size_t(best) * nt + k])))
                best = b;
        if (best < 0) {
            dropped[k] = 1;
            continue;
        }
        for (int b = 0; b < nb; ++b)
            if (pair[std::size_t(b) * nt + k] && !used[b]) {
                used[b] = 1;
                if (b == best)
                    takeBlob(tr, t.blobs[b]);
                else
                    fresh.push_back(b);
            }
        updated[k] = 1;
    }
    std::vector<int> live;
    for (int k = 0; k < nt; ++k) {
        // Dropped tracks are reset to inactive before new ones are placed, so their slots can be
        // reused in the same call.
        if (dropped[k])
            t.tracks[t.liveTracks[k]] = MotionTrack {};
        else
            live.push_back(t.liveTracks[k]);
    }
    for (int b : fresh) {
        int slot = -1;
        for (int s = 0; s < kMaxTracks; ++s)
            if (!t.tracks[s].active) {
                slot = s;
                break;
            }
        // With all kMaxTracks slots in use, the remaining new blobs get no track.
        if (slot < 0)
            break;
        MotionTrack& tr = t.tracks[slot];
        tr = MotionTrack {};
        tr.active = true;
        tr.firstFrame = t.frameCount;
        takeBlob(tr, t.blobs[b]);
        live.push_back(slot);
    }
    t.liveTracks = std::move(live);
    t.trackCount = int32_t(t.liveTracks.size());
    for (int k : t.liveTracks) {
        t.tracks[k].positionX = t.tracks[k].blob.meanX;
        t.tracks[k].positionY = t.tracks[k].blob.meanY;
    }
}

// Runs only on swap pictures. A foreground pixel in a counted block blends slowly (1/32), while
// one in a zeroed noise block blends at 1/8 and raises its threshold by 10. A background pixel
// blends at 1/8 and lowers its threshold toward 15. Example: background 100 and current 132 give
// 101 slowly or 104 at 1/8.
void updateBackground(MotionTracker& t)
{
    for (int y = 0; y < t.usedHeight; ++y) {
        const std::size_t row = std::size_t(y) * t.planeWidth;
        const uint32_t* sums = t.blockSums.data() + std::size_t(y >> 2) * t.blockColumns;
        for (int x = 0; x < t.usedWidth; ++x) {
            const std::size_t i = row + x;
            const int cur = t.current[i];
            int bg = t.background[i];
            int th = t.threshold[i];
            if (t.foreground[i]) {
                if (sums[x >> 2] != 0) {
                    bg = (31 * bg + cur + 16) / 32;
                } else {
                    bg = (7 * bg + cur + 4) / 8;
                    // The cap at 245 keeps the threshold at or below 255.
                    if (th <= 245)
                        th += 10;
                }
            } else if (th > 15) {
                bg = (7 * bg + cur + 4) / 8;
                th -= 1;
            }
            t.background[i] = uint8_t(bg);
            t.threshold[i] = uint8_t(th);
            // The strong threshold sits 40 above and saturates at 255 once the threshold passes
            // 215.
            t.strongThreshold[i] = th > 215 ? 255 : uint8_t(th + 40);
        }
    }
}

} // namespace

// The height comes first here, unlike itl_md_reinit. Returns 0 for a non-positive size or a failed
// allocation. Example: 352 x 240 gives shifts 1 and 1, a 176 x 120 plane and 44 x 30 = 1320
// blocks, and 704 x 480 gives the same plane with shifts 2 and 2.
int itl_md_init(int32_t height, int32_t width, MotionTracker& t)
{
    if (width <= 0 || height <= 0)
        return 0;
    static constexpr int32_t kWidths[5] = { 176, 352, 720, 1920, 3840 };
    static constexpr int32_t kHeights[5] = { 144, 288, 576, 1200, 2880 };
    // Releasing first discards planes sized for an earlier picture.
    itl_md_release(t);
    t.frameCount = 0;
    t.cycleCount = 0;
    t.width = width;
    t.height = height;
    t.hShift = shiftFor(width, kWidths);
    t.vShift = shiftFor(height, kHeights);
    t.planeWidth = width >> t.hShift;
    t.planeHeight = height >> t.vShift;
    t.planePixels = t.planeWidth * t.planeHeight;
    t.blockColumns = t.planeWidth >> 2;
    t.blockRows = t.planeHeight >> 2;
    t.blockCount = t.blockColumns * t.blockRows;
    // Rounds down to whole 4-pixel blocks, so scans never run past the block grid.
    t.usedWidth = t.planeWidth & ~3;
    t.usedHeight = t.planeHeight & ~3;
    try {
        const std::size_t n = std::size_t(t.planePixels);
        for (auto* plane : { &t.current, &t.background, &t.background2, &t.foreground, &t.strong,
                 &t.threshold, &t.strongThreshold })
            plane->assign(n, 0);
        t.blockSums.assign(std::size_t(t.blockCount), 0);
        t.liveTracks.reserve(kMaxTracks);
        prepareSamples(t);
    } catch (const std::bad_alloc&) {
        itl_md_release(t);
        return 0;
    }
    clearTables(t);
    t.ready = true;
    return 1;
}

// Frees the planes but leaves the blob and track tables. Returns 1 only if the tracker was ready.
int itl_md_release(MotionTracker& t)
{
    const bool was = t.ready;
    for (auto* plane : { &t.current, &t.background, &t.background2, &t.foreground, &t.strong, &t.threshold,
             &t.strongThreshold })
        *plane = {};
    t.blockSums = {};
    t.ready = false;
    return was ? 1 : 0;
}

int itl_md_reinit(MotionTracker& t, int32_t width, int32_t height)
{
    if (!t.ready)
        return 0;
    // Same size: the buffers are kept, but with the counter at 0 the next picture reseeds the
    // background and learning starts over.
    if (width == t.width && height == t.height) {
        t.frameCount = 0;
        clearTables(t);
        return 1;
    }
    return itl_md_init(height, width, t);
}

int itl_md_process(MotionTracker& t, const uint8_t* picture)
{
    if (!t.ready || !picture)
        return 0;
    // Counts from 1. Past kFrameWrap it returns to 31, the first detecting picture.
    t.frameCount = t.frameCount >= kFrameWrap ? kLearningFrames + 1 : t.frameCount + 1;
    reduce(t, picture);
    const std::size_t n = std::size_t(t.planePixels);
    // During learning the threshold plane holds a reference picture, not thresholds.
    if (t.frameCount == 1) {
        t.background = t.current;
        t.threshold = t.current;
        t.cycleCount = 0;
        return 1;
    }
    if (t.frameCount <= kLearningFrames) {
        // Only pixels within 10 of the reference feed the background. The reference is refreshed
        // every fifth picture.
        for (std::size_t i = 0; i < n; ++i)
            if (std::abs(int(t.current[i]) - int(t.threshold[i])) <= 10)
                t.background[i] = uint8_t((7 * t.background[i] + t.current[i] + 4) / 8);
        if (++t.cycleCount >= 5) {
            t.threshold = t.current;
            t.cycleCount = 0;
        }
        return 1;
    }
    bool swapForm = t.frameCount % 32 == 0;
    // Picture 31 replaces the learned value with two backgrounds 20 below and 20 above it,
    // clamped. Example: 100 gives 80 and 120, and 10 gives 0 and 30. Swapping is skipped on this
    // picture.
    if (t.frameCount == kLearningFrames + 1) {
        for (std::size_t i = 0; i < n; ++i) {
            const int bg = t.background[i];
            if (bg > 20) {
                t.background2[i] = bg > 235 ? 255 : uint8_t(bg + 20);
                t.background[i] = uint8_t(bg - 20);
            } else {
                t.background2[i] = uint8_t(bg + 20);
                t.background[i] = 0;
            }
        }
        std::fill(t.threshold.begin(), t.threshold.end(), uint8_t(30));
        std::fill(t.strongThreshold.begin(), t.strongThreshold.end(), uint8_t(70));
        swapForm = false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const int cur = t.current[i];
        const int d1 = std::abs(cur - t.background[i]);
        const int d2 = std::abs(cur - t.background2[i]);
        int d;
        // On swap pictures the nearer model is moved into background, with ties going to
        // background2. Otherwise the nearer difference is simply used.
        if (swapForm) {
            if (d1 >= d2) {
                std::swap(t.background[i], t.background2[i]);
                d = d2;
            } else {
                d = d1;
            }
        } else {
            d = std::min(d1, d2);
        }
        t.foreground[i] = d > t.threshold[i] ? 255 : 0;
        t.strong[i] = d > t.strongThreshold[i] ? 255 : 0;
    }
    findBlobs(t);
    if (swapForm)
        updateBackground(t);
    // Every 1500 pictures, a second background more than 40 away moves halfway toward the first.
    // Example: 60 and 120 become 60 and 90.
    if (++t.cycleCount >= kMergeCycle) {
        for (std::size_t i = 0; i < n; ++i)
            if (std::abs(int(t.background[i]) - int(t.background2[i])) > 40)
                t.background2[i] = uint8_t((t.background2[i] + t.background[i] + 1) / 2);
        t.cycleCount = 0;
    }
    // Merging must run before association, so that a track is matched against whole, combined
    // boxes.
    mergeBlobs(t);
    associate(t);
    return 1;
}

int itl_md_track_count(const MotionTracker& t)
{
    // Reports 0 when the tracker is not ready.
    return t.ready ? t.trackCount : 0;
}

MotionTrack* itl_md_track(MotionTracker& t, int index)
{
    // The index counts live tracks in list order, not slots in the track table.
    if (index < 0 || index >= int(t.liveTracks.size()))
        return nullptr;
    return &t.tracks[t.liveTracks[index]];
}

} // namespace kernel::analytics::tracker
