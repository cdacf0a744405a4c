#pragma once
// Reading a recorder's event-trigger settings into its KDTMDData and pushing changed
// settings back: "KDT" recorders through the event-settings CGI request, "KDT856"
// recorders through the event action list and motion-detection commands and a reload.
// Synchronous, on the user-interface thread.
#include "setup/deviceproto/EventActions.h"

#include <QString>

#include <functional>

namespace platform::quillon {
class Quillon;
}

namespace Module_GridProcess {

using Module_DB_Access::KDTInfo;
using Module_XML::KDTMDData;
using platform::quillon::Quillon;

// Shows one information message (title text 570) owned by the caller's window.
using NoticeSink = std::function<void(const QString& text)>;

// The verdict on an event-settings reply.
enum class EventReply { Success, FailedChannels, UpnpForwarding, SendFailed, ChannelRemoved };
struct EventReplyVerdict {
    EventReply kind = EventReply::Success;
    std::string channels; // FailedChannels: "2,5"
};
// An "OK" reply without a second line or without '=' there counts as success.
EventReplyVerdict JudgeEventReply(std::string_view reply);
// "KDT:" number "." name " "
QString RecorderPrefix(const KDTInfo& server);
// The trigger state of a camera_c value: "" 0, "1" 1, "2" 2, "1,2" 3.
int16_t TriggerStateOf(std::string_view value);

// 32777: -1 when the reply fails the check by code, else Load_CHEventAct_XML's result.
int32_t GetCHEventAction(Quillon& control, const KDTInfo& server, KDTMDData& record);
void GetKDTMDData2PRO(Quillon& control, KDTInfo& server, KDTMDData& record);
void GetKDTMDData(Quillon& control, const KDTInfo& server, KDTMDData& record);
// Reads a basic-event answer into the record (no request); for tests and GetKDTMDData.
void ReadBasicEventAnswer(std::string answer, int16_t maxChannel, KDTMDData& record);

// Switches one entry in memory. On a read list it changes or appends the entry; on an
// empty list it starts a one-entry list; on a list never read (or whose read failed) it
// keeps the change for the push, which reads the recorder's list first.
void ChangeCHEventActionEnable(
    int16_t enable, int16_t serverIndex, int16_t channelIndex, int32_t event, KDTMDData& record);

// mode 0: custom-event switches, mode 1: triggers. 1 on success (and for mode 0 on a
// recorder without custom events, and any other mode); -1 after a failure message, except
// for the failed-channel list of mode 1, which is reported and gives 1.
int32_t SetEventTriggerToNVR(
    Quillon& control, const NoticeSink& notice, KDTInfo& server, int16_t mode, KDTMDData& record);
// mode 0: custom-event change (32775, 40963); otherwise triggers (32788, 32775, 4113,
// 40963, 32777). -1 without a message at the first failed command, or when an action list
// that was never read cannot be read first (nothing is sent then).
int32_t SetEventTriggerTo800(Quillon& control, const NoticeSink& notice, int16_t serverIndex, int16_t mode,
    KDTInfo& server, KDTMDData& record);

} // namespace Module_GridProcess
