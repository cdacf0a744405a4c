#pragma once
// The preset page without widgets: a channel's presets and patrol state read from its
// recorder, going to a preset, the patrol button, and the patrol stop when PTZ is left.
// XML recorders ("OrlaqPro", "KDT856") take CMD documents, the others command 8 and the
// presetseq parameters. Requests wait for their replies on the caller's thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::quillon {
class Quillon;
}

namespace viewer::ptz {

inline constexpr int32_t kTextStart = 117;
inline constexpr int32_t kTextStop = 118;
inline constexpr int32_t kTextNotConnected = 77;

// The eight items "n:name" of an XML preset reply; item i is the preset whose id is i + 1,
// whatever order the reply lists them in.
std::string GetPresetListText(std::string_view reply);
// The items a command recorder's preset text lists (the last part is not used; unnamed
// presets are left out; at most 8).
std::vector<std::string> CommandPresetItems(std::string_view text);
// The speed as the recorders read it ("4.5", never "4,5").
std::string PresetSpeedText(double speed);

struct PresetPageState {
    std::vector<std::string> presets;
    bool presetsEnabled = true;
    std::optional<bool> patrolEnabled; // none: unchanged
    int32_t patrolCaption = 0; // 117, 118, or 0 unchanged
    int32_t shownText = 0; // an information box, 0 none
};

class PresetPage {
public:
    explicit PresetPage(platform::quillon::Quillon& control)
        : control_(control)
    {
    }
    // A channel chosen on the page (server and channel index); `mayUse`: the PTZ right.
    PresetPageState ChooseChannel(int32_t server, int32_t channel, bool mayUse);
    // A preset item chosen; the speed bar's value. The text to show, 0 none.
    int32_t GoToPreset(int32_t server, int32_t channel, const std::string& item, double speed);
    // The patrol button: the new caption (0 unchanged) and a text to show.
    PresetPageState PressPatrol(int32_t server, int32_t channel, const std::vector<std::string>& presets);
    // Leaving PTZ: a running patrol of the page's channel stops. `shownText` 77 means PTZ
    // must not be left; the caption changes to 117 when a patrol was stopped.
    PresetPageState StopPatrolOnLeave(int32_t server, int32_t channel);

private:
    std::optional<std::string> ask(int32_t server, const std::string& document);
    void post(int32_t server, const std::string& document);
    // The patrol state of an XML recorder's channel (not 0: running); none when not read.
    std::optional<int32_t> patrolStatus(int32_t server, int32_t channel);
    void stopPatrol(int32_t server, int32_t channel);

    platform::quillon::Quillon& control_;
};

} // namespace viewer::ptz
