/*
 * Object-loss handler set that keeps per-channel opened state and picture size and forwards work
 * to the object-loss kernel table. Channel indices 1..count and region ids 1..kRegions are
 * converted to the kernel's 0-based indices. regionAlarm pauses a region, resetAlarm clears its
 * counters and unpauses it, and fillExtension reports the paused regions' pixel rectangles as
 * fixed 20-byte records.
 */
#include "kernel/analytics/handlers/ObjectLossHandlerSet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kernel::analytics::handlers {

namespace {

// Writes the low `bytes` bytes of v in little-endian order, e.g. v = 258 with 2 bytes gives
// out[at] = 2 and out[at+1] = 1.
void putLe(std::span<uint8_t> out, std::size_t at, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}

} // namespace

ObjectLossHandlerSet::ObjectLossHandlerSet(int channels)
    : entries_(std::size_t(channels))
    , table_(channels)
{
}

ObjectLossHandlerSet::Entry* ObjectLossHandlerSet::entry(int index)
{
    return index >= 1 && index <= int(entries_.size()) ? &entries_[std::size_t(index) - 1] : nullptr;
}

// Opening an opened entry returns 0 without calling the kernel again. A failed kernel open leaves
// the entry closed.
int ObjectLossHandlerSet::open(int index, int32_t width, int32_t height)
{
    Entry* e = entry(index);
    if (!e)
        return -1;
    if (e->opened)
        return 0;
    if (!objectloss::itl_ol_open(table_, index - 1, width, height, 0))
        return -1;
    e->width = width;
    e->height = height;
    e->opened = true;
    return 0;
}

void ObjectLossHandlerSet::close(int index)
{
    Entry* e = entry(index);
    if (!e || !e->opened)
        return;
    objectloss::itl_ol_close(table_, index - 1);
    e->opened = false;
}

int ObjectLossHandlerSet::analyse(
    int index, int32_t w, int32_t h, const uint8_t* picture, const ITLTimeStamp&)
{
    Entry* e = entry(index);
    if (!e)
        return -1;
    // A first picture on an unopened entry only records its size and marks the entry opened.
    if (!e->opened) {
        e->opened = true;
        e->width = w;
        e->height = h;
    } else if (w != e->width || h != e->height) {
        if (!objectloss::itl_ol_resize(table_, index - 1, w, h))
            return -1;
        e->width = w;
        e->height = h;
    }
    return objectloss::itl_ol_analyse(table_, index - 1, picture) ? 1 : 0;
}

int ObjectLossHandlerSet::setParams(int index, const settings::ITLSettingsRow&)
{
    return entry(index) ? 0 : -1;
}

int ObjectLossHandlerSet::setRegion(int index, const RegionRecord& record)
{
    const auto* r = std::get_if<ObjectLossRegionRecord>(&record);
    if (!r || !entry(index) || r->id < 1 || r->id > objectloss::kRegions)
        return -1;
    // A bottom-right corner of (0,0) clears region id instead of defining it.
    if (r->rightBottomX == 0 && r->rightBottomY == 0) {
        objectloss::itl_ol_clear_region(table_, index - 1, r->id - 1);
        return 0;
    }
    if (r->width == 0 || r->height == 0)
        return -1;
    // Corners are passed as fractions of the record's picture size, e.g. leftTopX 160 with width
    // 640 gives 0.25.
    const double w = r->width, h = r->height;
    return objectloss::itl_ol_define_region(table_, r->leftTopX / w, r->leftTopY / h, r->rightBottomX / w,
               r->rightBottomY / h, index - 1, r->id - 1)
        ? 0
        : -1;
}

int ObjectLossHandlerSet::resetAlarm(int index, int region)
{
    Entry* e = entry(index);
    if (!e)
        return -1;
    // An unopened entry, or a region outside 1..kRegions, returns 0 without changes.
    if (!e->opened)
        return 0;
    std::printf("[ITL] itl_ol_resetAlarm %d\n", index);
    objectloss::ObjectLossChannel* c = table_.channel(index - 1);
    if (c && region >= 1 && region <= objectloss::kRegions) {
        auto& r = c->regions[std::size_t(region) - 1];
        r.frameCount = 0;
        r.alarmCount = 0;
        r.paused = false;
    }
    return 0;
}

// Returns -1 for an unknown or unopened channel and 0 for a region outside 1..kRegions. Otherwise
// it returns the region's alarm count if the region is active, else -1.
int ObjectLossHandlerSet::regionLevel(int index, int region)
{
    Entry* e = entry(index);
    if (!e || !e->opened)
        return -1;
    objectloss::ObjectLossChannel* c = table_.channel(index - 1);
    if (!c || region < 1 || region > objectloss::kRegions)
        return 0;
    const auto& r = c->regions[std::size_t(region) - 1];
    return r.active ? r.alarmCount : -1;
}

void ObjectLossHandlerSet::regionAlarm(int index, int region)
{
    Entry* e = entry(index);
    objectloss::ObjectLossChannel* c = table_.channel(index - 1);
    if (e && e->opened && c && region >= 1 && region <= objectloss::kRegions)
        c->regions[std::size_t(region) - 1].paused = true;
}

// Each paused region k < count that fits whole in the span gives one record: left, top, right and
// bottom as 4 bytes each, the 1-based id in 2 bytes, then 2 zero bytes.
void ObjectLossHandlerSet::fillExtension(int index, int count, std::span<uint8_t> ext)
{
    std::size_t at = 0;
    objectloss::ObjectLossChannel* c = table_.channel(index - 1);
    for (int k = 0; k < count && (at + kObjectLossEntryBytes) <= ext.size(); ++k) {
        if (!c || k >= objectloss::kRegions || !c->regions[k].paused)
            continue;
        objectloss::PixelRect rect;
        if (!objectloss::itl_ol_region_rect(table_, index - 1, k, rect))
            continue;
        std::printf("[ITL] OL ch %d, %d, get ROI %d, %d, %d, %d\n", index, k + 1, rect.left, rect.top,
            rect.right, rect.bottom);
        putLe(ext, at, uint32_t(rect.left), 4);
        putLe(ext, at + 4, uint32_t(rect.top), 4);
        putLe(ext, at + 8, uint32_t(rect.right), 4);
        putLe(ext, at + 12, uint32_t(rect.bottom), 4);
        putLe(ext, at + 16, uint32_t(k + 1), 2);
        putLe(ext, at + 18, 0, 2);
        at += kObjectLossEntryBytes;
    }
    // Zeroes the rest of count records, capped at the span size. For example, with count 3, a
    // 60-byte span and only region 2 paused, bytes 0..19 hold region 2 and bytes 20..59 are
    // zeroed.
    const std::size_t end = std::min(ext.size(), std::size_t(count) * kObjectLossEntryBytes);
    if (at < end)
        std::memset(ext.data() + at, 0, end - at);
}

} // namespace kernel::analytics::handlers
