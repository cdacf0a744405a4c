/*
 * Maps each stored column name to the member it fills, for recorder-wide fields and for
 * per-channel fields of KDTInfo, for the per-channel records of KDTProInfo, and for the per-stream
 * records of KDTProChannelInfo. The tables live in static arrays, and the accessors return spans
 * over them, so callers walk the columns in the listed order without copying. A table's entry type
 * decides what kind of member its pointers reach: a plain field, a per-channel field, or a member
 * of a nested range record.
 */
#include "common/db/KDTColumns.h"

namespace Module_DB_Access {
namespace {

// Recorder-wide columns: one stored value per recorder slot, held in KDTInfo.
const RecorderColumn kRecorder[] = {
    { "iKDT_Num", &KDTInfo::iKDT_Num },
    { "sKDT_Name", &KDTInfo::sKDT_Name },
    { "sKDT_IP", &KDTInfo::sKDT_IP },
    { "sKDT_Brand", &KDTInfo::sKDT_Brand },
    { "iKDT_HttpPort", &KDTInfo::iKDT_HttpPort },
    { "iKDT_VideoPort", &KDTInfo::iKDT_VideoPort },
    { "sKDT_UserName", &KDTInfo::sKDT_UserName },
    { "sKDT_Password", &KDTInfo::sKDT_Password },
    { "iKDT_Maxchannel", &KDTInfo::iKDT_Maxchannel },
    { "sKDT_DeviceType", &KDTInfo::sKDT_DeviceType },
    { "sKDT_DeviceTypeSource", &KDTInfo::sKDT_DeviceTypeSource },
    { "sKDT_DisplayDeviceType", &KDTInfo::sKDT_DisplayDeviceType },
    { "bKDT_N_EventSupport", &KDTInfo::bKDT_N_EventSupport },
    { "bKDT_Pro20Support", &KDTInfo::bKDT_Pro20Support },
    { "iKDT_SummerTime", &KDTInfo::iKDT_SummerTime },
    { "iKDT_TimeZoneNum", &KDTInfo::iKDT_TimeZoneNum },
    { "bKDT_CEventSupport", &KDTInfo::bKDT_CEventSupport },
    { "sKDT_Version", &KDTInfo::sKDT_Version },
    { "iKDT_ValidCH", &KDTInfo::iKDT_ValidCH },
};

// Per-channel columns of KDTInfo, including lSub_CH_IntelligentID, the analytics id that the
// analytics tables use to name a channel.
const ChannelColumn kChannel[] = {
    { "iSub_Channel", &KDTInfo::iSub_Channel },
    { "iSub_ChannelID", &KDTInfo::iSub_ChannelID },
    { "sSub_CH_Name", &KDTInfo::sSub_CH_Name },
    { "sSub_CH_IP", &KDTInfo::sSub_CH_IP },
    { "iSub_CH_HttpPort", &KDTInfo::iSub_CH_HttpPort },
    { "sSub_CH_UserName", &KDTInfo::sSub_CH_UserName },
    { "sSub_CH_Password", &KDTInfo::sSub_CH_Password },
    { "iSub_CH_Brand", &KDTInfo::iSub_CH_Brand },
    { "sSub_CH_VideoFormat", &KDTInfo::sSub_CH_VideoFormat },
    { "sSub_CH_Resolution", &KDTInfo::sSub_CH_Resolution },
    { "iSub_CH_VideoID", &KDTInfo::iSub_CH_VideoID },
    { "bSub_CH_PTZ", &KDTInfo::bSub_CH_PTZ },
    { "sSub_CH_PTZCap", &KDTInfo::sSub_CH_PTZCap },
    { "iSub_CH_Audio", &KDTInfo::iSub_CH_Audio },
    { "bEventSet", &KDTInfo::bEventSet },
    { "lSub_CH_IntelligentID", &KDTInfo::lSub_CH_IntelligentID },
    { "bSub_CH_Cam_MD_Enabled", &KDTInfo::bSub_CH_Cam_MD_Enabled },
    { "sSub_CH_MD_FishEyeModeList", &KDTInfo::sSub_CH_MD_FishEyeModeList },
};

// The stream columns use the same entry type as kChannel, so their pointers reach the same kind of
// per-channel KDTInfo member. They are kept as a separate list so they can be read on their own.
const ChannelColumn kStream[] = {
    { "iCH_MultiStream", &KDTInfo::iCH_MultiStream },
    { "iCH_FPS", &KDTInfo::iCH_FPS },
    { "iCH_Quality", &KDTInfo::iCH_Quality },
    { "iCH_Rotation", &KDTInfo::iCH_Rotation },
    { "iCH_RateCtrl", &KDTInfo::iCH_RateCtrl },
    { "iCH_BitRate", &KDTInfo::iCH_BitRate },
    { "sCH_ResolutionList", &KDTInfo::sCH_ResolutionList },
    { "sCH_FMTList", &KDTInfo::sCH_FMTList },
    { "iCH_GOP", &KDTInfo::iCH_GOP },
    { "sCH_FPS_Range", &KDTInfo::sCH_FPS_Range },
    { "sCH_Quality_Range", &KDTInfo::sCH_Quality_Range },
    { "sCH_RateCtrl_Range", &KDTInfo::sCH_RateCtrl_Range },
    { "sCH_BitRate_Range", &KDTInfo::sCH_BitRate_Range },
    { "sCH_Relativeformat", &KDTInfo::sCH_Relativeformat },
    { "sCH_FPS_Customer", &KDTInfo::sCH_FPS_Customer },
    { "sCH_FPS_List_Customer", &KDTInfo::sCH_FPS_List_Customer },
    { "sCH_PTZ_Speed_Range", &KDTInfo::sCH_PTZ_Speed_Range },
    { "sCH_PTZ_PanTilt_Range", &KDTInfo::sCH_PTZ_PanTilt_Range },
    { "iCH_PTZ_MoveContCap", &KDTInfo::iCH_PTZ_MoveContCap },
    { "iCH_PTZ_ZoomContCap", &KDTInfo::iCH_PTZ_ZoomContCap },
    { "iCH_PTZ_FocusContCap", &KDTInfo::iCH_PTZ_FocusContCap },
    { "iCH_PTZ_IrisContCap", &KDTInfo::iCH_PTZ_IrisContCap },
    { "sCH_Onvif_Quality", &KDTInfo::sCH_Onvif_Quality },
    { "sCH_Onvif_JPEG_FPS", &KDTInfo::sCH_Onvif_JPEG_FPS },
    { "sCH_Onvif_MPEG_FPS", &KDTInfo::sCH_Onvif_MPEG_FPS },
    { "sCH_Onvif_H264_FPS", &KDTInfo::sCH_Onvif_H264_FPS },
    { "sCH_Onvif_JPEG_Resolution", &KDTInfo::sCH_Onvif_JPEG_Resolution },
    { "sCH_Onvif_MPEG_Resolution", &KDTInfo::sCH_Onvif_MPEG_Resolution },
    { "sCH_Onvif_H264_Resolution", &KDTInfo::sCH_Onvif_H264_Resolution },
};

// Per-channel columns of KDTProInfo rather than KDTInfo, so they need their own entry type.
const ProChannelColumn kProChannel[] = {
    { "bCH_Pro_ABS", &KDTProInfo::bCH_Pro_ABS },
    { "bCH_Pro_SetPreset", &KDTProInfo::bCH_Pro_SetPreset },
    { "iCH_Pro_SyncPreset", &KDTProInfo::iCH_Pro_SyncPreset },
    { "iCH_Pro_AutoPanMode", &KDTProInfo::iCH_Pro_AutoPanMode },
    { "sCH_Pro_Mac", &KDTProInfo::sCH_Pro_Mac },
    { "sCH_Pro_Model", &KDTProInfo::sCH_Pro_Model },
    { "lCH_Pro_RTPSPort", &KDTProInfo::lCH_Pro_RTPSPort },
    { "sCH_Pro_AudioType", &KDTProInfo::sCH_Pro_AudioType },
    { "sCH_Pro_LensModeList", &KDTProInfo::sCH_Pro_LensModeList },
    { "sCH_Pro_LensMode", &KDTProInfo::sCH_Pro_LensMode },
    { "sCH_Pro_LeftDisplayModeList", &KDTProInfo::sCH_Pro_LeftDisplayModeList },
    { "sCH_Pro_LeftDisplayMode", &KDTProInfo::sCH_Pro_LeftDisplayMode },
    { "sCH_Pro_RightDisplayModeList", &KDTProInfo::sCH_Pro_RightDisplayModeList },
    { "sCH_Pro_RightDisplayMode", &KDTProInfo::sCH_Pro_RightDisplayMode },
};

// These members belong to KDTProChannelInfo. Several column names here start with s while the
// member they fill starts with b or i, for example "sCH_Pro_GOPCap" and bCH_Pro_GOPCap. The
// member's name therefore cannot be worked out from the column's name.
const ProStreamColumn kProStream[] = {
    { "sCH_Pro_ResolutionList", &KDTProChannelInfo::sCH_Pro_ResolutionList },
    { "sCH_Pro_FMT", &KDTProChannelInfo::sCH_Pro_FMT },
    { "sCH_Pro_Resolution", &KDTProChannelInfo::sCH_Pro_Resolution },
    { "sCH_Pro_GOPCap", &KDTProChannelInfo::bCH_Pro_GOPCap },
    { "sCH_Pro_GOP", &KDTProChannelInfo::iCH_Pro_GOP },
    { "sCH_Pro_RateControlCap", &KDTProChannelInfo::bCH_Pro_RateControlCap },
    { "sCH_Pro_RateControl", &KDTProChannelInfo::sCH_Pro_RateControl },
    { "sCH_Pro_FrameRate", &KDTProChannelInfo::iCH_Pro_FrameRate },
    { "sCH_Pro_Quality", &KDTProChannelInfo::iCH_Pro_Quality },
    { "sCH_Pro_BitRate", &KDTProChannelInfo::iCH_Pro_BitRate },
    { "sCH_Pro_QualityUpper", &KDTProChannelInfo::iCH_Pro_QualityUpper },
    { "sCH_Pro_QualityLower", &KDTProChannelInfo::iCH_Pro_QualityLower },
};

// Each entry has two pointers. The first picks the range record in KDTProChannelInfo (FPSRange or
// BPSRange), and the second picks iUpper or iLower inside it. So four columns fill two ranges.
const ProRangeColumn kProRange[] = {
    { "sCH_Pro_FPSUpper", &KDTProChannelInfo::FPSRange, &KDTProRanges::iUpper },
    { "sCH_Pro_FPSLower", &KDTProChannelInfo::FPSRange, &KDTProRanges::iLower },
    { "sCH_Pro_BPSUpper", &KDTProChannelInfo::BPSRange, &KDTProRanges::iUpper },
    { "sCH_Pro_BPSLower", &KDTProChannelInfo::BPSRange, &KDTProRanges::iLower },
};

} // namespace

// The span refers to a static array and stays valid for the whole run of the program. The five
// accessors below are alike.
std::span<const RecorderColumn> recorderColumns()
{
    return kRecorder;
}
std::span<const ChannelColumn> channelColumns()
{
    return kChannel;
}
std::span<const ChannelColumn> streamColumns()
{
    return kStream;
}
std::span<const ProChannelColumn> proChannelColumns()
{
    return kProChannel;
}
std::span<const ProStreamColumn> proStreamColumns()
{
    return kProStream;
}
std::span<const ProRangeColumn> proRangeColumns()
{
    return kProRange;
}

} // namespace Module_DB_Access
