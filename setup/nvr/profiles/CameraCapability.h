#pragma once
// The camera capability reply of a plain-CGI recorder ("/system/detectcam.cgi"): key=value
// lines, per video ID "v<N>." in front of the key, read into one record per video ID.
#include "common/db/KDTInfo.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace setup::nvr::profiles {

inline constexpr int kMaxVideoIds = 64;
inline constexpr int32_t kOnvifBrand = 55;

struct DetectCamInfo {
    std::string ipaddr; // empty: the record holds no capabilities
    int32_t brand = 0;
    std::string videoformatlist, videoformatstate, resolutionlist, resolutionstate, qualityrange,
        qualitystate, fpsrange, fpsstate, bitraterange, bitratestate, ratectrlrange, ratectrlstate,
        relativeformat, speedrange, moverange;
    int16_t movecontcap = 0, zoomcontcap = 0, focuscontcap = 0, iriscontcap = 0;
    std::string onvifqualityrange;
    std::array<std::string, 3> onviffpsrange {}; // MJPEG, MPEG4, H.264
    std::array<std::string, 3> onvifresolution {};
};

// Not empty and holding "OK" somewhere.
bool ReplyUsable(std::string_view reply);
// The reply's lines at every line feed (a carriage return stays in its line).
std::vector<std::string> SplitLines(std::string_view reply);
// The number of video IDs the reply announces: 1 without "maxvideochan=" or below 2, at most 64.
int VideoIdCount(const std::vector<std::string>& lines);

struct CapabilityRead {
    std::vector<DetectCamInfo> list;
    int unusable = -1; // the entry that made the reply unusable (text 73); -1 when none
};

// Both passes over the lines; storedFormat is the channel's stored format name, address
// the camera address typed on the page. Reading stops at an unusable entry.
CapabilityRead ReadCapabilities(
    const std::vector<std::string>& lines, const std::string& address, const std::string& storedFormat);

// The single record of a "KDT" channel as stored (empty address for a free channel).
DetectCamInfo StoredCapability(const Module_DB_Access::KDTInfo& kdt, int ch);

// A reply text as shown to the operator: plain, at most 512 characters.
std::string ShownReplyText(std::string_view reply);

} // namespace setup::nvr::profiles
