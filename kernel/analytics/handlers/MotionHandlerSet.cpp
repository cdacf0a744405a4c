/*
 * Motion and tripwire handler sets that adapt the handler interface to one shared
 * MotionContextTable entry per channel, addressed by channel index 1..count. A motion entry is set
 * up by its first region record and a tripwire entry by open; until then analyse and setParams
 * return -1. Both analyse paths call the table's pictureStep while holding the entry's busy flag,
 * so while one set analyses an entry the other gets -1. The tripwire set then turns the motion
 * tracker's tracks into per-line crossing counts, which regionLevel reads back.
 */
#include "kernel/analytics/handlers/MotionHandlerSet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kernel::analytics::handlers {

namespace {

// Holds the entry for one set's analysis; refuses while the other set holds it.
class BusyGuard {
public:
    // Takes the flag only if it is 0, swapping in `who` in one atomic step, so two sets cannot
    // both see the entry as free.
    BusyGuard(ITLMotionContext& e, int who)
        : e_(e)
    {
        int expected = 0;
        held_ = e_.busy.compare_exchange_strong(expected, who);
    }
    // Releases only a flag this guard took; a refused guard leaves the other set's claim in place.
    ~BusyGuard()
    {
        if (held_)
            e_.busy.store(0);
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
    bool held() const { return held_; }

private:
    ITLMotionContext& e_;
    bool held_ = false;
};

// Keeps sensitivity in 1..100: 0 becomes 1 and 150 becomes 100.
uint8_t clampSensitivity(int s)
{
    return uint8_t(std::clamp(s, 1, 100));
}

} // namespace

int MotionHandlerSet::open(int index, int32_t, int32_t)
{
    return table_->entry(index) ? 0 : -1;
}

void MotionHandlerSet::close(int index)
{
    table_->close(index);
}

// Returns -1 if the entry is not set up or the tripwire set holds it; otherwise it returns
// pictureStep's 1, 0 or -1.
int MotionHandlerSet::analyse(
    int index, int32_t width, int32_t height, const uint8_t* picture, const ITLTimeStamp& t)
{
    ITLMotionContext* e = table_->entry(index);
    if (!e || !e->setUp)
        return -1;
    BusyGuard busy(*e, kBusyMotion);
    if (!busy.held())
        return -1;
    return table_->pictureStep(index, width, height, picture, t);
}

// Needs a set-up entry with a motion context, so on the motion set it only succeeds after
// setRegion.
int MotionHandlerSet::setParams(int index, const settings::ITLSettingsRow& row)
{
    ITLMotionContext* e = table_->entry(index);
    if (!e || !e->setUp || !e->motion)
        return -1;
    e->sensitivity = clampSensitivity(row.Sensitivity);
    // The pixel count is formed in 64 bits, so even the largest allowed picture cannot overflow
    // the product.
    e->threshold = MotionContextTable::thresholdFor(e->sensitivity, int64_t(e->width) * e->height);
    e->motion->displayFlags = 0;
    // A noise threshold of 0 would count every pixel as changed, even in a still scene.
    e->motion->noiseThreshold = std::max(1, row.AlarmLevel);
    // History becomes the number of frames between reference refreshes in MD_AnalyseFrame.
    e->motion->updateFrequency = row.History;
    return 0;
}

// Rejects records of another kind, a missing mask or a zero size, and then returns -1 before
// changing anything.
int MotionHandlerSet::setRegion(int index, const RegionRecord& record)
{
    const auto* r = std::get_if<MotionRegionRecord>(&record);
    ITLMotionContext* e = table_->entry(index);
    if (!r || !e || !r->mask || r->width == 0 || r->height == 0)
        return -1;
    // The first accepted record sets up the entry at the record's picture size; later records only
    // replace the mask.
    if (!e->setUp && table_->setUp(index, r->width, r->height) != 0)
        return -1;
    e->regionMask = *r->mask;
    motion::MD_SetROIMask(*e->motion, e->regionMask);
    return 0;
}

// Writes nothing if the span is shorter than kExtensionBytes; otherwise it zeroes those bytes
// first, so cells outside the grid read as 0.
void MotionHandlerSet::fillExtension(int index, int, std::span<uint8_t> ext)
{
    ITLMotionContext* e = table_->entry(index);
    if (!e || ext.size() < kExtensionBytes)
        return;
    std::memset(ext.data(), 0, kExtensionBytes);
    ext[0] = e->gridColumns;
    ext[1] = e->gridRows;
    ext[2] = e->horizontalRest;
    ext[3] = e->verticalRest;
    // Clamped so a grid larger than the fixed layout cannot write past its rows or columns.
    const int cols = std::min<int>(e->gridColumns, motion::kGridColumns);
    const int rows = std::min<int>(e->gridRows, motion::kGridRows);
    // The destination rows have a fixed stride of kGridColumns bytes after the 4 header bytes,
    // while cellAlarm is read packed with a stride of the grid's own column count.
    for (int r = 0; r < rows; ++r)
        std::memcpy(
            ext.data() + 4 + r * motion::kGridColumns, e->cellAlarm.data() + r * cols, std::size_t(cols));
}

// Unlike the motion set, sets up the entry here from the open size if it is not yet set up.
int TripwireHandlerSet::open(int index, int32_t width, int32_t height)
{
    ITLMotionContext* e = table_->entry(index);
    if (!e)
        return -1;
    if (!e->setUp && table_->setUp(index, width, height) != 0)
        return -1;
    e->tripwireMode = true;
    return 0;
}

void TripwireHandlerSet::close(int index)
{
    table_->close(index);
}

int TripwireHandlerSet::analyse(
    int index, int32_t width, int32_t height, const uint8_t* picture, const ITLTimeStamp& t)
{
    ITLMotionContext* e = table_->entry(index);
    if (!e || !e->setUp)
        return -1;
    BusyGuard busy(*e, kBusyTripwire);
    if (!busy.held())
        return -1;
    if (table_->pictureStep(index, width, height, picture, t) < 0)
        return -1;
    // Counts are cleared on every successful picture, so regionLevel reports only the latest
    // picture's crossings.
    e->crossings.fill(0);
    int total = 0;
    tracker::MotionTracker& tr = e->motion->tracker;
    const int n = tracker::itl_md_track_count(tr);
    for (int k = 0; k < n; ++k) {
        tracker::MotionTrack* track = tracker::itl_md_track(tr, k);
        if (!track)
            continue;
        for (int line = 0; line < tripwire::kLines; ++line) {
            int32_t count = 0;
            // The line test gives a signed count whose sign is the crossing side.
            if (!tripwire::itl_tw_test_track(e->lines, *track, line, count))
                continue;
            const int32_t dir = e->direction[line];
            // Direction bit 1 accepts positive counts and bit 2 negative ones: 3 counts both, 0
            // neither. For example, direction 2 with count -1 is counted.
            if ((count > 0 && (dir & 1)) || (count < 0 && (dir & 2))) {
                ++e->crossings[line];
                ++total;
            }
        }
    }
    if (total != 0)
        std::printf("\t CH %d time %u:%u Event %d\n", index, t.seconds, t.milliseconds, total);
    return total;
}

int TripwireHandlerSet::setParams(int index, const settings::ITLSettingsRow& row)
{
    ITLMotionContext* e = table_->entry(index);
    if (!e || !e->setUp || !e->motion)
        return -1;
    e->sensitivity = clampSensitivity(row.Sensitivity);
    e->threshold = MotionContextTable::thresholdFor(e->sensitivity, int64_t(e->width) * e->height);
    // Turns on the tracker feed in MD_AnalyseFrameTracked, which supplies the tracks that analyse
    // tests.
    e->motion->trackingEnabled = true;
    return 0;
}

int TripwireHandlerSet::setRegion(int index, const RegionRecord& record)
{
    const auto* r = std::get_if<TripwireRegionRecord>(&record);
    ITLMotionContext* e = table_->entry(index);
    if (!r || !e || !e->setUp || !e->motion)
        return -1;
    // Return codes: -1 for a missing record or entry, -2 for an id above 3, and -3 for an id below
    // 1 or a line the geometry rejects.
    if (r->id > 3)
        return -2;
    // 1 when both coordinate differences have the same sign, e.g. (10,10)-(50,40) gives
    // (-40)*(-30) > 0; 0 when the signs differ or either difference is zero.
    const double slopeFlag = (r->x1 - r->x2) * (r->y1 - r->y2) > 0 ? 1.0 : 0.0;
    if (r->id < 1
        || !tripwire::itl_tw_set_line(
            e->lines, r->id - 1, e->motion->width, e->motion->height, r->x1, r->y1, r->x2, r->y2, slopeFlag))
        return -3;
    e->direction[r->id - 1] = r->direction;
    return 0;
}

int TripwireHandlerSet::regionLevel(int index, int line)
{
    ITLMotionContext* e = table_->entry(index);
    if (!e || line < 1 || line > tripwire::kLines)
        return -1;
    return e->crossings[line - 1];
}

} // namespace kernel::analytics::handlers
