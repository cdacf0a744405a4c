/*
 * Holds a simulated recorder's archive behind one mutex: recorded intervals per channel, a
 * time-sorted event list, injected faults, and play groups with their sub-second progress. Queries
 * search the intervals and events under the lock. Play groups are created, given channels and
 * controlled, and advance moves the playing ones on by elapsed time, snapping each to a recorded
 * second through nextRecorded. controlGroup and advance release the lock before calling
 * nextRecorded, which locks for itself, and then look the group up again, since it may have been
 * removed meanwhile.
 */
#include "tools/simulator/archive/Archive.h"

#include <algorithm>

namespace simulator::archive {
namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kHour = 3600;

// Half-open overlap test in which each stretch must start before the other ends. For example,
// [1000,1015) meets [1014,1015) but not [1015,1016).
bool covers(const std::vector<Interval>& list, int64_t begin, int64_t end)
{
    return std::any_of(
        list.begin(), list.end(), [&](const Interval& i) { return i.begin < end && begin < i.end; });
}

// Rounds toward minus infinity, so a time before 1970 still floors to the start of its own day.
// floorDiv(-1, 86400) is -1, giving a day start of -86400, where plain division would give 0.
int64_t floorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

Archive Archive::makeDefault(int channels, int64_t now)
{
    Archive a;
    a.channels_ = channels;
    const int64_t today = floorDiv(now, kDay) * kDay;
    std::vector<Interval> hours;
    // Today, yesterday and three days ago are recorded; two days ago is the empty day.
    for (int64_t dayStart : { today - 3 * kDay, today - kDay, today }) {
        for (int64_t h = 0; h < 24; ++h) {
            const int64_t begin = dayStart + h * kHour;
            // Each hour is recorded for its first 50 minutes, cut off at now. An hour that has not
            // begun yet gives end <= begin and is skipped.
            const int64_t end = std::min(begin + 50 * 60, now);
            if (end > begin)
                hours.push_back({ begin, end });
        }
    }
    int index = 0;
    for (int ch = 1; ch <= channels; ++ch) {
        a.intervals_[ch] = hours;
        for (const Interval& i : hours) {
            // The first event comes 5 minutes into each recorded hour plus a minute per channel,
            // then one every 15 minutes before the interval ends. Channel 1 gets :05, :20 and :35
            // (:50 is the exclusive end); channel 2 gets :06, :21 and :36.
            for (int64_t t = i.begin + 5 * 60 + (ch - 1) * 60; t < i.end; t += 15 * 60)
                a.events_.push_back({ ch, t, 8193, index++ });
        }
    }
    // std::sort is not stable, so events with equal times may end up in any order among
    // themselves.
    std::sort(
        a.events_.begin(), a.events_.end(), [](const auto& x, const auto& y) { return x.time < y.time; });
    return a;
}

Archive::Archive(const Archive& other)
{
    // Only the source is locked, because the new object is not yet reachable by other threads. The
    // mutex itself is not copied; this object gets its own default-constructed one.
    std::lock_guard lock(other.mutex_);
    channels_ = other.channels_;
    intervals_ = other.intervals_;
    events_ = other.events_;
    faults_ = other.faults_;
    groups_ = other.groups_;
    nextGroup_ = other.nextGroup_;
    fraction_ = other.fraction_;
}

Archive& Archive::operator=(const Archive& other)
{
    if (this != &other) {
        // Copying into a local first takes other's lock alone, then this lock alone. The two
        // mutexes are never held together, so assignments in opposite directions cannot deadlock.
        Archive copy(other);
        std::scoped_lock lock(mutex_);
        channels_ = copy.channels_;
        intervals_ = std::move(copy.intervals_);
        events_ = std::move(copy.events_);
        faults_ = copy.faults_;
        groups_ = std::move(copy.groups_);
        nextGroup_ = copy.nextGroup_;
        fraction_ = std::move(copy.fraction_);
    }
    return *this;
}

int Archive::channels() const
{
    std::lock_guard lock(mutex_);
    return channels_;
}

void Archive::setIntervals(int channel, std::vector<Interval> intervals)
{
    // Sorted by begin before locking, because firstTime reads the front and nextRecorded and
    // segmentText scan the list.
    std::sort(
        intervals.begin(), intervals.end(), [](const auto& x, const auto& y) { return x.begin < y.begin; });
    std::lock_guard lock(mutex_);
    // Giving intervals to a channel above the current count raises the count to that channel.
    channels_ = std::max(channels_, channel);
    intervals_[channel] = std::move(intervals);
}

std::vector<Interval> Archive::intervals(int channel) const
{
    std::lock_guard lock(mutex_);
    auto it = intervals_.find(channel);
    // Returns a copy, so the caller holds no reference into state guarded by the lock.
    return it == intervals_.end() ? std::vector<Interval> {} : it->second;
}

void Archive::setEvents(std::vector<ArchiveEvent> events)
{
    std::sort(events.begin(), events.end(), [](const auto& x, const auto& y) { return x.time < y.time; });
    std::lock_guard lock(mutex_);
    events_ = std::move(events);
}

void Archive::setFaults(const ArchiveFaults& faults)
{
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

ArchiveFaults Archive::faults() const
{
    std::lock_guard lock(mutex_);
    return faults_;
}

bool Archive::recorded(int channel, int64_t t) const
{
    std::lock_guard lock(mutex_);
    auto it = intervals_.find(channel);
    // One second t counts as recorded when [t, t+1) overlaps an interval.
    return it != intervals_.end() && covers(it->second, t, t + 1);
}

int64_t Archive::firstTime(int channel) const
{
    std::lock_guard lock(mutex_);
    auto it = intervals_.find(channel);
    return it == intervals_.end() || it->second.empty() ? 0 : it->second.front().begin;
}

int64_t Archive::lastTime(int channel) const
{
    std::lock_guard lock(mutex_);
    auto it = intervals_.find(channel);
    // end is exclusive, so the last recorded second is end - 1.
    return it == intervals_.end() || it->second.empty() ? 0 : it->second.back().end - 1;
}

std::string Archive::segmentText(int channel, int64_t begin, int64_t end, int count) const
{
    // The count is capped before the string is allocated.
    if (count <= 0 || end <= begin || count > 100000)
        return {};
    std::lock_guard lock(mutex_);
    auto it = intervals_.find(channel);
    std::string text(static_cast<size_t>(count), '0');
    if (it == intervals_.end())
        return text;
    const int64_t span = end - begin;
    for (int u = 0; u < count; ++u) {
        // Multiplying before dividing keeps rounding from accumulating, and the last unit ends
        // exactly at end. With begin 1000, end 1060 and count 6, units are 10 seconds wide, and
        // [1000,1015) marks units 0 and 1.
        const int64_t from = begin + span * u / count;
        const int64_t to = begin + span * (u + 1) / count;
        // When count exceeds the span, a unit can have from == to; it still tests its starting
        // second.
        if (covers(it->second, from, std::max(to, from + 1)))
            text[static_cast<size_t>(u)] = '1';
    }
    return text;
}

std::vector<ArchiveEvent> Archive::events(const std::vector<int>& channels, int64_t time, bool backward,
    int count, const std::vector<int>& types) const
{
    std::lock_guard lock(mutex_);
    auto wanted = [&](const ArchiveEvent& e) {
        return (channels.empty() || std::find(channels.begin(), channels.end(), e.channel) != channels.end())
            && (types.empty() || std::find(types.begin(), types.end(), e.type) != types.end());
    };
    std::vector<ArchiveEvent> out;
    if (!backward) {
        for (const ArchiveEvent& e : events_) {
            // A count of 0 or less returns nothing. Because events_ is sorted by time, the forward
            // scan yields rising times from `time` on and the reverse scan yields falling times
            // down from it.
            if (static_cast<int>(out.size()) >= count)
                break;
            if (e.time >= time && wanted(e))
                out.push_back(e);
        }
    } else {
        for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
            if (static_cast<int>(out.size()) >= count)
                break;
            if (it->time <= time && wanted(*it))
                out.push_back(*it);
        }
    }
    return out;
}

std::optional<int64_t> Archive::nextRecorded(const std::vector<int>& channels, int64_t t, int direction) const
{
    std::lock_guard lock(mutex_);
    std::optional<int64_t> best;
    // An empty channel list searches every channel.
    for (const auto& [ch, list] : intervals_) {
        if (!channels.empty() && std::find(channels.begin(), channels.end(), ch) == channels.end())
            continue;
        for (const Interval& i : list) {
            std::optional<int64_t> hit;
            // Forward, an interval ending after t gives its first second not before t, which is t
            // itself when t lies inside. Reverse, an interval starting at or before t gives its
            // last second not after t. The closest hit over all searched channels wins.
            if (direction >= 0 && i.end > t)
                hit = std::max(i.begin, t);
            else if (direction < 0 && i.begin <= t)
                hit = std::min(i.end - 1, t);
            if (hit && (!best || (direction >= 0 ? *hit < *best : *hit > *best)))
                best = hit;
        }
    }
    return best;
}

int Archive::createGroup()
{
    std::lock_guard lock(mutex_);
    // The error is returned negated so it cannot be mistaken for an id, since ids start at 1 and
    // only grow.
    if (faults_.refuseGroups || static_cast<int>(groups_.size()) >= faults_.groupLimit)
        return -kGroupResourceError;
    const int id = nextGroup_++;
    // A new group starts stopped, forward, at speed 1 and position 0.
    groups_[id] = PlayGroup { id, {}, false, 1, 1, 0 };
    return id;
}

bool Archive::addToGroup(int id, const std::vector<int>& channels)
{
    std::lock_guard lock(mutex_);
    auto it = groups_.find(id);
    if (it == groups_.end())
        return false;
    for (int ch : channels) {
        // A channel already in the group is not added twice.
        if (std::find(it->second.channels.begin(), it->second.channels.end(), ch)
            == it->second.channels.end())
            it->second.channels.push_back(ch);
    }
    return true;
}

bool Archive::removeGroup(int id)
{
    std::lock_guard lock(mutex_);
    // The group's sub-second progress is dropped along with it.
    fraction_.erase(id);
    return groups_.erase(id) > 0;
}

bool Archive::controlGroup(int id, int action, int direction, int speed, int64_t time)
{
    std::unique_lock lock(mutex_);
    auto it = groups_.find(id);
    if (it == groups_.end())
        return false;
    // Works on a copy with the lock released, since nextRecorded takes the same non-recursive
    // mutex.
    PlayGroup g = it->second;
    lock.unlock();
    if (time > 0) {
        // A seek lands on a recorded second (the key frame the stream starts from).
        g.position = nextRecorded(g.channels, time, direction < 0 ? -1 : 1).value_or(time);
    }
    g.direction = direction < 0 ? -1 : 1;
    // Stop and pause both just halt playback at the current position.
    if (action == 0 || action == 1) {
        g.playing = false;
    } else if (speed == 0) {
        g.playing = false;
        // Speed 0 steps one second in the chosen direction without starting playback.
        g.position += g.direction;
    } else {
        g.playing = true;
        // Only the magnitude of speed counts here, because direction is set from its own argument.
        g.speed = std::max(1, std::abs(speed));
    }
    lock.lock();
    // The group may have been removed while the lock was released; the control then fails.
    it = groups_.find(id);
    if (it == groups_.end())
        return false;
    it->second = g;
    // Progress is reset, so a new speed or position does not inherit a partial second.
    fraction_[id] = 0;
    return true;
}

std::optional<PlayGroup> Archive::group(int id) const
{
    std::lock_guard lock(mutex_);
    auto it = groups_.find(id);
    if (it == groups_.end())
        return std::nullopt;
    return it->second;
}

void Archive::advance(double seconds)
{
    std::vector<PlayGroup> playing;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, g] : groups_) {
            if (!g.playing)
                continue;
            // Whole seconds move the position and the rest is kept for the next call. At speed 4,
            // a 0.3 s call adds 1.2, moves 1 second and keeps 0.2.
            double& f = fraction_[id];
            f += seconds * g.speed;
            const auto whole = static_cast<int64_t>(f);
            f -= static_cast<double>(whole);
            g.position += whole * g.direction;
            playing.push_back(g);
        }
    }
    for (PlayGroup& g : playing) {
        // A position inside a recording stays where it is; one in a gap moves to the next recorded
        // second. At speed 4, 3 s takes 1000 to 1012, past [1000,1010), and nextRecorded gives
        // 2000.
        const auto next = nextRecorded(g.channels, g.position, g.direction);
        // Locked again for each group; a group removed in between is skipped.
        std::lock_guard lock(mutex_);
        auto it = groups_.find(g.id);
        if (it == groups_.end())
            continue;
        if (next)
            it->second.position = *next;
        else
            it->second.playing = false; // the end of the archive
    }
}

} // namespace simulator::archive
