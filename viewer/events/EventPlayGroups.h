#pragma once
// The recorder side of playing one event: the play group that the pane's playback
// connection names, and the play command sent once that connection is up. XML recorders
// take the NvrCommandId commands; every other type the numbered commands 11 and 14.
//
// The group is remembered with the recorder that issued it, and released there: on the
// next play (whatever recorder that one asks) and when the window closes. Every request
// waits at most the control's time-out (the owner sets 5 s), with no pause between tries.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Module_DB_Access {
struct KDTInfo;
}
namespace platform::quillon {
class Quillon;
}

namespace viewer::events {

inline constexpr int kPlayGroupTimeoutSeconds = 5;
inline constexpr int kGroupRequestTries = 4;

// The bodies after "type=action&xml=".
std::string RemovePlayGroupBody(int32_t groupId);
std::string GetPlayGroupBody();
std::string AddPlaybackChannelBody(std::string_view deviceType, int32_t groupId, int channel1);
// The stop command's time: "2012/1/5 8:3:7" of the stored seconds, no zone shift.
std::string GroupStopTimeText(int64_t seconds);

struct HeldGroup {
    int server = -1;
    int32_t id = 0;
};

class EventPlayGroups {
public:
    // `control` is the event monitor's own CGI control; its time-out is set here.
    explicit EventPlayGroups(platform::quillon::Quillon& control);

    // Releases the held group at its recorder, then asks slot `server` for a new group
    // holding channel index `channel`. Returns the new id (below 1: none came).
    int32_t SetUp(
        std::span<const Module_DB_Access::KDTInfo> kdts, int server, int channel, int64_t playStart);
    // The play command once the playback connection is up. True when a numbered command
    // went out (the clip's time then runs from now).
    bool SendPlay(std::span<const Module_DB_Access::KDTInfo> kdts, int64_t playStart);
    // Releases the held group, if any, at the recorder that issued it.
    void Release(std::span<const Module_DB_Access::KDTInfo> kdts, int64_t playStart = 0);

    HeldGroup held() const { return held_; }
    int lastChannel() const { return channel_; }

private:
    int32_t kdtGroupId(const Module_DB_Access::KDTInfo& slot);
    int32_t kdtControl(
        const Module_DB_Access::KDTInfo& slot, int32_t groupId, int action, const std::string& timeText);

    platform::quillon::Quillon& control_;
    HeldGroup held_;
    int channel_ = 0;
};

} // namespace viewer::events
