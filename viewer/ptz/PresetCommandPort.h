#pragma once
// The port the preset page asks its recorder through: a channel's presets and patrol state,
// a go-to, the patrol button and the patrol stop when PTZ is left. `PresetPage` answers it
// over the CGI command control; requests wait for their replies on the caller's thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace viewer::ptz {

inline constexpr int32_t kTextStart = 117;
inline constexpr int32_t kTextStop = 118;
inline constexpr int32_t kTextNotConnected = 77;

struct PresetPageState {
    std::vector<std::string> presets;
    bool presetsEnabled = true;
    std::optional<bool> patrolEnabled; // none: unchanged
    int32_t patrolCaption = 0; // 117, 118, or 0 unchanged
    int32_t shownText = 0; // an information box, 0 none
};

class PresetCommandPort {
public:
    virtual ~PresetCommandPort() = default;
    // A channel chosen on the page (server and channel index); `mayUse`: the PTZ right.
    virtual PresetPageState ChooseChannel(int32_t server, int32_t channel, bool mayUse) = 0;
    // A preset item chosen; the speed bar's value. The text to show, 0 none.
    virtual int32_t GoToPreset(int32_t server, int32_t channel, const std::string& item, double speed) = 0;
    // The patrol button: the new caption (0 unchanged) and a text to show.
    virtual PresetPageState PressPatrol(
        int32_t server, int32_t channel, const std::vector<std::string>& presets)
        = 0;
    // Leaving PTZ: a running patrol of the page's channel stops. `shownText` 77 means PTZ
    // must not be left; the caption changes to 117 when a patrol was stopped.
    virtual PresetPageState StopPatrolOnLeave(int32_t server, int32_t channel) = 0;
};

} // namespace viewer::ptz
