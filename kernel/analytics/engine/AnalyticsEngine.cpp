/*
 * Keeps one process-wide analytics engine. For each channel and each of four analysis types it
 * holds a slot with timing and alarm state, plus a handler set that does the picture analysis.
 * ITL_AddUser counts users. ITL_Init opens the settings database, builds the engine once, and
 * opens, configures and activates the channels that the stored settings enable. The last
 * ITL_Release tears everything down. ITL_ProcessFrame runs on decode threads: it holds the engine
 * lock shared and the slot's mutex during analysis, then posts the resulting alarm messages after
 * releasing the slot. The other calls read or reset one slot under the same two locks.
 */
#include "kernel/analytics/engine/AnalyticsEngine.h"

#include "kernel/analytics/handlers/MaliciousAttackHandlerSet.h"
#include "kernel/analytics/handlers/MotionHandlerSet.h"
#include "kernel/analytics/handlers/ObjectLossHandlerSet.h"
#include "kernel/analytics/settings/SettingsStore.h"
#include "kernel/mct/MessageCodes.h"
#include "kernel/mct/MessageFramework.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace kernel::analytics::engine {

namespace {

using handlers::HandlerSet;
namespace st = kernel::analytics::settings;

// Region 0 is the single region of a handler without region levels; regions 1 to 3 belong to a
// handler with them.
constexpr int kTypes = 4;
constexpr int kRegions = 4;
constexpr uint32_t kDefaultAlarmIntervalMs = 5000;

// Gives, per type, the alarm code, the kind word and the message length written into each alarm. A
// table position equals the index that typeIndex returns and the matching entry of
// Engine::handlers.
struct TypeInfo {
    uint32_t type;
    uint32_t alarmCode;
    uint32_t kindWord;
    uint16_t messageLength;
};
constexpr std::array<TypeInfo, kTypes> kTypeTable { {
    { ITL_MOTION, 8193, 2, 1016 },
    { ITL_MALICIOUS_ATTACK, 8194, 0, 248 },
    { ITL_OBJECT_LOSS, 8195, 1, 348 },
    { ITL_TRIPWIRE, 8196, 1, 348 },
} };

// Returns -1 for an unknown type, and every caller then refuses the call.
int typeIndex(uint32_t type)
{
    for (int i = 0; i < kTypes; ++i)
        if (kTypeTable[i].type == type)
            return i;
    return -1;
}

// Zero seconds means unset, so a time stamp in second 0 counts as no time.
struct Time {
    uint32_t seconds = 0;
    uint32_t milliseconds = 0;
    bool set() const { return seconds != 0; }
};

// Gives the signed difference to - from in milliseconds. For example, from 10 s 900 ms to 11 s 100
// ms gives 1000 - 800 = 200. The result is negative when to is earlier.
int64_t msBetween(const Time& from, const Time& to)
{
    return (int64_t(to.seconds) - int64_t(from.seconds)) * 1000 + int64_t(to.milliseconds)
        - int64_t(from.milliseconds);
}

// raised > 0 marks an alarm that, with a handler that supports reset, blocks further alarms until
// ITL_ResetAlarm clears it. lastAlarm is the analysis time of the region's last alarm that passed
// the gate.
struct RegionState {
    uint16_t regionIndex = 0;
    int32_t raised = 0;
    Time lastAlarm;
};

struct Slot {
    std::mutex lock; // analysis on a decode thread against a reset on the control's thread
    // active allows analysis. From then on setParams and setRoi refuse the slot.
    bool active = false;
    uint32_t opened = 0;
    // The least number of milliseconds between two analyses (60, or 250 for tripwire).
    uint16_t minInterval = 0;
    uint16_t handlerIndex = 0;
    Time lastAnalysis;
    uint32_t alarmInterval = 0;
    int typeIndex = 0;
    // Reused for every alarm of the slot: composeAlarm writes the header fields over it and the
    // handler's extension data.
    std::array<uint8_t, kMessageBlockBytes> block {};
    std::array<RegionState, kRegions> regions {};
    // Regions that have passed alarmGate at least once.
    std::array<uint8_t, kRegions> sent {};
    std::array<uint8_t, kRegions> enabled {};
    std::array<Time, kRegions> periodStart {};
    // How many milliseconds a level must hold before it alarms; 0 turns the wait off.
    uint32_t period = 0;
    int32_t alarmLevel = 0;
};

// Rows from the settings database, one per channel, indexed by channel - 1. flags marks the
// channels where a loader found something enabled.
struct SettingsCache {
    ITLSizes sizes;
    std::vector<uint8_t> flags;
    std::vector<st::ITLSettingsRow> settings;
    std::vector<st::ITLMotionROIRow> motion;
    std::vector<st::ITLObjectLossROIRow> objectLoss;
    std::vector<st::ITLTripwireLineRow> tripwire;
};

struct Engine {
    uint16_t channels = 0;
    uint16_t destination = 0;
    std::vector<std::unique_ptr<Slot>> slots; // channel-major, type order
    std::array<std::unique_ptr<HandlerSet>, kTypes> handlers;
    std::unique_ptr<events::MctMessagePost> ownPost;
    events::MessagePost* post = nullptr;
    SettingsCache cache;

    // Channels are 1-based. For example, channel 3 with type index 2 gives (3 - 1) * 4 + 2 = 10.
    // There is no bounds check, so callers validate the channel first.
    Slot* slot(int channel, int type)
    {
        return slots[std::size_t(channel - 1) * kTypes + std::size_t(type)].get();
    }
};

// The global records: the engine, the count of its users, and the lock that keeps a
// release from freeing the engine under a picture being analysed.
std::shared_mutex EngineLock;
std::unique_ptr<Engine> ITLEngine;
// Counts ITL_AddUser calls that no ITL_Release has matched yet.
uint16_t ITLUsers = 0;
// Atomic because decode threads increase it while holding the engine lock only shared.
std::atomic<uint64_t> DroppedAlarms { 0 };

bool validChannel(const Engine& e, int channel)
{
    return channel >= 1 && channel <= e.channels;
}

// Refuses an invalid channel or a slot that is already open. The object-loss handler opens at 1920
// x 1080 and the others at 176 x 144. opened and alarmInterval are stored only after the handler
// opened, so a failed open leaves the slot closed and activate refuses it. A handler with region
// levels starts with regions 0 to 2 cleared, and setRoi turns on each region it is given.
int openChannel(
    Engine& e, int type, int channel, uint32_t openedValue, uint16_t intervalMs, uint16_t handlerIndex)
{
    if (!validChannel(e, channel))
        return -1;
    Slot& s = *e.slot(channel, type);
    if (s.opened)
        return -1;
    s.minInterval = intervalMs;
    s.handlerIndex = handlerIndex;
    s.typeIndex = type;
    s.lastAnalysis = {};
    HandlerSet& h = *e.handlers[std::size_t(type)];
    const bool objectLoss = kTypeTable[std::size_t(type)].type == ITL_OBJECT_LOSS;
    if (h.open(channel, objectLoss ? 1920 : 176, objectLoss ? 1080 : 144) != 0)
        return -1;
    s.opened = openedValue;
    s.alarmInterval = kDefaultAlarmIntervalMs;
    if (h.hasRegionLevel())
        s.enabled[0] = s.enabled[1] = s.enabled[2] = 0;
    else
        s.enabled[0] = 1;
    return 0;
}

// Does nothing for a slot that was never opened. It does not clear active.
void closeChannel(Engine& e, int type, int channel)
{
    Slot& s = *e.slot(channel, type);
    if (!s.opened)
        return;
    s.opened = 0;
    s.minInterval = 0;
    e.handlers[std::size_t(type)]->close(channel);
}

// An unopened slot is never activated: its handler has no context for the channel.
int activate(Engine& e, int type, int channel)
{
    Slot& s = *e.slot(channel, type);
    if (!s.opened)
        return -1;
    s.active = true;
    return 0;
}

// Returns -2 once the slot is active. An alarm interval of zero or less becomes 5000 ms, and a
// period of zero or less turns the period wait off. The handler's own result is returned.
int setParams(Engine& e, int type, int channel, const st::ITLSettingsRow& row)
{
    Slot& s = *e.slot(channel, type);
    if (s.active)
        return -2;
    s.alarmInterval = row.AlarmInterval > 0 ? uint32_t(row.AlarmInterval) : kDefaultAlarmIntervalMs;
    s.period = row.Period > 0 ? uint32_t(row.Period) : 0;
    s.alarmLevel = row.AlarmLevel;
    return e.handlers[std::size_t(type)]->setParams(channel, row);
}

// The region must be 0 to 3, and only handlers that have setRegion accept it. For a handler with
// region levels, regions 1 to 3 are enabled here; region 0 reaches the handler without enabling
// anything.
int setRoi(Engine& e, int type, int channel, int region, const handlers::RegionRecord& record)
{
    if (region < 0 || region > 3)
        return -1;
    Slot& s = *e.slot(channel, type);
    if (s.active)
        return -2;
    HandlerSet& h = *e.handlers[std::size_t(type)];
    if (!h.hasSetRegion())
        return -1;
    if (h.hasRegionLevel() && region >= 1)
        s.enabled[std::size_t(region)] = 1;
    h.setRegion(channel, record);
    return 0;
}

// The same pattern for every type: read the rows and, on failure, print a message and open
// nothing. Then walk the channels from 1 and set up at most maximum qualifying ones, giving each
// the 1-based count as its handler index. The order open, setRoi, setParams, activate matters:
// setRoi and setParams refuse an active slot, and activate refuses an unopened one. Return values
// are ignored, so a failed open just leaves the slot inactive.
void loadMotion(Engine& e, int maximum)
{
    SettingsCache& c = e.cache;
    if (!st::CONFMGR_GetSettings(c.settings, st::kMotionSettings)) {
        std::printf("[ITLS] GetMotionSettings error\n");
        return;
    }
    if (!st::CONFMGR_GetMotionROI(c.motion)) {
        std::printf("[ITLS] GetMotionROI error\n");
        return;
    }
    const int type = typeIndex(ITL_MOTION);
    int count = 0;
    for (int ch = 1; ch <= e.channels && count < maximum; ++ch) {
        const auto& row = c.settings[std::size_t(ch) - 1];
        const auto& roi = c.motion[std::size_t(ch) - 1];
        // The width and height are narrowed to 16 bits for the region record, so larger values
        // skip the channel.
        if (row.Enable != 1 || roi.Width <= 0 || roi.Height <= 0 || roi.Width > 0xFFFF || roi.Height > 0xFFFF)
            continue;
        c.flags[std::size_t(ch) - 1] = 1;
        ++count;
        openChannel(e, type, ch, 1, 60, uint16_t(count));
        motion::CellGrid mask {};
        // A cell is analysed where its character in the stored row is '1'; any other character
        // leaves it off.
        for (int r = 0; r < motion::kGridRows; ++r)
            for (int col = 0; col < motion::kGridColumns; ++col)
                mask[std::size_t(r * motion::kGridColumns + col)]
                    = roi.Rows[std::size_t(r)][std::size_t(col)] == '1';
        setRoi(e, type, ch, 0,
            handlers::MotionRegionRecord { &mask, uint16_t(roi.Width), uint16_t(roi.Height) });
        setParams(e, type, ch, row);
        activate(e, type, ch);
    }
}

void loadMaliciousAttack(Engine& e, int maximum)
{
    SettingsCache& c = e.cache;
    if (!st::CONFMGR_GetSettings(c.settings, st::kMaliciousAttackSettings)) {
        std::printf("[ITLS] GetMaliciousAttackSettings error\n");
        return;
    }
    const int type = typeIndex(ITL_MALICIOUS_ATTACK);
    int count = 0;
    for (int ch = 1; ch <= e.channels && count < maximum; ++ch) {
        const auto& row = c.settings[std::size_t(ch) - 1];
        if (row.Enable != 1)
            continue;
        std::printf("[ITLS] channel %d malicious attack enabled (%p)\n", ch,
            static_cast<const void*>(&c.flags[std::size_t(ch) - 1]));
        c.flags[std::size_t(ch) - 1] = 1;
        ++count;
        openChannel(e, type, ch, 1, 60, uint16_t(count));
        setParams(e, type, ch, row);
        activate(e, type, ch);
    }
}

void loadObjectLoss(Engine& e, int maximum)
{
    SettingsCache& c = e.cache;
    if (!st::CONFMGR_GetSettings(c.settings, st::kObjectLossSettings)) {
        std::printf("[ITLS] GetObjectLossSettings error\n");
        return;
    }
    if (!st::CONFMGR_GetObjectLossROI(c.objectLoss)) {
        std::printf("[ITLS] GetObjectLossROI error\n");
        return;
    }
    const int type = typeIndex(ITL_OBJECT_LOSS);
    int count = 0;
    for (int ch = 1; ch <= e.channels && count < maximum; ++ch) {
        const auto& row = c.settings[std::size_t(ch) - 1];
        const auto& roi = c.objectLoss[std::size_t(ch) - 1];
        if (row.Enable != 1)
            continue;
        std::printf("[ITLS] channel %d object loss enabled (%p)\n", ch,
            static_cast<const void*>(&c.flags[std::size_t(ch) - 1]));
        // A region slot counts as present when its left and right x values differ. A channel with
        // no present slot is skipped without being opened.
        bool present = false;
        for (int k = 0; k < st::kSlots; ++k)
            present = present || roi.LeftTop[std::size_t(k)][0] != roi.RightBottom[std::size_t(k)][0];
        if (!present)
            continue;
        c.flags[std::size_t(ch) - 1] = 1;
        ++count;
        openChannel(e, type, ch, 1, 60, uint16_t(count));
        for (std::size_t k = 0; k < st::kSlots; ++k) {
            // The region ID from the settings becomes the region number passed to setRoi. Slots
            // with equal x values or an ID outside 1 to 3 are skipped.
            if (roi.LeftTop[k][0] == roi.RightBottom[k][0] || roi.ID[k] < 1 || roi.ID[k] > 3)
                continue;
            handlers::ObjectLossRegionRecord rec { uint8_t(roi.ID[k]), row.Sensitivity,
                uint16_t(roi.Width[k]), uint16_t(roi.Height[k]), roi.LeftTop[k][0], roi.LeftTop[k][1],
                roi.RightBottom[k][0], roi.RightBottom[k][1] };
            setRoi(e, type, ch, roi.ID[k], rec);
        }
        setParams(e, type, ch, row);
        activate(e, type, ch);
    }
}

void loadTripwire(Engine& e, int maximum)
{
    SettingsCache& c = e.cache;
    if (!st::CONFMGR_GetTripwireSettings(c.settings)) {
        std::printf("[ITLS] GetTripwireSettings error\n");
        return;
    }
    if (!st::CONFMGR_GetTripwireLine(c.tripwire)) {
        std::printf("[ITLS] CONFMGR_GetTripwireLine error\n");
        return;
    }
    const int type = typeIndex(ITL_TRIPWIRE);
    int count = 0;
    for (int ch = 1; ch <= e.channels && count < maximum; ++ch) {
        const auto& row = c.settings[std::size_t(ch) - 1];
        const auto& lines = c.tripwire[std::size_t(ch) - 1];
        if (row.Enable != 1)
            continue;
        std::printf("[ITLS] channel %d tripwire enabled (%p)\n", ch,
            static_cast<const void*>(&c.flags[std::size_t(ch) - 1]));
        // A line counts as present when its two end points differ.
        auto present = [&](std::size_t k) { return lines.LeftTop[k] != lines.RightBottom[k]; };
        if (!present(0) && !present(1) && !present(2))
            continue;
        c.flags[std::size_t(ch) - 1] = 1;
        ++count;
        openChannel(e, type, ch, 1, 250, uint16_t(count));
        for (std::size_t k = 0; k < st::kSlots; ++k) {
            if (!present(k) || lines.Width[k] <= 0 || lines.Height[k] <= 0 || lines.ID[k] < 1
                || lines.ID[k] > 3)
                continue;
            // End points are divided by the line's own width and height, giving fractions. For
            // example, x = 352 with width 704 gives 0.5.
            const double w = lines.Width[k], h = lines.Height[k];
            handlers::TripwireRegionRecord rec { uint8_t(lines.ID[k]), row.Sensitivity, lines.Direction[k],
                lines.LeftTop[k][0] / w, lines.LeftTop[k][1] / h, lines.RightBottom[k][0] / w,
                lines.RightBottom[k][1] / h };
            setRoi(e, type, ch, lines.ID[k], rec);
        }
        setParams(e, type, ch, row);
        activate(e, type, ch);
    }
}

// Uses the caller's post when one is given; otherwise the engine owns a post to destination. The
// motion and tripwire handler sets share one context table. The handler order matches kTypeTable.
std::unique_ptr<Engine> createEngine(uint16_t channels, uint16_t destination, events::MessagePost* post)
{
    auto e = std::make_unique<Engine>();
    e->channels = channels;
    e->destination = destination;
    for (int i = 0; i < int(channels) * kTypes; ++i)
        e->slots.push_back(std::make_unique<Slot>());
    auto motionTable = std::make_shared<handlers::MotionContextTable>(channels);
    e->handlers[0] = std::make_unique<handlers::MotionHandlerSet>(motionTable);
    e->handlers[1] = std::make_unique<handlers::MaliciousAttackHandlerSet>(channels);
    e->handlers[2] = std::make_unique<handlers::ObjectLossHandlerSet>(channels);
    e->handlers[3] = std::make_unique<handlers::TripwireHandlerSet>(motionTable);
    if (post) {
        e->post = post;
    } else {
        e->ownPost = std::make_unique<events::MctMessagePost>(destination);
        e->post = e->ownPost.get();
    }
    return e;
}

void destroyEngine(Engine& e)
{
    // Clears active before closing each slot. Per channel the order is motion, tripwire, malicious
    // attack, object loss.
    for (int ch = 1; ch <= e.channels; ++ch)
        for (int type : { 0, 3, 1, 2 }) {
            e.slot(ch, type)->active = false;
            closeChannel(e, type, ch);
        }
}

// With no period this returns true at once. The first call starts the period at lastAnalysis and
// returns false; later calls return true once the period has passed. For example, with period
// 3000, a start at 100 s 0 ms and an analysis at 103 s 0 ms, 3000 >= 3000 gives true.
bool periodElapsed(Slot& s, int r)
{
    if (s.period == 0)
        return true;
    if (!s.periodStart[std::size_t(r)].set()) {
        s.periodStart[std::size_t(r)] = s.lastAnalysis;
        return false;
    }
    return msBetween(s.periodStart[std::size_t(r)], s.lastAnalysis) >= int64_t(s.period);
}

// Refuses the alarm while the region's last alarm is more recent than alarmInterval. For example,
// with an interval of 5000 and a last alarm at 100 s 0 ms, an analysis at 104 s 999 ms is refused
// and one at 105 s 0 ms passes. A pass records the time and marks the region in sent.
bool alarmGate(Slot& s, int r)
{
    RegionState& region = s.regions[std::size_t(r)];
    if (region.lastAlarm.set() && msBetween(region.lastAlarm, s.lastAnalysis) < int64_t(s.alarmInterval))
        return false;
    region.lastAlarm = s.lastAnalysis;
    s.sent[std::size_t(r)] = 1;
    return true;
}

// Writes the low byte first.
void putLe(uint8_t* p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// The message of region r as it leaves the slot's block.
std::vector<uint8_t> composeAlarm(Slot& s, int channel, int r)
{
    // Writes the header over the slot's block: the seconds of the region's last alarm, a zero
    // word, the alarm code, the channel, the region index, and the kind word at byte 240. The
    // message is the first messageLength bytes of the block, together with any extension bytes the
    // handler filled.
    const TypeInfo& info = kTypeTable[std::size_t(s.typeIndex)];
    uint8_t* b = s.block.data();
    putLe(b + 0, s.regions[std::size_t(r)].lastAlarm.seconds, 4);
    putLe(b + 4, 0, 4);
    putLe(b + 8, info.alarmCode, 4);
    putLe(b + 12, uint32_t(channel), 2);
    putLe(b + 14, s.regions[std::size_t(r)].regionIndex, 2);
    putLe(b + 240, info.kindWord, 4);
    return { b, b + info.messageLength };
}

// Bounded: a full queue may not hold a decode thread for long; the alarm is then dropped.
void postAlarm(events::MessagePost& post, std::span<const uint8_t> message)
{
    // Makes one first attempt and then up to kPostRetries more, sleeping kPostRetryStep before
    // each retry. After that the alarm is counted as dropped.
    for (int attempt = 0;; ++attempt) {
        if (post.post(kernel::mct::ITL_MSG_ALARM, message) == 0)
            return;
        if (attempt >= kPostRetries) {
            DroppedAlarms.fetch_add(1);
            std::printf("[ITL] alarm dropped: the control's queue stayed full\n");
            return;
        }
        std::this_thread::sleep_for(kPostRetryStep);
    }
}

// Returns the messages to post (sent after the slot's lock is let go).
std::vector<std::vector<uint8_t>> analyse(
    Slot& s, HandlerSet& h, int channel, const ITLTimeStamp& t, const uint8_t* picture)
{
    std::vector<std::vector<uint8_t>> out;
    const bool multi = h.hasRegionLevel();
    // With a handler that supports reset, nothing is analysed while no region is free. With region
    // levels, a free region is an enabled region from 1 to 3 that is not raised; without them,
    // region 0 must not be raised. ITL_ResetAlarm frees a region.
    if (h.hasReset()) {
        if (multi) {
            bool free = false;
            for (int r = 1; r <= 3; ++r)
                free = free || (s.enabled[std::size_t(r)] && s.regions[std::size_t(r)].raised <= 0);
            if (!free)
                return out;
        } else if (s.regions[0].raised > 0) {
            return out;
        }
    }
    const Time now { t.seconds, t.milliseconds };
    // Throttles the analysis to minInterval. For example, with 60 ms and a last analysis at 10 s 0
    // ms, a picture at 10 s 40 ms is skipped and lastAnalysis stays, so a picture at 10 s 60 ms is
    // analysed.
    if (s.lastAnalysis.set()) {
        const int64_t elapsed = msBetween(s.lastAnalysis, now);
        // A clock that stepped back restarts the timing rather than stopping the analysis.
        if (elapsed >= 0 && elapsed < int64_t(s.minInterval))
            return out;
    }
    // Set before the handler runs, so an analysis that returns a negative level still counts
    // toward the throttle.
    s.lastAnalysis = now;
    const int level = h.analyse(channel, t.width, t.height, picture, t);
    if (level < 0)
        return out;
    if (!multi) {
        // The level holds when it exceeds alarmLevel or, with no period, when it is nonzero at
        // all. For example, with alarmLevel 5 and period 0, level 3 holds; with period 2000 it
        // does not. A level that does not hold clears every period start, so the period has to run
        // again without a break.
        const bool holds = level > s.alarmLevel || (s.period == 0 && level != 0);
        if (!holds) {
            s.periodStart.fill(Time {});
            return out;
        }
        if (!periodElapsed(s, 0))
            return out;
        // raised is set before the gate, so a handler that supports reset stops further analysis
        // even when alarmGate refuses the alarm.
        s.regions[0].regionIndex = 0;
        s.regions[0].raised = 1;
        if (!alarmGate(s, 0))
            return out;
    } else {
        int counted = 0;
        for (int r = 1; r <= 3; ++r) {
            if (!s.enabled[std::size_t(r)])
                continue;
            RegionState& region = s.regions[std::size_t(r)];
            // periodElapsed is reached only while the region's level is over alarmLevel, so a
            // region's period starts at its first such analysis.
            if (h.regionLevel(channel, r) > s.alarmLevel && periodElapsed(s, r)
                && !(h.hasReset() && region.raised > 0)) {
                region.raised = 1;
                region.regionIndex = uint16_t(r);
                if (alarmGate(s, r)) {
                    ++counted;
                    if (h.hasRegionAlarm())
                        h.regionAlarm(channel, r);
                }
            }
        }
        // Returns no message when no region passed the gate in this analysis.
        if (counted == 0)
            return out;
    }
    s.block[16] = 0;
    if (h.hasFillExtension())
        h.fillExtension(channel, 5, std::span<uint8_t>(s.block).subspan(kMessageHeaderBytes));
    // Only regions whose last alarm time equals this analysis time are sent. Regions marked in
    // sent by an earlier analysis are not repeated.
    for (int r = 0; r < kRegions; ++r) {
        const RegionState& region = s.regions[std::size_t(r)];
        if (s.sent[std::size_t(r)] && region.lastAlarm.seconds == now.seconds
            && region.lastAlarm.milliseconds == now.milliseconds)
            out.push_back(composeAlarm(s, channel, r));
    }
    return out;
}

} // namespace

// Returns the count before the increment. Each call needs one matching ITL_Release.
int ITL_AddUser()
{
    std::unique_lock lock(EngineLock);
    return ITLUsers++;
}

int ITL_Users()
{
    std::shared_lock lock(EngineLock);
    return ITLUsers;
}

// Refuses a null argument and a channel count of 0 or above kMaxChannels. A failed database open
// undoes this call's library initialisation. A later ITL_Init keeps the existing engine with its
// channel count and post, and runs the loaders again.
int ITL_Init(const char* folder, const ITLSizes* sizes, uint16_t destination, events::MessagePost* post)
{
    if (!sizes || !folder || sizes->channels == 0 || sizes->channels > kMaxChannels)
        return -1;
    std::unique_lock lock(EngineLock);
    kernel::mct::MCT_InitLibrary();
    if (st::CONFMGR_OpenDatabase(folder) != 1) {
        std::printf("[ITL] init config failed at %s\n", folder);
        kernel::mct::MCT_ShutdownLibrary();
        return -1;
    }
    if (!ITLEngine) {
        kernel::mct::MCT_InitLibrary();
        ITLEngine = createEngine(sizes->channels, destination, post);
    }
    Engine& e = *ITLEngine;
    SettingsCache& c = e.cache;
    // The rows are sized from the engine's channel count, so the loaders' channel - 1 indexes stay
    // within range.
    c.sizes = *sizes;
    const std::size_t n = e.channels;
    c.flags.assign(n, 0);
    c.settings.assign(n, {});
    c.motion.assign(n, {});
    c.objectLoss.assign(n, {});
    c.tripwire.assign(n, {});
    loadMotion(e, sizes->motion);
    loadMaliciousAttack(e, sizes->maliciousAttack);
    loadObjectLoss(e, sizes->objectLoss);
    loadTripwire(e, sizes->tripwire);
    return 0;
}

// Each call undoes one ITL_AddUser. Only the last release closes the database and the slots and
// frees the engine. It does so under the exclusive lock, so no ITL_ProcessFrame is running at the
// time.
int ITL_Release()
{
    std::unique_lock lock(EngineLock);
    if (ITLUsers == 0)
        return 0; // nothing to release: the count never wraps
    if (--ITLUsers != 0)
        return 0;
    if (!ITLEngine)
        return 0;
    st::CONFMGR_CloseDatabase();
    destroyEngine(*ITLEngine);
    ITLEngine.reset();
    kernel::mct::MCT_ShutdownLibrary(); // the engine's reference
    kernel::mct::MCT_ShutdownLibrary(); // the initialisation's reference
    return 0;
}

// Returns -1 for bad input or no engine, -2 for a slot that is not active, 1 when there were alarm
// messages to post, and 0 otherwise. The shared engine lock lets channels run in parallel but
// keeps ITL_Init and ITL_Release out.
int ITL_ProcessFrame(
    const ITLTimeStamp* t, int16_t channel, uint32_t type, const uint8_t* picture, uint32_t length)
{
    std::shared_lock lock(EngineLock);
    Engine* e = ITLEngine.get();
    const int ti = typeIndex(type);
    if (!e || !t || !picture || length == 0 || ti < 0 || !validChannel(*e, channel) || t->width <= 0
        || t->height <= 0)
        return -1;
    Slot& s = *e->slot(channel, ti);
    std::vector<std::vector<uint8_t>> messages;
    {
        std::lock_guard slotLock(s.lock);
        if (!s.active)
            return -2;
        messages = analyse(s, *e->handlers[std::size_t(ti)], channel, *t, picture);
    }
    // Posted after the slot's lock is released, so the retry sleeps in postAlarm do not block
    // ITL_ResetAlarm or other pictures for this slot. A dropped message still counts toward the
    // result of 1.
    for (const auto& m : messages)
        postAlarm(*e->post, m);
    return messages.empty() ? 0 : 1;
}

// Returns -1 for bad input or a handler without reset, 1 when the region is not raised, and 0
// after a reset. Clearing lastAlarm and the period start lets the next picture over the level
// alarm without waiting out the interval; the period starts again.
int ITL_ResetAlarm(uint32_t type, int channel, int region)
{
    std::shared_lock lock(EngineLock);
    Engine* e = ITLEngine.get();
    const int ti = typeIndex(type);
    if (!e || ti < 0 || !validChannel(*e, channel) || region < 0 || region > 3)
        return -1;
    HandlerSet& h = *e->handlers[std::size_t(ti)];
    if (!h.hasReset())
        return -1;
    Slot& s = *e->slot(channel, ti);
    std::lock_guard slotLock(s.lock);
    RegionState& r = s.regions[std::size_t(region)];
    if (r.raised <= 0)
        return 1;
    h.resetAlarm(channel, region);
    r.raised = 0;
    r.lastAlarm = {};
    s.periodStart[std::size_t(region)] = {};
    return 0;
}

// Returns a copy of one slot's setup taken under its lock, or nullopt when there is no engine, the
// type is unknown or the channel is invalid.
std::optional<ITLSlotInfo> ITL_SlotInfo(int channel, uint32_t type)
{
    std::shared_lock lock(EngineLock);
    Engine* e = ITLEngine.get();
    const int ti = typeIndex(type);
    if (!e || ti < 0 || !validChannel(*e, channel))
        return std::nullopt;
    Slot& s = *e->slot(channel, ti);
    std::lock_guard slotLock(s.lock);
    return ITLSlotInfo { s.opened != 0, s.active, s.minInterval, s.handlerIndex, s.alarmInterval, s.period,
        s.alarmLevel };
}

// Read without the engine lock: the counter is atomic and is not part of the engine, so it lives
// on after a release.
uint64_t ITL_DroppedAlarms()
{
    return DroppedAlarms.load();
}

} // namespace kernel::analytics::engine
