#pragma once
// The kernel control: starts every kernel module when made and stops them when destroyed,
// keeps the stream modules that carry the recorders' streams, binds each pane's display to
// one of them, serves the automation interface and fires the events from its 10 ms tick.
//
// Threads: every automation member, OnTimer and the event firing run on the host's thread
// (the thread that created the control). m_mtxRPM guards the stream-module list against
// the workers, m_mtxCGIRPM the HTTP-module lists; no path holds both.
#include "common/time/Clock.h"
#include "drumvane_nb/Drumvane.h"
#include "drumvane_nb/DrumvaneEvents.h"
#include "kernel/control/EventPictureService.h"
#include "kernel/control/LiveObjects.h"
#include "kernel/joystick/PtzJoystickDriver.h"
#include "kernel/stream/CRemoteProcessModule.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace kernel::control {

using drumvane_nb::DisplaySink;
using drumvane_nb::DrawSurface;
using kernel::stream::CRemoteProcessModule;
using kernel::stream::StreamTarget;

// One per display bound by Connect.
struct VideoCtrlBinding {
    CRemoteProcessModule* pRPM = nullptr;
    CRemoteProcessModule* pPendingRPM = nullptr;
};

// Number of analytics channels (indexes 1-16).
inline constexpr int32_t kIMChannels = 16;
// The pump's message buffer.
inline constexpr uint16_t kMsgBufSize = 1024;
// Ticks between video-loss checks, and the default frame-rate report period.
inline constexpr int32_t kLossTickPeriod = 500;
inline constexpr int32_t kDefaultRateTickPeriod = 10;
inline constexpr int32_t kDefaultFrameRateInterval = 100;
// HTTP modules in use at most (recorded-video back-ups at a time).
inline constexpr std::size_t kMaxCGIModulesInUse = 4;
// A closed module is removed once it has been idle this long.
inline constexpr int64_t kIdleSeconds = 10;

class CDrumvaneCtrl final : public drumvane_nb::IDrumvaneControl {
public:
    // Seconds since 1970; tests replace it to age idle modules.
    using Clock = int64_t (*)();

    CDrumvaneCtrl();
    ~CDrumvaneCtrl() override;

    // ---- automation interface ----
    int32_t Connect(int32_t lChannelIndex, DisplaySink* pVideoCtrl, std::string_view URL, int32_t lHTTPPort,
        int32_t lVtcPort, std::string_view User, std::string_view Password, int32_t lCameraID,
        int32_t lChType, int32_t lUserData) override;
    void Disconnect(DisplaySink* pVideoCtrl) override;
    int32_t GetStatus(DisplaySink* pVideoCtrl) override;
    int32_t GetConnectionNumber(DisplaySink* pVideoCtrl) override;
    int32_t GetFreeConnectionNumber() override;
    void Shutdown() override;
    int32_t GetVideoFrameRate(DisplaySink* pVideoCtrl) override;
    int32_t GetVideoBitrate(DisplaySink* pVideoCtrl) override;
    int32_t GetVideoWidth(DisplaySink* pVideoCtrl) override;
    int32_t GetVideoHeight(DisplaySink* pVideoCtrl) override;
    int32_t GetCurrentPlayTime(DisplaySink* pVideoCtrl) override;
    bool Snapshot(DisplaySink* pVideoCtrl, DrawSurface* hDC, int32_t lDstWidth, int32_t lDstHeight) override;
    int32_t SetDisplaySourceType(DisplaySink* pVideoCtrl, int32_t lSrcType) override;
    int32_t GetDisplaySourceType(DisplaySink* pVideoCtrl) override;
    int32_t get_MediaChStatus(int32_t lChannelIndex) override;
    void put_MediaChStatus(int32_t lChannelIndex, int32_t value) override;
    int32_t get_FrameRateNotifyInterval() override { return m_lFrameRateNotifyInterval; }
    void put_FrameRateNotifyInterval(int32_t value) override;
    int32_t SetAudioEnable(DisplaySink* pVideoCtrl, bool bEnable) override;
    void SetVolume(DisplaySink* pVideoCtrl, int32_t lVolume) override;
    int32_t GetCurrentAudioChannel() override;
    bool get_SingleAudioChannel() override { return m_bSingleAudioChannel; }
    void put_SingleAudioChannel(bool value) override;
    int32_t SetAudioPostEnable(DisplaySink* pVideoCtrl, bool bEnable) override;
    bool SnapshotToFile(int32_t lID, DisplaySink* pVideoCtrl, std::string_view sFilePath,
        std::string_view sFileName, int32_t lFileType, int32_t lCount, int32_t lInterval_100ms) override;
    bool SnapshotToFilebyCh(int32_t lID, int32_t lChannelIndex, std::string_view sFilePath,
        std::string_view sFileName, int32_t lFileType, int32_t lCount, int32_t lInterval_100ms) override;
    int32_t StartConvertToAVI(DisplaySink* pVideoCtrl, std::string_view sFilePath, std::string_view sFileName,
        int32_t lMaxSizeInMB) override;
    void StopConvertToAVI(DisplaySink* pVideoCtrl) override;
    int32_t GetEventPictureToFile(int32_t lFileID, std::string_view URL, int32_t lVtcPort,
        std::string_view User, std::string_view Password, int32_t lCameraID, int32_t lTimeStamp,
        std::string_view sFilePath, std::string_view sFileName, int32_t lServerType) override;
    int32_t GetEventPicture(int32_t lChannelIndex, DrawSurface* hPictureDC, int32_t lWidth, int32_t lHeight,
        std::string_view URL, int32_t lVtcPort, std::string_view User, std::string_view Password,
        int32_t lCameraID, int32_t lTimeStamp) override;
    int32_t RDB_ConvertAVI_Start(int32_t lChannelIndex, std::string_view URL, int32_t lHTTPPort,
        int32_t lVtcPort, std::string_view User, std::string_view Password, int32_t lCameraID,
        int32_t lStartTime, int32_t lEndTime, std::string_view sFilePath, std::string_view sFileName,
        int32_t lMaxFileSizeInMB, int32_t lFileMode) override;
    int32_t RDB_ConvertAVI_Stop(int32_t lConverterID) override;
    int32_t RDB_ConvertAVI_Status(int32_t lConverterID, int32_t lMode) override;
    int32_t IM_Initial(std::string_view sDataBasePath, std::string_view sIM_MaxCh4EachMode) override;
    void IM_Release() override;
    int32_t StartIM_Detection(int32_t lIMChannelIndex, int32_t lChannelIndex, std::string_view URL,
        int32_t lHTTPPort, int32_t lVtcPort, std::string_view User, std::string_view Password,
        int32_t lCameraID, int32_t lChType, int32_t lUserData, int32_t lIMType) override;
    void StopIM_Detection(int32_t lChannelIndex, int32_t lIMType) override;
    int32_t SetIM_MotionParam(int32_t lChannelIndex, int32_t lMdType, int32_t lDispMode, int32_t lNoiseTh,
        int32_t lMotionTh, int32_t lUpdateFreq, int32_t lUnionFrames, int32_t lAlarmInterval) override;
    int32_t get_IM_ROI(int32_t lChannelIndex, int32_t lRow, int32_t lCol) override;
    int32_t put_IM_ROI(int32_t lChannelIndex, int32_t lRow, int32_t lCol, int32_t value) override;
    void CommitIM_ROI(int32_t lChannelIndex) override;
    int32_t GetMDROICol(int32_t lWidth, int32_t lHeight) override;
    int32_t GetMDROIRow(int32_t lWidth, int32_t lHeight) override;
    int32_t IM_ResetAlarm(int32_t lChannelIndex, int32_t lIM_Type, int32_t lROI_Index) override;
    int32_t TransTime(int32_t lTimeStamp, int32_t lTimeZoneIdx, int32_t lIsDST, int32_t lTransType) override;
    int32_t InDST(int32_t lUtcTimeStamp, int32_t lTimeZoneIdx) override;
    int32_t ConnectEventNotify(std::string_view strIP, int32_t lPort, std::string_view strUsername,
        std::string_view strPassword) override;
    int32_t SetFishEyeParam(std::string_view strMode, int32_t lChannel, int32_t lPanCap, int32_t lTiltCap,
        int32_t lZoomCap) override;
    int32_t SetMobotixDisplayMode(std::string_view strResolution, std::string_view strPos) override;
    int32_t get_lCh_JoystickCtrl() override { return m_lChJoystickCtrl; }
    void put_lCh_JoystickCtrl(int32_t value) override;
    int32_t get_JoystickMoveType() override { return m_lJoystickMoveType; }
    void put_JoystickMoveType(int32_t value) override;
    int32_t get_JoyStickKDTType() override { return m_lJoyStickKDTType; }
    void put_JoyStickKDTType(int32_t value) override;
    int32_t get_JoystickMoveDirCap() override { return m_lJoystickMoveDirCap; }
    void put_JoystickMoveDirCap(int32_t value) override;
    int32_t get_JoysticMobotixTarget() override { return m_lJoysticMobotixTarget; }
    void put_JoysticMobotixTarget(int32_t value) override;
    int32_t GetRPMCount() override;
    int32_t GetRPMTry2RemoveCount() override;
    int32_t Invoke(int32_t dispid, drumvane_nb::InvokeKind kind, std::span<const drumvane_nb::DispArg> args,
        drumvane_nb::DispArg* result) override;

    // ---- host ----
    void SetEventSink(drumvane_nb::_DDrumvaneEvents* sink) override { m_pEvents = sink; }
    void OnTimer() override;
    bool IsModified() const override { return m_bModified; }

    // ---- the control's own operations ----
    CRemoteProcessModule* FindRemoteProcessModule(int32_t channelCode);
    CRemoteProcessModule* FindRemoteProcessModuleBySource(const StreamTarget& target);
    VideoCtrlBinding* FindBinding(DisplaySink* display);
    VideoCtrlBinding* AddBinding(DisplaySink* display, CRemoteProcessModule* module);
    int32_t RemoveBinding(DisplaySink* display);
    void ClearDisplayBindings();
    std::unique_ptr<CRemoteProcessModule> AddRemoteProcessModule();
    CRemoteProcessModule* NewStreamModule();
    CRemoteProcessModule* NewBoundModule(DisplaySink* display);
    CRemoteProcessModule* NewPendingModule(VideoCtrlBinding& binding);
    void RemoveRemoteProcessModule(CRemoteProcessModule* module);
    void ReleaseRemoteProcessModule(CRemoteProcessModule* module);
    bool IsStreamModule(const CRemoteProcessModule* module);
    CRemoteProcessModule* StreamModuleByHandle(uint32_t handle);
    void ReportStatusToVideoCtrl(CRemoteProcessModule* module, DisplaySink* display);
    void FireConnectionEvent(CRemoteProcessModule* module, int32_t code);
    void StopAllAudio();
    int32_t CountModulesToRemove();
    void StopAllModules();
    void DeleteAllModules();
    // HTTP modules: stream modules prepared for a recorded-video back-up (CreateForCGIUse).
    CRemoteProcessModule* GetCGIRemoteProcessModule();
    void ReturnCGIRemoteProcessModule(CRemoteProcessModule* module);
    bool IsCGIModuleInUse(const CRemoteProcessModule* module);
    // An HTTP module by its handle: in use only, or in either list.
    CRemoteProcessModule* CGIModuleByHandle(uint32_t handle, bool inUseOnly);
    std::size_t cgiModulesInUse();
    std::size_t cgiModulesIdle();

    // The tick's steps.
    int PumpEvents();
    void ReportFrameRates();
    void RetryFailedConnects();
    void RemoveIdleModules();
    void CheckVideoLoss();

    uint16_t moduleId() const { return m_wModuleID; }
    bool eventPictureBusy(int32_t serverType) const { return m_pictures && m_pictures->busy(serverType); }
    void setClock(Clock clock) { m_clock = clock; }
    std::size_t streamModuleCount();

private:
    void handleMessage(uint16_t code, std::span<const uint8_t> payload);
    void handleItlAlarm(std::span<const uint8_t> payload);
    void handleRctl(uint16_t code, std::span<const uint8_t> payload);
    CRemoteProcessModule* moduleOfMessage(std::span<const uint8_t> payload);
    int64_t now() const;
    static bool connectedWithRow(const CRemoteProcessModule* module);
    void markModified() { m_bModified = true; }
    bool startSnapshotSeries(CRemoteProcessModule* module, int32_t id, std::string_view folder,
        std::string_view name, int32_t fileType, int32_t count, int32_t interval100ms);
    void endAllSnapshots();
    static bool validIMChannel(int32_t index) { return index >= 1 && index <= kIMChannels; }

    // What "DRVN_AVI" sees of the HTTP modules in use, under m_mtxCGIRPM.
    struct BackupList final : workers::BackupModules {
        explicit BackupList(CDrumvaneCtrl& c)
            : control(c)
        {
        }
        bool backupAll() override;
        void step(uint64_t requester, int32_t result, uint16_t sourceModule, uint16_t code) override;
        CDrumvaneCtrl& control;
    };
    static void endBackup(CRemoteProcessModule& m);

    LiveObjectMark m_live;
    std::recursive_mutex m_mtxCGIRPM;
    std::list<std::unique_ptr<CRemoteProcessModule>> m_lstCGIRPMFree;
    std::list<std::unique_ptr<CRemoteProcessModule>> m_lstCGIRPMUsed;
    BackupList m_backupList { *this };
    std::list<std::unique_ptr<CRemoteProcessModule>> m_lstRPM;
    std::recursive_mutex m_mtxRPM;
    std::map<DisplaySink*, VideoCtrlBinding> m_mapVideoCtrl;
    drumvane_nb::_DDrumvaneEvents* m_pEvents = nullptr;

    bool m_bInTimer = false;
    bool m_bModified = false;
    uint16_t m_wModuleID = 0;
    bool m_bMctStarted = false;
    bool m_bMpmStarted = false;
    bool m_bRctlStarted = false;
    bool m_bDecoderPoolStarted = false;
    bool m_bAudioPlayStarted = false;
    bool m_bAudioPostStarted = false;
    bool m_bAviStarted = false;
    bool m_bDisplayTableStarted = false;
    bool m_bDecodeThreadsStarted = false;

    int32_t m_lRateTick = 0;
    int32_t m_lRateTickPeriod = kDefaultRateTickPeriod;
    int32_t m_lLossTick = 0;
    int32_t m_lLossTickPeriod = kLossTickPeriod;
    int32_t m_lFrameRateNotifyInterval = kDefaultFrameRateInterval;
    std::array<uint8_t, kMsgBufSize> m_msgBuf {};

    bool m_bSingleAudioChannel = true;
    bool m_bIMInitialised = false;
    int32_t m_lChJoystickCtrl = -1;
    std::array<int32_t, kIMChannels + 1> m_alIMChannel {}; // index 1-16; 0 unused
    int32_t m_lJoystickMoveType = 2;
    int32_t m_lJoyStickKDTType = 0;
    int32_t m_lJoystickMoveDirCap = 0;
    int32_t m_lJoysticMobotixTarget = 0;
    std::string m_szFishEyeMode;
    int32_t m_lFishEyeChannel = 0, m_lPanCap = 0, m_lTiltCap = 0, m_lZoomCap = 0;
    std::string m_szMobotixResolution, m_szMobotixPos;
    // The recorder of each channel given to Connect: where the joystick of that channel
    // sends its moves (the camera id is the recorder's channel).
    struct JoystickTarget {
        std::string address, user, password;
        int32_t httpPort = 0;
        int32_t cameraId = 0;
    };
    std::map<int32_t, JoystickTarget> m_joystickTargets;
    common::time::SystemClock m_joystickClock;
    std::unique_ptr<kernel::joystick::PtzCgiClient> m_ptzClient;
    std::unique_ptr<kernel::joystick::PtzJoystickController> m_joystick;
    void startJoystick();
    void bindJoystick(int32_t channel);

    // Per module (by handle): whether its stream has been reported started since it last
    // stopped, and a first picture that arrived before that report. A stream's first
    // picture is announced only after its start, whatever order the threads post them in.
    struct StreamMark {
        bool started = false;
        bool picturePending = false;
    };
    std::map<uint32_t, StreamMark> m_streamMarks;

    // Made after the shared modules start and gone before they stop.
    std::unique_ptr<EventPictureService> m_pictures;

    Clock m_clock = nullptr;
};

} // namespace kernel::control
