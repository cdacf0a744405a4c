#pragma once
// The decoder unit commands of its detection: service information (4100, read here),
// brief channel information (24577), output resolutions (4198402, 4198422) and the live
// channel mapping (4202501).
#include "setup/deviceproto/DecoderRecord.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Module_XML {

std::string GetBriefChannelInformation_XML();
std::string GetOutputDeviceResolutionList_XML(int16_t output);
std::string GetOutputDeviceResolutionSetting_XML();
std::string GetChannelMappingofNVR_XML();

// 1 read, 0 no document, -1 a number that cannot be read.
int32_t Load_KDVServiceInfo_XML(std::string_view reply, KDVDeviceInfo& kdv);
// 1 read; 0 no document, a result code other than 0, or an empty channel list.
int32_t Parser_GetBriefChannelInformation_XML(std::string_view reply, KDVDeviceInfo& kdv);
// 1 the output's list is usable, 2 it is empty or holds a 0, 0 no document, -1 failure.
int32_t Parser_ScreenResolution_XML(std::string_view reply, int16_t output, KDVDeviceInfo& kdv);
// 1 read, 0 no document, -1 failure.
int32_t Parser_GetOutputDeviceResolutionSetting_XML(std::string_view reply, KDVDeviceInfo& kdv);
void Load_ChannelMappingofNVR_XML(std::string_view reply, KDVDeviceInfo& kdv);

} // namespace Module_XML
