#pragma once
// The preset and sequence reads and writes of the XML families that the pages judge.
#include "common/devicecmd/PtzCommands.h"
#include "setup/deviceproto/RecorderCgi.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace setup::nvr::presets {

// The channel's presets (4101); none when the recorder refused or did not answer.
std::optional<Module_XML::PresetListRec> ReadXmlPresets(
    ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& target, int16_t channelNo);

// Go-to (12294) of preset `number` at the bar's speed; the reply is not read.
void GoToXmlPreset(ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& target, int16_t channelNo,
    std::string_view number, double speed);

// The channel's fisheye mode (12302); empty when the recorder names none or does not answer.
std::string ReadXmlFisheyeMode(
    ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& target, int16_t channelNo);

// The channel's sequence (32858): the reply, empty when none came.
std::string ReadXmlSequence(
    ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& target, int16_t channelNo);

// OK of the sequence page: the sequence (32859) and, once accepted, the reload.
// False when the recorder refused or did not answer.
bool WriteXmlSequence(ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& target, int16_t channelNo,
    std::string_view sequence, int16_t dwellSeconds);

} // namespace setup::nvr::presets
