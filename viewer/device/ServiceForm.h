#pragma once
// The service form's handlers to which the control host forwards events and finished
// requests. The service form is built elsewhere; the host holds it through this interface
// and forwards nothing while none is set.
#include "viewer/device/DeviceRecords.h"

#include <cstdint>
#include <string>

namespace viewer::device {

class ServiceForm {
public:
    virtual ~ServiceForm() = default;
    virtual void Drumvane_OnIMDetectStart(
        int32_t channelIndex, int32_t mode, int64_t timeUtc, int32_t triggerId)
        = 0;
    virtual void Drumvane_OnGetEventPictureResult(
        int32_t id, const std::string& fullFilePath, int32_t result, int32_t timeStamp)
        = 0;
    virtual void Drumvane_OnGetSnapshot(int32_t id, int32_t index, const std::string& fullFilePath) = 0;
    virtual void Drumvane_OnConvertToAVIResult(int32_t id, int32_t result) = 0;
    virtual void Drumvane_OnRemoteHostEvent(int32_t connectionId, int32_t time, int32_t event, int32_t action,
        int32_t actionChannel, int32_t actionTriggerId, int32_t channel, int32_t triggerId)
        = 0;
    virtual void Live_Zephyrix_OnNotifyEvent(int32_t connectionId, const std::string& text) = 0;
    // The current-event entry of a recorder event text; lTime -1 when it holds no Event.
    virtual CurrentEventRec XMLParser_NotifyEvent(int32_t connectionId, const std::string& text) = 0;
    virtual void ScoutwellCtrl1_ReceiveDevice(int32_t deviceCount) = 0;
    // A finished tagged CGI request: "name,server-channel" and its reply.
    virtual void GetTransmitReturn(const std::string& tag, std::string& reply) = 0;
    // The state word of the first entry of the snapshot requests of protocol events
    // (2 done, -1 failed).
    virtual void SetProEventSnapshotState(int16_t state) = 0;
};

} // namespace viewer::device
