#pragma once
// One recorder slot of the server table and the records inside it. Every array of 64
// is indexed by channel index 0-63 (channel number - 1).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Module_DB_Access {

inline constexpr int kMaxKDT = 16;
inline constexpr int kMaxChannel = 64;
inline constexpr int kMaxPreset = 8;

template <class T> using PerChannel = std::array<T, kMaxChannel>;

// One fisheye mode of a channel, parsed from "<word>:<lens count>,<first lens>,<caps>".
struct FisheyeModeInfo {
    std::string sMode;
    int16_t iLensCount = 0;
    int16_t iFirstLens = 0;
    std::array<bool, 13> bCap {};
};

// The eight preset slots of one channel (slot n - 1 for column sSub_CH_Preset<n>).
struct KDTPresetInfo {
    std::array<int16_t, kMaxPreset> iSub_CH_PresetNo {};
    std::array<std::string, kMaxPreset> sSub_CH_PresetName {};
    std::array<std::string, kMaxPreset> sSub_CH_PresetImage {};
    // Run-time only: refilled by storing or synchronising with the recorder.
    std::array<int16_t, kMaxPreset> iPresetSyncMark {}; // 1: the recorder named it otherwise
    std::array<int16_t, kMaxPreset> iPresetCH {}; // channel number it was stored or synced for
    std::array<std::string, kMaxPreset> sPresetPan {}, sPresetTilt {}, sPresetZoom {}, sPresetFocus {};
    std::array<bool, kMaxPreset> bPresetPTZABS {};
};

struct KDTInfo {
    // The set-up program's markers on its working copy; never stored. bModified: the operator
    // changed the recorder (written and announced). bNeedSave: the rows must be rewritten
    // though no setting the operator sees changed (written, not announced).
    bool bNeedSave = false;
    bool bModified = false;
    PerChannel<bool> bSub_CH_Modified {}; // which channels a page changed
    int16_t iKDT_Num = 0;
    std::string sKDT_Name, sKDT_IP, sKDT_Brand;
    int32_t iKDT_HttpPort = 0, iKDT_VideoPort = 0;
    std::string sKDT_UserName, sKDT_Password;
    int16_t iKDT_Maxchannel = 0, iKDT_SummerTime = 0, iKDT_TimeZoneNum = 0;
    std::string sKDT_DeviceType, sKDT_DeviceTypeSource, sKDT_DisplayDeviceType;
    bool bKDT_N_EventSupport = false, bKDT_Pro20Support = false;
    int16_t iKDTId = 0;
    int32_t lKDT_EventConnID = 0; // run-time
    bool bKDT_CEventSupport = false;
    std::string sKDT_Version;
    int16_t iKDT_ValidCH = 0;
    PerChannel<bool> bSub_CH_ManualRec {}; // run-time
    bool bKDT_ProEventLink = false; // run-time
    PerChannel<int16_t> iSub_Channel {}, iSub_ChannelID {};
    PerChannel<std::string> sSub_CH_Name {}, sSub_CH_IP {};
    PerChannel<int32_t> iSub_CH_HttpPort {};
    PerChannel<std::string> sSub_CH_UserName {}, sSub_CH_Password {};
    PerChannel<int16_t> iSub_CH_Brand {}, iSub_CH_VideoID {}, iSub_CH_VideoIDCount {};
    PerChannel<std::string> sSub_CH_VideoFormat {}, sSub_CH_Resolution {};
    PerChannel<int16_t> iSub_CH_Audio {};
    PerChannel<bool> bSub_CH_PTZ {};
    PerChannel<std::string> sSub_CH_PTZCap {};
    PerChannel<int32_t> lSub_CH_IntelligentID {};
    PerChannel<bool> bSub_CH_Cam_MD_Enabled {};
    PerChannel<int16_t> iPower {};
    PerChannel<KDTPresetInfo> Sub_CH_Presets {};
    PerChannel<bool> bEventSet {};
    PerChannel<bool> bSub_CH_DigitalPTZ {}; // run-time
    PerChannel<int32_t> lSub_CH_Status {}, lSub_CH_LastEventTime {}; // run-time
    PerChannel<int32_t> lSub_CH_FirstRecTime {}, lSub_CH_LastRecTime {}; // run-time
    PerChannel<std::string> sSub_CH_MD_FishEyeModeList {};
    PerChannel<std::string> sSub_CH_FishEyeMode {}; // run-time
    PerChannel<std::vector<FisheyeModeInfo>> Sub_CH_FishEyeModes {};
    PerChannel<int16_t> iCH_MultiStream {}, iCH_FPS {}, iCH_Quality {}, iCH_Rotation {}, iCH_RateCtrl {},
        iCH_BitRate {};
    PerChannel<std::string> sCH_ResolutionList {}, sCH_FMTList {};
    PerChannel<int16_t> iCH_GOP {};
    PerChannel<std::string> sCH_FPS_Range {}, sCH_Quality_Range {}, sCH_RateCtrl_Range {},
        sCH_BitRate_Range {}, sCH_Relativeformat {}, sCH_FPS_Customer {}, sCH_FPS_List_Customer {},
        sCH_PTZ_Speed_Range {}, sCH_PTZ_PanTilt_Range {};
    PerChannel<int16_t> iCH_PTZ_MoveContCap {}, iCH_PTZ_ZoomContCap {}, iCH_PTZ_FocusContCap {},
        iCH_PTZ_IrisContCap {};
    PerChannel<std::string> sCH_Onvif_Quality {}, sCH_Onvif_JPEG_FPS {}, sCH_Onvif_MPEG_FPS {},
        sCH_Onvif_H264_FPS {}, sCH_Onvif_JPEG_Resolution {}, sCH_Onvif_MPEG_Resolution {},
        sCH_Onvif_H264_Resolution {};
    bool bKDT_Reachable = false; // run-time
};

} // namespace Module_DB_Access
