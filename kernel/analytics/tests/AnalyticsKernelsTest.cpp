// The analysis kernels on hand-made pictures: grid geometry, thresholds, erosion and
// dilation, tamper and object-loss sizing, and the tripwire crossing rules.
#include "kernel/analytics/handlers/MaliciousAttackHandlerSet.h"
#include "kernel/analytics/handlers/MotionContextTable.h"
#include "kernel/analytics/motion/MotionCore.h"
#include "kernel/analytics/objectloss/ObjectLossKernels.h"
#include "kernel/analytics/tamper/TamperKernels.h"
#include "kernel/analytics/tripwire/TripwireGeometry.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kernel::analytics;

namespace {

// Every byte of every 3-byte pixel is v.
std::vector<uint8_t> flatPicture(int w, int h, uint8_t v)
{
    return std::vector<uint8_t>(std::size_t(w) * h * 3, v);
}

// Fills the half-open rectangle [x0, x1) x [y0, y1). w is the picture width and gives the row
// stride.
void paint(std::vector<uint8_t>& pic, int w, int x0, int y0, int x1, int y1, uint8_t v)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int k = 0; k < 3; ++k)
                pic[(std::size_t(y) * w + x) * 3 + k] = v;
}

} // namespace

TEST(MotionGrid, SizesAndLimits)
{
    struct Case {
        int w, h;
        bool ok;
        int cols, rows, cellW, cellH, remW;
    };
    // A 700-wide picture keeps 21 columns of 32 and 700 - 672 = 28 pixels over. A 6400-wide
    // picture fits exactly as 25 cells of 256. The cases 31 wide, 24 high and 6401 wide are
    // expected to have no grid.
    const Case cases[] = {
        { 704, 480, true, 22, 15, 32, 32, 0 },
        { 352, 240, true, 22, 15, 16, 16, 0 },
        { 700, 480, true, 21, 15, 32, 32, 28 },
        { 6400, 1944, true, 25, 15, 256, 128, 0 },
        { 31, 480, false, 0, 0, 0, 0, 0 },
        { 704, 24, false, 0, 0, 0, 0, 0 },
        { 6401, 480, false, 0, 0, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        const auto g = motion::MD_GetGridInfo(c.w, c.h);
        ASSERT_EQ(g.has_value(), c.ok) << c.w << "x" << c.h;
        if (!g)
            continue;
        EXPECT_EQ(g->columns, c.cols);
        EXPECT_EQ(g->rows, c.rows);
        EXPECT_EQ(1 << g->log2CellWidth, c.cellW);
        EXPECT_EQ(1 << g->log2CellHeight, c.cellH);
        EXPECT_EQ(g->remainderWidth, c.remW);
    }
    // Padding is expected to round the width up to the next whole 32-pixel cell (704) and to leave
    // the height alone.
    int w = 700, h = 480;
    EXPECT_EQ(motion::MD_PadToGrid(w, h), 1);
    EXPECT_EQ(w, 704);
    EXPECT_EQ(h, 480);
}

// Expected thresholds for a 704 x 480 picture at chosen sensitivities. Values above 100 are
// expected to act as 100.
TEST(MotionThreshold, SensitivityTableHasNoImpossibleStep)
{
    const int64_t p = 704 * 480;
    struct Case {
        int s;
        int64_t threshold;
    };
    const Case cases[] = { { 0, 0 }, { 25, 37500 }, { 49, 9722 }, { 50, 5280 }, { 51, 5280 }, { 75, 4166 },
        { 100, 1041 }, { 150, 1041 } };
    for (const auto& c : cases) {
        const int64_t t = handlers::MotionContextTable::thresholdFor(c.s, p);
        if (c.s == 0)
            EXPECT_EQ(t, handlers::MotionContextTable::thresholdFor(1, p)); // 0 acts as 1
        else
            EXPECT_EQ(t, c.threshold) << "sensitivity " << c.s;
    }
    // Never above the picture, and never rising with the sensitivity from 50 on.
    for (int64_t pixels : { p, int64_t(1280) * 720, int64_t(6400) * 1944 }) {
        // Starting from the value at 50 makes the check at 51 compare against 50.
        int64_t last = handlers::MotionContextTable::thresholdFor(50, pixels);
        for (int s = 1; s <= 100; ++s) {
            const int64_t t = handlers::MotionContextTable::thresholdFor(s, pixels);
            EXPECT_GT(t, 0);
            EXPECT_LE(t, pixels) << "sensitivity " << s;
            if (s > 50) {
                EXPECT_LE(t, last) << "sensitivity " << s;
                last = t;
            }
        }
    }
    // Large pictures: the formula's value, not a wrapped product.
    EXPECT_EQ(handlers::MotionContextTable::thresholdFor(100, int64_t(6400) * 1944),
        (12441600 / 2500) * 2500 / 324);
}

// The first call sets the reference, so it reports no change. A 704-wide picture is expected to
// give a 352-wide plane, one plane pixel per 2 x 2 picture pixels.
TEST(MotionCore, StillSceneNothingThenErosionAndDilation)
{
    motion::MotionContext ctx;
    ASSERT_TRUE(motion::MD_Init(ctx, 0, 704, 480));
    motion::MotionPlanes planes;
    ASSERT_TRUE(planes.ensure(std::size_t(ctx.planePixels)));
    EXPECT_EQ(ctx.planeWidth, 352);
    auto still = flatPicture(704, 480, 100);
    EXPECT_EQ(motion::MD_AnalyseFrame(ctx, still.data(), nullptr, planes), 0); // reference
    EXPECT_EQ(motion::MD_AnalyseFrame(ctx, still.data(), nullptr, planes), 0);

    // A single changed plane pixel (2 x 2 picture pixels) is eroded away.
    auto dot = still;
    paint(dot, 704, 100, 100, 102, 102, 250);
    EXPECT_EQ(motion::MD_AnalyseFrame(ctx, dot.data(), nullptr, planes), 0);

    // A 3 x 3 plane block keeps its centre, grown back to 3 x 3 plus the pixels two rows
    // above and below it: 11 plane pixels, 4 picture pixels each.
    motion::MotionContext c2;
    // A fresh context, so the history of the dot frame cannot affect the block result.
    motion::MotionPlanes p2;
    ASSERT_TRUE(motion::MD_Init(c2, 0, 704, 480));
    ASSERT_TRUE(p2.ensure(std::size_t(c2.planePixels)));
    c2.updateFrequency = 100;
    motion::MD_AnalyseFrame(c2, still.data(), nullptr, p2);
    auto block = still;
    paint(block, 704, 200, 200, 206, 206, 250);
    EXPECT_EQ(motion::MD_AnalyseFrame(c2, block.data(), nullptr, p2), 11 * 4);
}

TEST(MotionCore, RestartCarriesTheRegionToTheNewGrid)
{
    struct Case {
        int w, h;
        int excludedColumns;
    };
    // The excluded region is columns 0 to 10 of a 32-stride mask, the left half of the 22-column
    // 704 x 480 grid. It should stay the left half after a restart: 11 of 22 columns at 352 x 240
    // and 10 of 20 at 640 x 480.
    for (const Case c : { Case { 352, 240, 11 }, Case { 640, 480, 10 } }) {
        motion::MotionContext ctx;
        ASSERT_TRUE(motion::MD_Init(ctx, 0, 704, 480));
        motion::CellGrid mask;
        mask.fill(1);
        for (int r = 0; r < 24; ++r)
            for (int col = 0; col < 11; ++col)
                mask[r * 32 + col] = 0;
        motion::MD_SetROIMask(ctx, mask);
        ASSERT_TRUE(motion::MD_Restart(ctx, c.w, c.h, 0, 0, false, false));
        int excluded = 0;
        for (int col = 0; col < ctx.gridColumns; ++col)
            excluded += ctx.roiMask[5 * 32 + col] == 0;
        EXPECT_EQ(excluded, c.excludedColumns) << c.w;
        // Checks the exact edge between excluded and included cells in row 5.
        EXPECT_EQ(ctx.roiMask[5 * 32 + c.excludedColumns - 1], 0);
        EXPECT_EQ(ctx.roiMask[5 * 32 + c.excludedColumns], 1);
    }
}

TEST(MotionCore, HoldMethodForgetsAStillAreaAfterUnionFrames)
{
    motion::MotionContext ctx;
    ASSERT_TRUE(motion::MD_Init(ctx, 0, 704, 480));
    motion::MotionPlanes planes;
    ASSERT_TRUE(planes.ensure(std::size_t(ctx.planePixels)));
    auto a = flatPicture(704, 480, 100);
    auto b = a;
    paint(b, 704, 64, 64, 256, 256, 200);
    EXPECT_EQ(motion::MD_AnalyseFrameHold(ctx, a.data(), nullptr, planes), 0);
    EXPECT_GT(motion::MD_AnalyseFrameHold(ctx, b.data(), nullptr, planes), 0);
    int frames = 0;
    // The cap of 20 keeps the loop finite if the area is never forgotten.
    while (motion::MD_AnalyseFrameHold(ctx, b.data(), nullptr, planes) > 0 && frames < 20)
        ++frames;
    EXPECT_EQ(frames, 4); // counted for unionFrames (5) frames in all, then cleared
}

TEST(TamperKernels, SizingAndSensitivity)
{
    tamper::TamperContext c;
    std::size_t size = 0;
    // For 704 x 480 with shifts of 3: 11 x 7 blocks of 8 x 8 plane pixels. The thresholds are 64 *
    // 1600 / 100 = 1024, 64 * 20 / 100 = 12 and 77 * 50 / 100 = 38.
    ASSERT_TRUE(tamper::itl_ma_size(704, 1, c, 480, size));
    EXPECT_EQ(c.blockCount, 77);
    EXPECT_EQ(c.blockWidth, 8);
    EXPECT_EQ(c.planeWidth, 88);
    EXPECT_EQ(c.planeHeight, 56);
    EXPECT_EQ(c.blockPixelThreshold, 12);
    EXPECT_EQ(c.textureThreshold, 1024);
    EXPECT_EQ(c.changedBlockThreshold, 38);
    EXPECT_EQ(size, std::size_t(77 + 5 * 88 * 56));
    EXPECT_TRUE(tamper::itl_ma_set_sensitivity(100, c));
    EXPECT_EQ(c.changedBlockThreshold, 0);
    EXPECT_TRUE(tamper::itl_ma_set_sensitivity(0, c));
    EXPECT_EQ(c.changedBlockThreshold, 77);
    // Rejected values must leave the threshold of 77 from the last valid call.
    EXPECT_FALSE(tamper::itl_ma_set_sensitivity(101, c));
    EXPECT_FALSE(tamper::itl_ma_set_sensitivity(-1, c));
    tamper::TamperContext tiny;
    size = 0;
    EXPECT_FALSE(tamper::itl_ma_size(32, 1, tiny, 32, size)); // blocks smaller than a plane pixel
}

TEST(TamperKernels, LearnsThenCountsACoveredLens)
{
    // Vertical stripes 4 pixels wide every 16 pixels give the scene texture. The test expects ten
    // learning frames that report 0.
    handlers::MaliciousAttackHandlerSet set(1);
    ASSERT_EQ(set.open(1, 352, 240), 0);
    std::vector<uint8_t> scene = flatPicture(352, 240, 60);
    for (int x = 0; x < 352; x += 16)
        paint(scene, 352, x, 0, x + 4, 240, 200);
    const auto black = flatPicture(352, 240, 0);
    handlers::ITLTimeStamp t { 1, 0, 352, 240 };
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(set.analyse(1, 352, 240, scene.data(), t), 0) << "learning frame " << i + 1;
    EXPECT_EQ(set.analyse(1, 352, 240, scene.data(), t), 0);
    // The result is expected to rise by one per covered frame and to fall by one per normal frame
    // afterwards.
    EXPECT_EQ(set.analyse(1, 352, 240, black.data(), t), 1);
    EXPECT_EQ(set.analyse(1, 352, 240, black.data(), t), 2);
    EXPECT_EQ(set.analyse(1, 352, 240, scene.data(), t), 1);
    EXPECT_EQ(set.analyse(1, 352, 240, scene.data(), t), 0);
}

TEST(ObjectLossKernels, RegionGeometry)
{
    objectloss::ObjectLossTable t(2);
    ASSERT_TRUE(objectloss::itl_ol_open(t, 0, 704, 480, 0));
    // A full-frame region on 704 x 480 is expected to give 44 x 30 = 1320 samples and a threshold
    // of 1320 / 5 = 264.
    ASSERT_TRUE(objectloss::itl_ol_define_region(t, 0, 0, 1, 1, 0, 0));
    const auto& r = t.channel(0)->regions[0];
    EXPECT_EQ(r.shiftX, 4);
    EXPECT_EQ(r.shiftY, 4);
    EXPECT_EQ(r.endX, 688);
    EXPECT_EQ(r.endY, 464);
    EXPECT_EQ(r.columns, 44);
    EXPECT_EQ(r.rows, 30);
    EXPECT_EQ(r.sampleCount, 1320);
    EXPECT_EQ(r.threshold, 264);
    // Regions narrower than 16 picture pixels are expected to be rejected.
    EXPECT_FALSE(objectloss::itl_ol_define_region(t, 100 / 704.0, 0.2, 115 / 704.0, 0.6, 0, 1)); // 15 wide
    ASSERT_TRUE(objectloss::itl_ol_define_region(t, 100 / 704.0, 0.2, 116 / 704.0, 0.6, 0, 1));
    EXPECT_EQ(t.channel(0)->regions[1].shiftX, 1);
    EXPECT_EQ(t.channel(0)->regions[1].columns, 11);
    for (int s : { 0, 7, 33, 50, 64, 100 })
        EXPECT_EQ(objectloss::itl_ol_sensitivity_from(objectloss::itl_ol_fraction(s)) % 5, 0);
    EXPECT_EQ(objectloss::itl_ol_sensitivity_from(0.2), 50);
    EXPECT_EQ(objectloss::itl_ol_sensitivity_from(0.01), 100);
    EXPECT_EQ(objectloss::itl_ol_sensitivity_from(0.9), 0);
}

TEST(TripwireGeometry, VerticalLineCountsOnceEachWayAndIgnoresSmallOrSideways)
{
    tripwire::TripwireLines lines {};
    // A vertical line at x = 352 on a 704-wide picture, expected to have a minimum distance of 28.
    ASSERT_EQ(tripwire::itl_tw_set_line(lines, 0, 704, 480, 0.5, 0.0, 0.5, 1.0, 0.0), 1);
    EXPECT_EQ(lines[0].segment.minDistance, 28);
    auto move = [&](tracker::MotionTrack& tr, int x, int y, int32_t& count) {
        tr.positionX = x;
        tr.positionY = y;
        return tripwire::itl_tw_test_track(lines, tr, 0, count);
    };
    tracker::MotionTrack tr;
    tr.blob.area = 400;
    int32_t count = 0;
    // Left to right: counted once, out of the reference side (left, where the reference point is).
    EXPECT_FALSE(move(tr, 100, 200, count));
    // 340 is 12 pixels from the line, inside the minimum distance, so the move is not counted yet.
    EXPECT_FALSE(move(tr, 340, 200, count));
    EXPECT_TRUE(move(tr, 500, 200, count));
    // The sign gives the direction: -1 for leaving the reference side, then 1 for the move back.
    EXPECT_EQ(count, -1);
    EXPECT_FALSE(move(tr, 600, 200, count));
    // And back: positive.
    EXPECT_TRUE(move(tr, 300, 210, count));
    EXPECT_EQ(count, 1);

    // Along the line within the minimum distance: never counted.
    tracker::MotionTrack along;
    along.blob.area = 400;
    for (int y = 10; y < 470; y += 20)
        EXPECT_FALSE(move(along, y % 40 == 10 ? 340 : 365, y, count));
    // Too small an object.
    tracker::MotionTrack small;
    // An area of 191 is below the size the test expects to be counted; 400 passes.
    small.blob.area = 191;
    EXPECT_FALSE(move(small, 100, 200, count));
    EXPECT_FALSE(move(small, 600, 200, count));
    // Beyond the end of a short segment: flags reset, not counted.
    tripwire::TripwireLines shortLine {};
    // The segment runs from y 0 to 240, so points at y 400 lie past its end.
    tripwire::itl_tw_set_line(shortLine, 0, 704, 480, 0.5, 0.0, 0.5, 0.5, 0.0);
    tracker::MotionTrack below;
    below.blob.area = 400;
    auto step = [&](int x, int y) {
        below.positionX = x;
        below.positionY = y;
        return tripwire::itl_tw_test_track(shortLine, below, 0, count);
    };
    EXPECT_FALSE(step(100, 100));
    EXPECT_FALSE(step(100, 400)); // below the segment's end
    EXPECT_FALSE(step(600, 400));
    EXPECT_FALSE(step(600, 100));
}

TEST(TripwireGeometry, RescaledLineKeepsItsPlaceAndDirection)
{
    tripwire::TripwireLines lines {};
    // On 704 x 480 the ends are (176, 48) and (528, 432). After halving the picture they should be
    // exactly half of those.
    tripwire::itl_tw_set_line(lines, 0, 704, 480, 0.25, 0.1, 0.75, 0.9, 1.0);
    const int side = lines[0].segment.referenceSide;
    tripwire::itl_tw_rescale_lines(lines, 352, 240);
    EXPECT_EQ(lines[0].segment.x1, 88);
    EXPECT_EQ(lines[0].segment.y1, 24);
    EXPECT_EQ(lines[0].segment.x2, 264);
    EXPECT_EQ(lines[0].segment.y2, 216);
    EXPECT_EQ(lines[0].segment.referenceSide, side);
}

TEST(MotionTracker, FollowsAMovingBoxAfterLearning)
{
    tracker::MotionTracker t;
    // Height comes before width. The plane is expected to be half the picture, 176 wide, and the
    // block grid 44 columns, 352 / 8.
    ASSERT_EQ(tracker::itl_md_init(240, 352, t), 1);
    EXPECT_EQ(t.planeWidth, 176);
    EXPECT_EQ(t.blockColumns, 44);
    auto bg = flatPicture(352, 240, 60);
    for (int i = 0; i < 40; ++i) {
        auto pic = bg;
        if (i >= 30)
            paint(pic, 352, 20 + (i - 30) * 8, 100, 60 + (i - 30) * 8, 140, 230);
        tracker::itl_md_process(t, pic.data());
        if (i < 30) {
            EXPECT_EQ(t.blobCount, 0) << "learning frame " << i + 1;
        }
    }
    ASSERT_EQ(tracker::itl_md_track_count(t), 1);
    const auto* track = tracker::itl_md_track(t, 0);
    EXPECT_GT(track->blob.area, 192);
    EXPECT_NEAR(track->positionX, 20 + 9 * 8 + 20, 16);
    EXPECT_NEAR(track->positionY, 120, 16);
}
