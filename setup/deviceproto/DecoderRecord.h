/*
 * Plain data record of one decoder unit: unit-wide settings (HTTP port, time zone, summer time,
 * screen count), two screen slots, and a long set of per-channel camera fields held in
 * Module_DB_Access::PerChannel containers. The reader functions declared in DecoderCommands.h take
 * it by reference and fill it from the unit's replies.
 */
#pragma once
// The fields of a decoder unit's record that its detection fills from the unit's replies.
#include "common/db/KDTInfo.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Module_XML {

// One output screen: the chosen resolution, the list the output offers, and its channel list as
// text.
struct KDVScreen {
    int16_t iResolution = 0;
    std::vector<int16_t> iResolutionList;
    std::string sCHList;
};

struct KDVCamVideo {
    std::string sFMT, sSize;
};

struct KDVDeviceInfo {
    bool bModified = false;
    int32_t lHttpPort = 0;
    int16_t iTimeZone = 0, iSummerTime = 0, iScreenCount = 0;
    // Fixed at two screens, so any output index taken from a reply must stay below 2.
    std::array<KDVScreen, 2> arrKDVScreen {};
    template <class T> using PerCh = Module_DB_Access::PerChannel<T>;
    PerCh<int16_t> iCamCH {};
    PerCh<std::string> sCamName {}, sCamIP {};
    PerCh<int32_t> lCamHttpPort {};
    PerCh<int16_t> iCamNVRID {}, iCamNVRCH {}, iCamAudio {};
    PerCh<int16_t> iCamCapPTZ {}, iCamCapPTZSpeedUpper {}, iCamCapPTZSpeedLower {}, iCamCapPTZSpeedStep {},
        iCamCapPTZAutoPan {}, iCamCapPTZMove {}, iCamCapPTZZoom {}, iCamCapPTZIris {}, iCamCapPTZFocus {},
        iCamCapPTZMoveCont {}, iCamCapPTZZoomCont {}, iCamCapPTZIrisCont {}, iCamCapPTZFocusCont {},
        iCamCapAudioIn {}, iCamCapAudioOut {};
    PerCh<std::string> sCamLensMode {}, sCamLeftDisplayMode {}, sCamRightDisplayMode {}, sCamAudioOutFMT {};
    PerCh<int16_t> iCamAudioOutSampleRate {}, iCamAudioOutChannel {}, iCamAudioOutLength {};
    PerCh<std::string> sCamModeList4FishEye {}, sCamMode4FishEye {}, sCamModeCapList4FishEye {};
    PerCh<int16_t> iCamMultiEnable {}, iCamMultiNum {}, iCamMultiDynamicEnable {};
    // Each channel keeps a growable list of format and size pairs rather than a fixed count.
    PerCh<std::vector<KDVCamVideo>> arrCamVideo {};
};

} // namespace Module_XML
