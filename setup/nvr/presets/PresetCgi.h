#pragma once
// The plain-CGI family's preset calls through the CGI command control: command 8 goes to a
// preset (parameter 3) or stores one (parameter 0), and the queries the page reads (the
// preset list, a dual-lens camera's view, a fisheye camera's mode). Every handle is
// released before the call returns.
#include "setup/deviceproto/RecorderCgi.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace setup::nvr::presets {

inline constexpr int kPresetCommand = 8;
inline constexpr int kPtzCommand = 6;
inline constexpr int kLensCommand = 10;
inline constexpr int kPresetListResult = 2;
inline constexpr int kLensResult = 1;
inline constexpr int kFisheyeResult = 25;

// A dual-lens camera's store: the chosen lens and the picture's size (-1 each without video).
struct LensView {
    bool left = true;
    double width = -1, height = -1;
};

// Parameter 3 "n,speed,name"; the reply is not read.
void GoToCgiPreset(ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& target, int32_t cameraId,
    std::string_view number, double speed, std::string_view name);
// Parameter 0 "n,name" (a dual-lens camera adds 7, 8 and 9); false when the recorder refused.
bool StoreCgiPreset(ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& target, int32_t cameraId,
    int slot, std::string_view name, const std::optional<LensView>& lens);
// Result `selector` of query `commandCode` (empty when the query failed), and the query's
// handle: negative when the recorder refused, for the error text.
struct CgiQuery {
    int handle = 0;
    std::string answer;
    bool ok() const { return handle >= 0; }
};
CgiQuery QueryCgiResult(ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& target, int commandCode,
    int32_t cameraId, int selector);

} // namespace setup::nvr::presets
