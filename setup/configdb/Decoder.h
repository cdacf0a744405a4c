#pragma once
// The decoder unit the set-up program configures (tables KDV and KDV_CH), its two outputs
// packed as "<resolutions>;<box>;<windows>;<current>" and its channels' stream lists.
#include "common/db/KDTInfo.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace Module_DB_Access {

struct KDVScreenSetting {
    int16_t iCurResolution = 0;
    std::vector<int16_t> arrResolution;
    float BoxLeft = 0, BoxTop = 0, BoxWidth = 0, BoxHeight = 0;
    std::string sCHList;
    bool operator==(const KDVScreenSetting&) const = default;
};

struct KDVVideoEntry {
    std::string sVideoFMT;
    std::string sVideoSize;
    bool operator==(const KDVVideoEntry&) const = default;
};

struct KDVDeviceInfo {
    bool bChanged = false; // not stored: the set-up pages' marker on the working copy
    int16_t iKDVIndex = 0;
    std::string sIP, sDevicetype;
    int32_t lHttpPort = 0, lStreamingPort = 0;
    std::string sUserName, sPassword, sBrand, sModel, sVersion, sDeviceName;
    int16_t iMaxChSupport = 0, iTimeZone = 0, iSummerTime = 0;
    std::array<KDVScreenSetting, 2> arrKDVScreen {};
    int16_t iScreenCount = 0; // not stored
    PerChannel<int16_t> iCamCH {};
    PerChannel<std::string> sCamName {};
    PerChannel<std::string> sCamIP {};
    PerChannel<int32_t> lCamHttpPort {};
    PerChannel<int16_t> iCamNVRID {};
    PerChannel<int16_t> iCamNVRCH {};
    PerChannel<int16_t> iCamAudio {};
    PerChannel<int16_t> iCamCapPTZ {};
    PerChannel<int16_t> iCamCapPTZSpeedUpper {};
    PerChannel<int16_t> iCamCapPTZSpeedLower {};
    PerChannel<int16_t> iCamCapPTZSpeedStep {};
    PerChannel<int16_t> iCamCapPTZAutoPan {};
    PerChannel<int16_t> iCamCapPTZMove {};
    PerChannel<int16_t> iCamCapPTZZoom {};
    PerChannel<int16_t> iCamCapPTZIris {};
    PerChannel<int16_t> iCamCapPTZFocus {};
    PerChannel<int16_t> iCamCapPTZMoveCont {};
    PerChannel<int16_t> iCamCapPTZZoomCont {};
    PerChannel<int16_t> iCamCapPTZIrisCont {};
    PerChannel<int16_t> iCamCapPTZFocusCont {};
    PerChannel<int16_t> iCamCapAudioIn {};
    PerChannel<int16_t> iCamCapAudioOut {};
    PerChannel<std::string> sCamLensMode {};
    PerChannel<std::string> sCamLeftDisplayMode {};
    PerChannel<std::string> sCamRightDisplayMode {};
    PerChannel<std::string> sCamAudioOutFMT {};
    PerChannel<int16_t> iCamAudioOutSampleRate {};
    PerChannel<int16_t> iCamAudioOutChannel {};
    PerChannel<int16_t> iCamAudioOutLength {};
    PerChannel<std::string> sCamModeList4FishEye {};
    PerChannel<std::string> sCamMode4FishEye {};
    PerChannel<std::string> sCamModeCapList4FishEye {};
    PerChannel<int16_t> iCamMultiEnable {};
    PerChannel<int16_t> iCamMultiNum {};
    PerChannel<int16_t> iCamMultiDynamicEnable {};
    PerChannel<std::vector<KDVVideoEntry>> arrVideoList {};
};

// Only unit 1 (slot 0) is configured here.
std::array<KDVDeviceInfo, 1>& KDVDeviceList();
std::array<KDVDeviceInfo, 1>& KDVDeviceEditList(); // the working copy, bChanged

// The columns of the two tables and their fields, one list per table, for the loader and the writer.
using KDVField
    = std::variant<int16_t KDVDeviceInfo::*, int32_t KDVDeviceInfo::*, std::string KDVDeviceInfo::*>;
using KDVChannelField = std::variant<PerChannel<int16_t> KDVDeviceInfo::*,
    PerChannel<int32_t> KDVDeviceInfo::*, PerChannel<std::string> KDVDeviceInfo::*>;
struct KDVColumn {
    const char* name;
    KDVField field;
};
struct KDVChannelColumn {
    const char* name;
    KDVChannelField field;
};
std::span<const KDVColumn> kdvColumns(); // sIP .. iSummerTime
std::span<const KDVChannelColumn> kdvChannelColumns(); // iCamCH .. iCamMultiDynamicEnable

std::string KDVScreenString(const KDVScreenSetting& screen);
// Fields that are empty or missing leave their fields as they are; an empty text gives the
// resolution list of the single code 0.
void ParseKDVScreenString(const std::string& text, KDVScreenSetting& screen);
std::string KDVVideoListString(const std::vector<KDVVideoEntry>& list);
std::vector<KDVVideoEntry> ParseKDVVideoList(const std::string& text);

// Loads unit 1 from KDV and KDV_CH into KDVDeviceList().
void GetKDV();
// Replaces unit slot + 1's rows of both tables in one transaction; false after a failure.
bool SaveMyKDV(int slot);
// Deletes `owner`'s decoder patterns of one output of a unit (0-based unit position).
bool DelKDVPattern(const std::string& owner, int16_t unit, int16_t screen);

} // namespace Module_DB_Access
