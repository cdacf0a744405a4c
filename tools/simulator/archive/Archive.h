#pragma once
// One simulated recorder's recording archive: per channel the recorded intervals and the
// events, the play groups that play it back, and the faults tests inject. The HTTP side
// (XML and CGI answers) and the transfer side read the same instance, so every member
// locks and may be called from any thread. Times are seconds since 1970 UTC.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace simulator::archive {

// A recorded stretch [begin, end).
struct Interval {
    int64_t begin = 0;
    int64_t end = 0;
};

struct ArchiveEvent {
    int channel = 1; // 1-based
    int64_t time = 0;
    int type = 8193; // motion
    int index = 0;
};

// Faults per kind of request: a stalled kind is received but never answered.
struct ArchiveFaults {
    bool stallFirstRecord = false; // 28680, searchpb.cgi
    bool stallSegments = false; // 28675, command 12
    bool stallEvents = false; // 16389, searcheventpb.cgi
    bool stallPictures = false; // snapshot requests of protocol sessions
    bool refuseGroups = false; // 20481 and command 11 answer the resource error
    int eventsRet = 0; // not 0: 16389 answers this RET and searcheventpb.cgi an error line
    int groupLimit = 4; // play groups held at once; one more answers RET 2001
    int refusalCode = 2001; // RET of a refused 20481 (some recorders answer negative codes)
};

// What a play group does; position moves by speed and direction while it plays.
struct PlayGroup {
    int id = 0;
    std::vector<int> channels; // 1-based
    bool playing = false;
    int direction = 1; // 1 forward, -1 reverse
    int speed = 1;
    int64_t position = 0; // the archive time the group shows
};

inline constexpr int kGroupResourceError = 2001;

class Archive {
public:
    // The default archive: recorded the last three days (UTC) up to now with one empty day
    // between them, every hour :00-:49:59 (the gap is :50-:59), and a motion event every
    // 15 minutes inside the recordings, shifted by a minute per channel.
    static Archive makeDefault(int channels, int64_t now);

    Archive() = default;
    Archive(const Archive& other);
    Archive& operator=(const Archive& other);

    int channels() const;
    void setIntervals(int channel, std::vector<Interval> intervals);
    std::vector<Interval> intervals(int channel) const;
    void setEvents(std::vector<ArchiveEvent> events);
    void setFaults(const ArchiveFaults& faults);
    ArchiveFaults faults() const;

    bool recorded(int channel, int64_t t) const;
    // First and last recorded second of a channel; 0 when it holds nothing.
    int64_t firstTime(int channel) const;
    int64_t lastTime(int channel) const;
    // Exactly `count` characters: unit u covers begin + u * (end - begin) / count up to the
    // next unit; "1" when any second of it is recorded, else "0". Empty for a bad range.
    std::string segmentText(int channel, int64_t begin, int64_t end, int count) const;
    // Up to `count` events of the channels and types (all when empty): forward from `time`
    // in rising time, or (backward) up to `time` in falling time.
    std::vector<ArchiveEvent> events(const std::vector<int>& channels, int64_t time, bool backward, int count,
        const std::vector<int>& types = {}) const;
    // The first recorded second at or after t (forward) or at or before t (reverse) on any
    // of the channels, for seeks and gap skipping.
    std::optional<int64_t> nextRecorded(const std::vector<int>& channels, int64_t t, int direction) const;

    // Play groups: a new id, or -kGroupResourceError when the limit is reached or refused.
    int createGroup();
    bool addToGroup(int id, const std::vector<int>& channels);
    bool removeGroup(int id);
    // action 0 stop, 1 pause, 2 play; speed 0 is a single frame step; time > 0 seeks.
    bool controlGroup(int id, int action, int direction, int speed, int64_t time);
    std::optional<PlayGroup> group(int id) const;
    // Moves every playing group on by elapsed seconds of wall time, skipping gaps.
    void advance(double seconds);

private:
    mutable std::mutex mutex_;
    int channels_ = 0;
    std::map<int, std::vector<Interval>> intervals_;
    std::vector<ArchiveEvent> events_;
    ArchiveFaults faults_;
    std::map<int, PlayGroup> groups_;
    int nextGroup_ = 1;
    std::map<int, double> fraction_; // sub-second progress of each group
};

} // namespace simulator::archive
