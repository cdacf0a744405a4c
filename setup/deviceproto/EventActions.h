#pragma once
// The event action list (32777 read, 32775 write), the camera motion-detection switches
// (32788) and the motion set-up status (4113) of a recorder of the "KDT856" family, and
// the per-recorder record of its trigger settings.
#include "common/db/KDTInfo.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Module_XML {

inline constexpr int32_t kEventCameraMotion = 2001;
inline constexpr int32_t kEventCustom = 3002;

struct CHEventAction {
    int16_t CH = 0;
    int32_t Event = 0;
    int16_t ActionGroup = 0, TriggerID = 0, Enable = 0, DigitalOut = 0, Preset = 0, DigitalOutID = 0,
            DigitalOutState = 0, DODuration = 0, PresetDest = 0;
};

// Result of the last action-list read.
inline constexpr int32_t kActionListFailed = -1;
inline constexpr int32_t kActionListNoDocument = 0;
inline constexpr int32_t kActionListRead = 1;
inline constexpr int32_t kActionListEmpty = 2;

// A switch made before the recorder's list was read; applied once it is.
struct PendingActionSwitch {
    int16_t channelIndex = 0;
    int32_t event = 0;
    int16_t enable = 0;
};

struct KDTMDData {
    std::vector<CHEventAction> CHEventActionList;
    std::vector<PendingActionSwitch> pendingSwitches;
    Module_DB_Access::PerChannel<int16_t> iCustomEvent {};
    Module_DB_Access::PerChannel<int16_t> iTriggerState {};
    std::string sBasicEventKDT;
    int32_t lActionListResult = kActionListFailed;
    bool bAnswered = false; // the recorder's states were read since the poll started
    // What a new status poll starts from; the action list and its result stay.
    void startPoll();
};

std::string Get_EventAction_XML();
std::string Get_CameraEventStatus_XML();
std::string Compose_CHEventAct_XML(int16_t serverIndex, const KDTMDData& record);
// One line per channel 1..maxChannel (the recorder's iKDT_Maxchannel).
std::string Compose_SetInteliInfo_XML(int16_t maxChannel, const KDTMDData& record);
// 1 read (or no ActionList), 2 empty ActionList (list kept), 0 no document, -1 failure.
int32_t Load_CHEventAct_XML(std::string_view reply, KDTMDData& record);
// The channels whose motion set-up failed, "2,4"; empty when none or on any failure.
std::string LoadCameraEventSetting(std::string_view reply);

} // namespace Module_XML
