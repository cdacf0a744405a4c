#pragma once
// The viewer's hidden control host: owns the one CGI command control, protocol control
// and device-search control of the viewer (and, through KernelControl, the kernel), receives
// all their events on the user-interface thread and routes each to the service form or to
// its own procedures: the current-event list and the windows registered for it, the
// recorders' keep-alive test, the protocol sessions and the two request queues served by
// its 100 ms timer. Never shown.
#include "common/time/Clock.h"
#include "viewer/device/ControlEventListeners.h"
#include "viewer/device/DeviceRecords.h"
#include "viewer/device/KeepAlive.h"
#include "viewer/device/ParameterMain.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QTcpSocket;
class QTimer;

namespace platform::quillon {
class Quillon;
}
namespace platform::scoutwell {
class Scoutwell;
}
namespace platform::zephyrix {
class Zephyrix;
}

namespace common::devicecmd {
class RequestControl;
}

namespace viewer::device {

class EventListWindow;
class KernelControl;
class ProtocolControl;
class RecordingIndexWriter;
using common::devicecmd::RequestControl;
class ServiceForm;

class Form_COM : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTimer100Interval_ms = 100;
    static constexpr int kTimer1000Interval_ms = 1000;

    explicit Form_COM(QWidget* parent = nullptr);
    ~Form_COM() override;

    // The control instances every device-facing window uses.
    platform::quillon::Quillon& QuillonCtrl1() { return *quillon_; }
    platform::zephyrix::Zephyrix& Zephyrix() { return *zephyrix_; }
    platform::scoutwell::Scoutwell& ScoutwellCtrl1() { return *scoutwell_; }

    // Seams to the parts of the viewer built elsewhere; none set means nothing is forwarded.
    void setKernel(KernelControl* kernel) { kernel_ = kernel; }
    void setServiceForm(ServiceForm* service) { routes_.service = service; }
    // Windows that take the control events themselves (the e-map) listen here.
    ControlEventListeners& eventListeners() { return eventListeners_; }
    // Record-sync segments go to the database's recording index unless another writer is set.
    void setRecordingIndexWriter(RecordingIndexWriter* writer);
    // The control the queue server releases requests with and reads replies from
    // (QuillonCtrl1 unless set); and the clock (the system's unless set; it must outlive
    // the form).
    void setRequestControl(RequestControl* control);
    void setClock(const common::time::Clock& clock);
    // Kernel event-picture results also go to this receiver (the playback window's engine),
    // which picks its own by request id and file.
    using EventPictureReceiver
        = std::function<void(int32_t id, const std::string& path, int32_t result, int32_t time)>;
    void setEventPictureReceiver(EventPictureReceiver receiver)
    {
        eventPictureReceiver_ = std::move(receiver);
    }
    // The protocol control's snapshot results are shared by every user of the control: the
    // host answers only the request ids claimed here by its own requesters.
    void ClaimSnapshotRequest(int requestId) { ownSnapshotRequests_.insert(requestId); }

    // Releases the kernel, then closes the search and CGI controls; runs once.
    void Form_Unload();

    // Current-event list and window notification.
    void initRegForm();
    void proRegistEventNotify(EventListWindow* window);
    void proUnRegistEventNotify(EventListWindow* window);
    void initMyCurrentEventList();
    void procUpdateCurrentEventList(
        int32_t server, int32_t channel, int32_t type, int32_t time, int32_t trigger);
    void FormNotifyEvent();
    int16_t TranslateIntelligentType(int32_t mode);
    void initEventQueue(CurrentEventRec& record);

    // Keep-alive.
    void initKeepAlive();
    const std::vector<KeepAliveRec>& KeepAliveList() const { return keepAliveList_; }
    int32_t lKeepAliveClock() const { return keepAliveClock_; }

    // Protocol sessions.
    void SetMyZephyrix();
    void SetProToZephyrix();
    int32_t GetProConnectIndex(int32_t connectionId);

    int32_t GetKDTIndexByAddress(const std::string& address, int32_t httpPort) const;

    // The two timers' ticks (tests call them directly).
    void Timer100_Timer();
    void Timer1000_Timer();

    // Kernel events, called by the kernel's adapter on this thread.
    void Drumvane_OnIMDetectStart(int32_t channelIndex, int32_t mode, int32_t timeInSec, int32_t triggerId);
    void Drumvane_OnGetEventPictureResult(
        int32_t id, const std::string& fullFilePath, int32_t result, int32_t timeStamp);
    void Drumvane_OnGetSnapshot(int32_t id, int32_t index, const std::string& fullFilePath);
    void Drumvane_OnConvertToAVIResult(int32_t id, int32_t result);
    void Drumvane_OnRemoteHostEvent(int32_t connectionId, int32_t time, int32_t event, int32_t action,
        int32_t actionChannel, int32_t actionTriggerId, int32_t channel, int32_t triggerId);

    // Handlers of the hosted controls' events.
    void Zephyrix_OnResponse(int connectionId, const QString& text);
    void Zephyrix_OnNotifyChannelStatus(int connectionId, int channel, int status);
    void Zephyrix_OnNotifyEvent(int connectionId, const QString& text);
    void Zephyrix_OnNotifyServiceStatus(int connectionId, int status);
    void Zephyrix_OnRequestSnapshot(int requestId, int result);
    void QuillonCtrl1_GroupCommandReceive(int handle, int kind, int result);
    void QuillonCtrl1_TransmitCommandReceive(int handle, int status);
    void ScoutwellCtrl1_ReceiveDevice(int deviceCount);
    void sockKeepAlive_Connect();
    void sockKeepAlive_Error();

private:
    void Form_Load();
    void keepAliveStep();
    int64_t utcNow() const;
    // Seconds on the monotonic time since the clock was set, from 1 so that 0 keeps meaning
    // "never": keep-alive and queue give-ups are measured on it.
    int32_t hostSeconds() const;

    // Registered windows: main viewer, event monitor, playback, console.
    std::array<EventListWindow*, 4> registeredForms_ {};
    std::vector<KeepAliveRec> keepAliveList_;
    int32_t keepAliveClock_ = 0;
    int16_t keepAliveTag_ = -1;
    int32_t keepAliveStarted_ = 0;

    platform::quillon::Quillon* quillon_ = nullptr;
    platform::zephyrix::Zephyrix* zephyrix_ = nullptr;
    platform::scoutwell::Scoutwell* scoutwell_ = nullptr;
    QTcpSocket* sockKeepAlive_ = nullptr;
    QTimer* timer100_ = nullptr;
    QTimer* timer1000_ = nullptr;
    std::unique_ptr<RequestControl> quillonRequests_;
    std::unique_ptr<ProtocolControl> sessions_;
    std::unique_ptr<RecordingIndexWriter> databaseIndex_;
    RequestControl* requestControl_ = nullptr;
    KernelControl* kernel_ = nullptr;
    EventPictureReceiver eventPictureReceiver_;
    std::set<int> ownSnapshotRequests_;
    Module_Parameter_Main::ReplyRoutes routes_;
    ControlEventListeners eventListeners_;
    const common::time::Clock* clock_ = &common::time::TheSystemClock();
    int64_t clockStartMs_ = clock_->monotonicMs();
    bool unloaded_ = false;
};

} // namespace viewer::device
