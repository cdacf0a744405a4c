#pragma once
// The element stores that the channel-detail reader and the camera-detection reader share:
// the System, Audio and PTZ blocks, mode lists and the conversions that leave a field
// unchanged when its value is no number.
#include "common/db/KDTProInfo.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Module_XML::detail {

using Module_DB_Access::KDTInfo;
using Module_DB_Access::KDTProInfo;

void setShort(int16_t& field, std::string_view text);
void setLong(int32_t& field, std::string_view text);
void setFlag(bool& field, std::string_view text);

// The three speed values of one reading; they carry over from channel to channel.
struct SpeedRange {
    int16_t lower = 0, upper = 0, step = 0;
};

// Each returns true when it knew the name.
bool storeSystem(std::string_view name, const std::string& value, KDTInfo& kdt, KDTProInfo& pro, int c);
bool storeAudio(std::string_view name, const std::string& value, KDTInfo& kdt, KDTProInfo& pro, int c);
// detectNames: the camera detection's Zoom, Focus and Iris in place of the *Cont names.
bool storePtz(std::string_view name, const std::string& value, KDTInfo& kdt, KDTProInfo& pro, int c,
    SpeedRange& speed, bool detectNames);
// LensModeList and the two display mode lists; true when the name was one of them.
bool storeModeList(std::string_view name, const pugi::xml_node& list, KDTProInfo& pro, int c);
// A format slot's four range lists sized to the resolutions, all 0, then filled from each
// resolution element's FPSLower, FPSUpper, BPSLower and BPSUpper attributes.
void fillRanges(
    Module_DB_Access::KDTProChannelInfo& streams, int slot, const std::vector<pugi::xml_node>& resolutions);
// The slot that a SizeList's quality and rate-control attributes go to after its FMT word:
// 0 for "JPEG", 1 for "MPEG4" in any letter case, 2 for every other word.
int qualitySlotOf(std::string_view formatWord);
// Blanks of a format list become commas.
std::string commaList(std::string text);

} // namespace Module_XML::detail
