#pragma once
// The kernel control's events. The host implements the ones it wants (the others do
// nothing) and hands the sink to IDrumvaneControl::SetEventSink. Every event is fired
// from inside the control's OnTimer, on the host's thread; a handler may call the control
// again, and a nested OnTimer during a handler does nothing.
#include <cstdint>
#include <string_view>

namespace drumvane_nb {

// Event dispatch ids of _DDrumvaneEvents.
enum DrumvaneEventId : int32_t {
    EVENTID_OnConnectionEvent = 1,
    EVENTID_OnVideoLoss = 2,
    EVENTID_OnIMDetect = 3,
    EVENTID_OnVideoInfo = 4,
    EVENTID_OnIMDetectStart = 5,
    EVENTID_OnGetEventPictureResult = 6,
    EVENTID_OnGetSnapshot = 7,
    EVENTID_OnConvertToAVIResult = 8,
    EVENTID_OnVideoReturn = 9,
    EVENTID_OnAudioPostStatus = 10,
    EVENTID_OnJoyStickBtnClick = 11,
    EVENTID_OnJoyStickError = 12,
    EVENTID_OnRemoteHostEvent = 14,
};

// lEvent of OnConnectionEvent.
inline constexpr int32_t kConnStreamStarted = 1;
inline constexpr int32_t kConnLost = 3;
inline constexpr int32_t kConnFirstPicture = 5;
inline constexpr int32_t kConnEnded = 257;
inline constexpr int32_t kConnEndedReason31 = 258;
inline constexpr int32_t kConnEndedReason32 = 259;
inline constexpr int32_t kConnEndedReason33 = 260;
inline constexpr int32_t kConnEndedOther = 261;

// lMode of OnIMDetectStart.
inline constexpr int32_t kIMModeMotion = 1;
inline constexpr int32_t kIMModeThreat = 2;
inline constexpr int32_t kIMModeObjectLoss = 3;
inline constexpr int32_t kIMModeTripwire = 4;
inline constexpr int32_t kIMModeThreatReset = 5;
inline constexpr int32_t kIMModeObjectLossReset = 6;

// lType of OnVideoInfo.
inline constexpr int32_t kVideoInfoSize = 6;
inline constexpr int32_t kVideoInfoCodec = 7;

class _DDrumvaneEvents {
public:
    _DDrumvaneEvents() = default;
    _DDrumvaneEvents(const _DDrumvaneEvents&) = delete;
    _DDrumvaneEvents& operator=(const _DDrumvaneEvents&) = delete;

    virtual void OnConnectionEvent(int32_t /*lChannelIndex*/, int32_t /*lEvent*/) { }
    virtual void OnVideoLoss(int32_t /*lChannelIndex*/) { }
    virtual void OnIMDetect(int32_t /*lChannelIndex*/, int32_t /*lMode*/, int32_t /*lAlarmPeakValue*/,
        int32_t /*lAlarmPeakTimeInSec*/, int32_t /*lAlarmCntInInterval*/, int32_t /*lIntervalStartTime*/)
    {
    }
    virtual void OnVideoInfo(
        int32_t /*lChannelIndex*/, int32_t /*lType*/, int32_t /*lParam1*/, int32_t /*lParam2*/)
    {
    }
    virtual void OnIMDetectStart(
        int32_t /*lChannelIndex*/, int32_t /*lMode*/, int32_t /*lTimeInSec*/, int32_t /*lTriggerID*/)
    {
    }
    virtual void OnGetEventPictureResult(
        int32_t /*lID*/, std::string_view /*szFullFilePath*/, int32_t /*lResult*/, int32_t /*lTimeStamp*/)
    {
    }
    virtual void OnGetSnapshot(int32_t /*lID*/, int32_t /*lIndex*/, std::string_view /*szFullFilePath*/) { }
    virtual void OnConvertToAVIResult(int32_t /*lID*/, int32_t /*lResult*/) { }
    virtual void OnVideoReturn(int32_t /*lChannelIndex*/) { }
    virtual void OnAudioPostStatus(int32_t /*lChannelIndex*/, int32_t /*lStatus*/) { }
    virtual void OnJoyStickBtnClick(int32_t /*lBtnID*/) { }
    virtual void OnJoyStickError(int32_t /*lErrCode*/) { }
    virtual void OnRemoteHostEvent(int32_t /*lConnectionID*/, int32_t /*lTime*/, int32_t /*lEvent*/,
        int32_t /*lAction*/, int32_t /*lActionChannel*/, int32_t /*lActionTriggerID*/, int32_t /*lChannel*/,
        int32_t /*lTriggerID*/)
    {
    }

protected:
    ~_DDrumvaneEvents() = default;
};

} // namespace drumvane_nb
