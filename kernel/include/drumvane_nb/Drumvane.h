#pragma once
// The kernel control's automation interface. Hosts create one control (ControlFactory.h),
// give it an event sink (DrumvaneEvents.h), call OnTimer every 10 ms from their
// user-interface thread, and call every member below from that same thread. Members never
// wait for the network: what happens later arrives as events, fired from inside OnTimer.
//
// Texts are UTF-8. A display is the pane's DisplaySink; it is the key of the pane's
// connection from Connect until Disconnect, so a host disconnects a pane before it
// destroys it.
//
// The programs call the control by dispatch id: Invoke takes the same ids with a small
// variant argument list (arguments in declaration order, the value of a property put last).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "drumvane_nb/DisplaySink.h"
#include "drumvane_nb/DrawSurface.h"

namespace drumvane_nb {

class _DDrumvaneEvents;

// Dispatch ids of _DDrumvane.
enum DrumvaneDispId : int32_t {
    DISPID_Connect = 1,
    DISPID_Disconnect = 2,
    DISPID_GetStatus = 3,
    DISPID_SetIM_MotionParam = 4,
    DISPID_IM_ROI = 5,
    DISPID_CommitIM_ROI = 6,
    DISPID_StartIM_Detection = 7,
    DISPID_StopIM_Detection = 8,
    DISPID_GetVideoFrameRate = 9,
    DISPID_GetVideoBitrate = 10,
    DISPID_GetVideoWidth = 11,
    DISPID_GetVideoHeight = 12,
    DISPID_GetCurrentPlayTime = 13,
    DISPID_Snapshot = 14,
    DISPID_SetVolume = 15,
    DISPID_SetAudioEnable = 16,
    DISPID_GetCurrentAudioChannel = 17,
    DISPID_SetDisplaySourceType = 18,
    DISPID_GetEventPicture = 19,
    DISPID_FrameRateNotifyInterval = 20,
    DISPID_MediaChStatus = 21,
    DISPID_GetConnectionNumber = 22,
    DISPID_Shutdown = 23,
    DISPID_SnapshotToFile = 24,
    DISPID_GetEventPictureToFile = 25,
    DISPID_GetDisplaySourceType = 26,
    DISPID_StartConvertToAVI = 27,
    DISPID_StopConvertToAVI = 28,
    DISPID_GetFreeConnectionNumber = 29,
    DISPID_SnapshotToFilebyCh = 30,
    DISPID_SingleAudioChannel = 31,
    DISPID_SetAudioPostEnable = 32,
    DISPID_RDB_ConvertAVI_Start = 33,
    DISPID_RDB_ConvertAVI_Stop = 34,
    DISPID_RDB_ConvertAVI_Status = 35,
    DISPID_TransTime = 36,
    DISPID_InDST = 37,
    DISPID_IM_Initial = 38,
    DISPID_IM_Release = 39,
    DISPID_IM_ResetAlarm = 40,
    DISPID_lCh_JoystickCtrl = 41,
    DISPID_GetMDROICol = 45,
    DISPID_GetMDROIRow = 46,
    DISPID_ConnectEventNotify = 47,
    DISPID_SetFishEyeParam = 48,
    DISPID_JoystickMoveType = 49,
    DISPID_JoyStickKDTType = 50,
    DISPID_JoystickMoveDirCap = 51,
    DISPID_SetMobotixDisplayMode = 52,
    DISPID_JoysticMobotixTarget = 53,
    DISPID_GetRPMCount = 54,
    DISPID_GetRPMTry2RemoveCount = 55,
};

// One argument or result of Invoke: long, BOOL, BSTR, a display (IUnknown) or a drawing
// surface (OLE_HANDLE). Empty for "no value".
using DispArg = std::variant<std::monostate, int32_t, bool, std::string, DisplaySink*, DrawSurface*>;

enum class InvokeKind : int32_t { Method = 1, PropertyGet = 2, PropertyPut = 4 };

// Results of Invoke (the automation codes a late-bound caller sees).
inline constexpr int32_t kDispOk = 0;
inline constexpr int32_t kDispMemberNotFound = static_cast<int32_t>(0x80020003u);
inline constexpr int32_t kDispTypeMismatch = static_cast<int32_t>(0x80020005u);
inline constexpr int32_t kDispBadParamCount = static_cast<int32_t>(0x8002000Eu);

// Results of Connect.
inline constexpr int32_t kConnectShown = 1; // the display shows (or will show) this stream
inline constexpr int32_t kConnectPending = 2; // replaces the current stream at the next Disconnect
inline constexpr int32_t kConnectNoRecord = 0; // no free connection record
inline constexpr int32_t kConnectFailed = -1;

class _DDrumvane {
public:
    _DDrumvane() = default;
    _DDrumvane(const _DDrumvane&) = delete;
    _DDrumvane& operator=(const _DDrumvane&) = delete;
    virtual ~_DDrumvane() = default;

    // Connection of a pane.
    virtual int32_t Connect(int32_t lChannelIndex, DisplaySink* pVideoCtrl, std::string_view URL,
        int32_t lHTTPPort, int32_t lVtcPort, std::string_view User, std::string_view Password,
        int32_t lCameraID, int32_t lChType, int32_t lUserData)
        = 0;
    virtual void Disconnect(DisplaySink* pVideoCtrl) = 0;
    virtual int32_t GetStatus(DisplaySink* pVideoCtrl) = 0;
    virtual int32_t GetConnectionNumber(DisplaySink* pVideoCtrl) = 0;
    virtual int32_t GetFreeConnectionNumber() = 0;
    virtual void Shutdown() = 0;

    // Picture and decoder queries.
    virtual int32_t GetVideoFrameRate(DisplaySink* pVideoCtrl) = 0;
    virtual int32_t GetVideoBitrate(DisplaySink* pVideoCtrl) = 0;
    virtual int32_t GetVideoWidth(DisplaySink* pVideoCtrl) = 0;
    virtual int32_t GetVideoHeight(DisplaySink* pVideoCtrl) = 0;
    virtual int32_t GetCurrentPlayTime(DisplaySink* pVideoCtrl) = 0;
    virtual bool Snapshot(DisplaySink* pVideoCtrl, DrawSurface* hDC, int32_t lDstWidth, int32_t lDstHeight)
        = 0;
    virtual int32_t SetDisplaySourceType(DisplaySink* pVideoCtrl, int32_t lSrcType) = 0;
    virtual int32_t GetDisplaySourceType(DisplaySink* pVideoCtrl) = 0;
    virtual int32_t get_MediaChStatus(int32_t lChannelIndex) = 0;
    virtual void put_MediaChStatus(int32_t lChannelIndex, int32_t value) = 0;
    virtual int32_t get_FrameRateNotifyInterval() = 0;
    virtual void put_FrameRateNotifyInterval(int32_t value) = 0;

    // Audio.
    virtual int32_t SetAudioEnable(DisplaySink* pVideoCtrl, bool bEnable) = 0;
    virtual void SetVolume(DisplaySink* pVideoCtrl, int32_t lVolume) = 0;
    virtual int32_t GetCurrentAudioChannel() = 0;
    virtual bool get_SingleAudioChannel() = 0;
    virtual void put_SingleAudioChannel(bool value) = 0;
    virtual int32_t SetAudioPostEnable(DisplaySink* pVideoCtrl, bool bEnable) = 0;

    // Files.
    virtual bool SnapshotToFile(int32_t lID, DisplaySink* pVideoCtrl, std::string_view sFilePath,
        std::string_view sFileName, int32_t lFileType, int32_t lCount, int32_t lInterval_100ms)
        = 0;
    virtual bool SnapshotToFilebyCh(int32_t lID, int32_t lChannelIndex, std::string_view sFilePath,
        std::string_view sFileName, int32_t lFileType, int32_t lCount, int32_t lInterval_100ms)
        = 0;
    virtual int32_t StartConvertToAVI(
        DisplaySink* pVideoCtrl, std::string_view sFilePath, std::string_view sFileName, int32_t lMaxSizeInMB)
        = 0;
    virtual void StopConvertToAVI(DisplaySink* pVideoCtrl) = 0;
    virtual int32_t GetEventPictureToFile(int32_t lFileID, std::string_view URL, int32_t lVtcPort,
        std::string_view User, std::string_view Password, int32_t lCameraID, int32_t lTimeStamp,
        std::string_view sFilePath, std::string_view sFileName, int32_t lServerType)
        = 0;
    virtual int32_t GetEventPicture(int32_t lChannelIndex, DrawSurface* hPictureDC, int32_t lWidth,
        int32_t lHeight, std::string_view URL, int32_t lVtcPort, std::string_view User,
        std::string_view Password, int32_t lCameraID, int32_t lTimeStamp)
        = 0;

    // Recorded-video back-up over HTTP.
    virtual int32_t RDB_ConvertAVI_Start(int32_t lChannelIndex, std::string_view URL, int32_t lHTTPPort,
        int32_t lVtcPort, std::string_view User, std::string_view Password, int32_t lCameraID,
        int32_t lStartTime, int32_t lEndTime, std::string_view sFilePath, std::string_view sFileName,
        int32_t lMaxFileSizeInMB, int32_t lFileMode)
        = 0;
    virtual int32_t RDB_ConvertAVI_Stop(int32_t lConverterID) = 0;
    virtual int32_t RDB_ConvertAVI_Status(int32_t lConverterID, int32_t lMode) = 0;

    // Analytics.
    virtual int32_t IM_Initial(std::string_view sDataBasePath, std::string_view sIM_MaxCh4EachMode) = 0;
    virtual void IM_Release() = 0;
    virtual int32_t StartIM_Detection(int32_t lIMChannelIndex, int32_t lChannelIndex, std::string_view URL,
        int32_t lHTTPPort, int32_t lVtcPort, std::string_view User, std::string_view Password,
        int32_t lCameraID, int32_t lChType, int32_t lUserData, int32_t lIMType)
        = 0;
    virtual void StopIM_Detection(int32_t lChannelIndex, int32_t lIMType) = 0;
    virtual int32_t SetIM_MotionParam(int32_t lChannelIndex, int32_t lMdType, int32_t lDispMode,
        int32_t lNoiseTh, int32_t lMotionTh, int32_t lUpdateFreq, int32_t lUnionFrames,
        int32_t lAlarmInterval)
        = 0;
    virtual int32_t get_IM_ROI(int32_t lChannelIndex, int32_t lRow, int32_t lCol) = 0;
    // The automation put has no result; the value says what happened (0, -1, -2).
    virtual int32_t put_IM_ROI(int32_t lChannelIndex, int32_t lRow, int32_t lCol, int32_t value) = 0;
    virtual void CommitIM_ROI(int32_t lChannelIndex) = 0;
    virtual int32_t GetMDROICol(int32_t lWidth, int32_t lHeight) = 0;
    virtual int32_t GetMDROIRow(int32_t lWidth, int32_t lHeight) = 0;
    virtual int32_t IM_ResetAlarm(int32_t lChannelIndex, int32_t lIM_Type, int32_t lROI_Index) = 0;

    // Time zones.
    virtual int32_t TransTime(int32_t lTimeStamp, int32_t lTimeZoneIdx, int32_t lIsDST, int32_t lTransType)
        = 0;
    virtual int32_t InDST(int32_t lUtcTimeStamp, int32_t lTimeZoneIdx) = 0;

    // Event link and joystick.
    virtual int32_t ConnectEventNotify(
        std::string_view strIP, int32_t lPort, std::string_view strUsername, std::string_view strPassword)
        = 0;
    virtual int32_t SetFishEyeParam(
        std::string_view strMode, int32_t lChannel, int32_t lPanCap, int32_t lTiltCap, int32_t lZoomCap)
        = 0;
    virtual int32_t SetMobotixDisplayMode(std::string_view strResolution, std::string_view strPos) = 0;
    virtual int32_t get_lCh_JoystickCtrl() = 0;
    virtual void put_lCh_JoystickCtrl(int32_t value) = 0;
    virtual int32_t get_JoystickMoveType() = 0;
    virtual void put_JoystickMoveType(int32_t value) = 0;
    virtual int32_t get_JoyStickKDTType() = 0;
    virtual void put_JoyStickKDTType(int32_t value) = 0;
    virtual int32_t get_JoystickMoveDirCap() = 0;
    virtual void put_JoystickMoveDirCap(int32_t value) = 0;
    virtual int32_t get_JoysticMobotixTarget() = 0;
    virtual void put_JoysticMobotixTarget(int32_t value) = 0;

    // Counters.
    virtual int32_t GetRPMCount() = 0;
    virtual int32_t GetRPMTry2RemoveCount() = 0;

    // Late-bound entry: the member `dispid` with `args`; its value (if any) goes to
    // `result`. kDispOk, kDispMemberNotFound, kDispBadParamCount or kDispTypeMismatch.
    virtual int32_t Invoke(int32_t dispid, InvokeKind kind, std::span<const DispArg> args, DispArg* result)
        = 0;
};

// What the host needs beyond the automation interface: the event sink and the 10 ms tick.
class IDrumvaneControl : public _DDrumvane {
public:
    // Events go to `sink` from inside OnTimer; null stops them. The sink must outlive the
    // control or be cleared first.
    virtual void SetEventSink(_DDrumvaneEvents* sink) = 0;
    // The control's 10 ms timer, driven by the host on the thread that created the control.
    virtual void OnTimer() = 0;
    // True when the control has set a property since it was created (the framework's
    // modified mark).
    virtual bool IsModified() const = 0;
};

inline constexpr int32_t kControlTimerMs = 10;

} // namespace drumvane_nb
