#pragma once
// The preset page without widgets: a channel's presets and patrol state read from its
// recorder, going to a preset, the patrol button, and the patrol stop when PTZ is left.
// XML recorders ("OrlaqPro", "KDT856") take CMD documents, the others command 8 and the
// presetseq parameters. Requests wait for their replies on the caller's thread.
#include "viewer/ptz/PresetCommandPort.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::quillon {
class Quillon;
}

namespace viewer::ptz {

// The eight items "n:name" of an XML preset reply; item i is the preset whose id is i + 1,
// whatever order the reply lists them in.
std::string GetPresetListText(std::string_view reply);
// The same eight items as a list (a name may hold a comma).
std::vector<std::string> PresetListItems(std::string_view reply);
// The items a command recorder's preset text lists (the last part is not used; unnamed
// presets are left out; at most 8).
std::vector<std::string> CommandPresetItems(std::string_view text);
// The speed as the recorders read it ("4.5", never "4,5").
std::string PresetSpeedText(double speed);

class PresetPage final : public PresetCommandPort {
public:
    explicit PresetPage(platform::quillon::Quillon& control)
        : control_(control)
    {
    }
    PresetPageState ChooseChannel(int32_t server, int32_t channel, bool mayUse) override;
    int32_t GoToPreset(int32_t server, int32_t channel, const std::string& item, double speed) override;
    PresetPageState PressPatrol(
        int32_t server, int32_t channel, const std::vector<std::string>& presets) override;
    PresetPageState StopPatrolOnLeave(int32_t server, int32_t channel) override;

private:
    std::optional<std::string> ask(int32_t server, const std::string& document);
    void post(int32_t server, const std::string& document);
    // The patrol state of an XML recorder's channel (not 0: running); none when not read.
    std::optional<int32_t> patrolStatus(int32_t server, int32_t channel);
    void stopPatrol(int32_t server, int32_t channel);

    platform::quillon::Quillon& control_;
};

} // namespace viewer::ptz
