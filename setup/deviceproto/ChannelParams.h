#pragma once
// The parameter-group answers of a "KDT" recorder channel (.image, .ptz, .onvif), read into
// one channel of its KDTInfo, and the code maps between the stored stream codes and the
// texts of the video profile lists.
#include "common/db/KDTInfo.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Module_PublicFunction {

void CHImageInfoPaser(Module_DB_Access::KDTInfo& kdt, std::string_view answer, int16_t channel);
void CHPTZInfoPaser(Module_DB_Access::KDTInfo& kdt, std::string_view answer, int16_t channel);
void CHOnvifInfoPaser(Module_DB_Access::KDTInfo& kdt, std::string_view answer, int16_t channel);

// direction 0: code to text; 1: text to code (decimal). Empty when nothing matches.
std::string GetFMTNameFromCode(std::string_view input, int16_t direction);
std::string GetFPSMapping(std::string_view input, int16_t direction);
std::string GetsBitrate(std::string_view input, int16_t direction);
std::string GetsRateControl(std::string_view input, int16_t direction);

} // namespace Module_PublicFunction
