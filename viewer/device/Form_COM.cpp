/*
 * Hosts the viewer's device controls and routes their events. The constructor creates the Quillon,
 * Zephyrix and Scoutwell controls and a keep-alive socket as Qt children, wraps two of them in the
 * request-control and session adapters, connects their signals, runs Form_Load and only then
 * starts the 100 ms and 1000 ms timers. The 1000 ms tick only advances the keep-alive clock; the
 * 100 ms tick runs one keep-alive step and serves the KDT group and protocol XML queues. Kernel
 * and protocol events go to the service form and listeners when set, and feed the current-event
 * list, whose changes flag every registered window. Form_Unload stops the timers and releases the
 * controls once.
 */
#include "viewer/device/Form_COM.h"

#include "common/db/Module_DB_Access.h"
#include "common/devicecmd/RequestControl.h"
#include "common/log/Module_Log.h"
#include "common/time/Module_Time.h"
#include "common/util/SyncSlots.h"
#include "platform/quillon/Quillon.h"
#include "platform/scoutwell/Scoutwell.h"
#include "platform/zephyrix/Zephyrix.h"
#include "viewer/device/CurrentEventList.h"
#include "viewer/device/EventListWindow.h"
#include "viewer/device/KernelControl.h"
#include "viewer/device/ProSessions.h"
#include "viewer/device/RecordSync.h"
#include "viewer/device/RecordingIndexWriter.h"
#include "viewer/device/RequestQueues.h"
#include "viewer/device/ServiceForm.h"

#include <QTcpSocket>
#include <QTimer>

#include <exception>

namespace viewer::device {
namespace {

// Index order is the slot order of registeredForms_: a window whose formName matches entry i is
// kept in slot i.
constexpr const char* kRegisteredNames[4]
    = { "Form_MainViewer", "Form_EventMonitor", "Form_PlayBack", "Form_Console" };

// Maps a window to its slot by form name; null or any other name gives -1, which both the register
// and unregister calls ignore.
int registeredSlot(const EventListWindow* window)
{
    if (!window)
        return -1;
    const std::string name = window->formName();
    for (int i = 0; i < 4; ++i)
        if (name == kRegisteredNames[i])
            return i;
    return -1;
}

int32_t localNowSeconds()
{
    // Local time converted to stored seconds, narrowed to 32 bits for the session table.
    return static_cast<int32_t>(common::time::StoredFromDate(Module_Time::LocalNow()));
}

void logError(const char* procedure, const std::exception& e)
{
    Module_Log::LogError(std::string("Form_COM - ") + procedure, e.what());
}

// The protocol control as the session table sees it.
class ZephyrixSessions final : public ProtocolControl {
public:
    // Adapts the Zephyrix control to the ProtocolControl interface the session table calls,
    // converting each std::string to QString on the way.
    explicit ZephyrixSessions(platform::zephyrix::Zephyrix& control)
        : control_(control)
    {
    }
    void setTimeout(int seconds) override { control_.setTimeout(seconds); }
    int Connect(const std::string& address, int port, const std::string& user, const std::string& password,
        const std::string& application, int flag) override
    {
        return control_.Connect(QString::fromStdString(address), port, QString::fromStdString(user),
            QString::fromStdString(password), QString::fromStdString(application), flag);
    }
    int Disconnect(int id) override { return control_.Disconnect(id); }

private:
    // Held by reference, so the Zephyrix object must outlive this adapter.
    platform::zephyrix::Zephyrix& control_;
};

} // namespace

Form_COM::Form_COM(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Form_COM"));
    setWindowTitle(QStringLiteral("Form_COM"));
    quillon_ = new platform::quillon::Quillon(this);
    zephyrix_ = new platform::zephyrix::Zephyrix(this);
    scoutwell_ = new platform::scoutwell::Scoutwell(this);
    sockKeepAlive_ = new QTcpSocket(this);
    // The request queues use this Quillon adapter until setRequestControl installs another
    // control.
    quillonRequests_ = std::make_unique<common::devicecmd::QuillonRequests>(*quillon_);
    requestControl_ = quillonRequests_.get();
    sessions_ = std::make_unique<ZephyrixSessions>(*zephyrix_);
    databaseIndex_ = std::make_unique<DbRecordingIndexWriter>();
    routes_.recordingIndex = databaseIndex_.get();

    using platform::quillon::Quillon;
    using platform::zephyrix::Zephyrix;
    connect(zephyrix_, &Zephyrix::OnResponse, this, &Form_COM::Zephyrix_OnResponse);
    connect(zephyrix_, &Zephyrix::OnNotifyChannelStatus, this, &Form_COM::Zephyrix_OnNotifyChannelStatus);
    connect(zephyrix_, &Zephyrix::OnNotifyEvent, this, &Form_COM::Zephyrix_OnNotifyEvent);
    connect(zephyrix_, &Zephyrix::OnNotifyServiceStatus, this, &Form_COM::Zephyrix_OnNotifyServiceStatus);
    connect(zephyrix_, &Zephyrix::OnRequestSnapshot, this, &Form_COM::Zephyrix_OnRequestSnapshot);
    connect(quillon_, &Quillon::GroupCommandReceive, this, &Form_COM::QuillonCtrl1_GroupCommandReceive);
    connect(quillon_, &Quillon::TransmitCommandReceive, this, &Form_COM::QuillonCtrl1_TransmitCommandReceive);
    connect(scoutwell_, &platform::scoutwell::Scoutwell::ReceiveDevice, this,
        &Form_COM::ScoutwellCtrl1_ReceiveDevice);
    connect(sockKeepAlive_, &QTcpSocket::connected, this, &Form_COM::sockKeepAlive_Connect);
    // errorOccurred carries a socket error code; the lambda drops it because the handler treats
    // every error alike.
    connect(sockKeepAlive_, &QTcpSocket::errorOccurred, this, [this] { sockKeepAlive_Error(); });

    // Gives the database layer this reset hook; the destructor unsets it again.
    Module_DB_Access::SetProConnectionTableReset(&ResetProConnectionTable);
    // Runs before the timers start, so the first tick finds the queues and keep-alive list already
    // built.
    Form_Load();

    timer100_ = new QTimer(this);
    timer100_->setInterval(kTimer100Interval_ms);
    connect(timer100_, &QTimer::timeout, this, &Form_COM::Timer100_Timer);
    timer100_->start();
    timer1000_ = new QTimer(this);
    timer1000_->setInterval(kTimer1000Interval_ms);
    connect(timer1000_, &QTimer::timeout, this, &Form_COM::Timer1000_Timer);
    timer1000_->start();
}

Form_COM::~Form_COM()
{
    // Form_Unload guards itself with unloaded_, so an earlier explicit unload makes this call do
    // nothing.
    Form_Unload();
    Module_DB_Access::SetProConnectionTableReset({});
}

void Form_COM::setRequestControl(RequestControl* control)
{
    // A null argument restores the built-in Quillon adapter, so requestControl_ is never null for
    // the queue servers.
    requestControl_ = control ? control : quillonRequests_.get();
}

void Form_COM::setRecordingIndexWriter(RecordingIndexWriter* writer)
{
    routes_.recordingIndex = writer ? writer : databaseIndex_.get();
}

void Form_COM::setClock(const common::time::Clock& clock)
{
    clock_ = &clock;
    // Restarting the base makes hostSeconds count from 1 again on the new clock.
    clockStartMs_ = clock.monotonicMs();
}

int64_t Form_COM::utcNow() const
{
    return clock_->wallSeconds();
}

int32_t Form_COM::hostSeconds() const
{
    // Whole elapsed seconds plus one: 0 ms gives 1, 2500 ms gives 2500 / 1000 + 1 = 3.
    return static_cast<int32_t>((clock_->monotonicMs() - clockStartMs_) / 1000 + 1);
}

void Form_COM::Form_Load()
{
    // A throw from any step skips the steps after it; it is only logged, so construction still
    // finishes and the timers still start.
    try {
        initRegForm();
        KDTGroupReturnArray().assign(1, RecSyncRec {});
        ProXMLReturnArray().assign(1, RecSyncRec {});
        initKeepAlive();
        initMyCurrentEventList();
    } catch (const std::exception& e) {
        logError("Form_Load", e);
    }
}

void Form_COM::Form_Unload()
{
    // Reached from an explicit unload and from the destructor; the flag makes the second call
    // return at once.
    if (unloaded_)
        return;
    unloaded_ = true;
    if (timer100_)
        timer100_->stop();
    if (timer1000_)
        timer1000_->stop();
    initRegForm();
    // No kernel exists unless setKernel was called; then only the search and CGI controls are
    // closed.
    if (kernel_) {
        kernel_->Shutdown();
        kernel_->IM_Release();
    }
    scoutwell_->Close();
    quillon_->Close();
}

// ---- Current-event list ----

void Form_COM::initRegForm()
{
    registeredForms_.fill(nullptr);
}

void Form_COM::proRegistEventNotify(EventListWindow* window)
{
    // A window is registered by form name, so a second window with the same name replaces the
    // first in that slot.
    const int slot = registeredSlot(window);
    if (slot >= 0)
        registeredForms_[static_cast<size_t>(slot)] = window;
}

void Form_COM::proUnRegistEventNotify(EventListWindow* window)
{
    const int slot = registeredSlot(window);
    if (slot >= 0)
        registeredForms_[static_cast<size_t>(slot)] = nullptr;
}

void Form_COM::initMyCurrentEventList()
{
    InitCurrentEventList(MyCurrentEventList());
}

void Form_COM::procUpdateCurrentEventList(
    int32_t server, int32_t channel, int32_t type, int32_t time, int32_t trigger)
{
    // Registered windows are flagged only when the list update reports a change.
    if (UpdateCurrentEventList(MyCurrentEventList(), server, channel, type, time, trigger))
        FormNotifyEvent();
}

void Form_COM::FormNotifyEvent()
{
    // The form only sets each registered window's flag; nothing here clears it.
    for (EventListWindow* w : registeredForms_)
        if (w)
            w->bmyEventListUpdate = true;
}

int16_t Form_COM::TranslateIntelligentType(int32_t mode)
{
    return viewer::device::TranslateIntelligentType(mode);
}

void Form_COM::initEventQueue(CurrentEventRec& record)
{
    // -1 fails the lTime > 0 test that Zephyrix_OnNotifyEvent applies before adding a record to
    // the list.
    record.lTime = -1;
}

// ---- Keep-alive ----

void Form_COM::initKeepAlive()
{
    try {
        // On failure the list keeps its previous content; an empty list makes GetKeepAlive return
        // -1, so no test runs.
        keepAliveList_ = BuildKeepAliveList(Module_DB_Access::KDTList());
    } catch (const std::exception& e) {
        logError("initKeepAlive", e);
    }
}

void Form_COM::keepAliveStep()
{
    // Any state but unconnected means a test is still running, so only one recorder is tested at a
    // time; since the 1000 ms tick advances the clock, a test started at 100 is failed on the
    // first tick that sees 111.
    if (sockKeepAlive_->state() != QAbstractSocket::UnconnectedState) {
        // A test that neither connects nor fails within the limit counts as a failure, so
        // one silent recorder cannot stop the tests of the others.
        if (keepAliveClock_ - keepAliveStarted_ > kKeepAliveConnectLimit_s)
            sockKeepAlive_Error();
        // Timed out or not, this tick starts no new test; a later tick finds the aborted socket
        // unconnected.
        return;
    }
    // Before the first 1000 ms tick the clock is still 0; seeding it from hostSeconds, at least 1,
    // keeps GetKeepAlive from stamping lLastCheck with 0, which means never picked.
    if (keepAliveClock_ == 0)
        keepAliveClock_ = hostSeconds();
    const int32_t k = GetKeepAlive(keepAliveList_, keepAliveClock_);
    if (k < 0)
        return;
    const int16_t s = keepAliveList_[static_cast<size_t>(k)].iServer;
    const auto& kdt = Module_DB_Access::KDTList()[static_cast<size_t>(s)];
    // The tag tells the connect and error handlers which recorder's reachability to set.
    keepAliveTag_ = s;
    keepAliveStarted_ = keepAliveClock_;
    // Asynchronous: the outcome arrives later through connected or errorOccurred, or through the
    // limit check above.
    sockKeepAlive_->connectToHost(
        QString::fromStdString(kdt.sKDT_IP), static_cast<quint16>(kdt.iKDT_HttpPort));
}

void Form_COM::sockKeepAlive_Connect()
{
    // A tag of -1 means no test is pending, so a late second signal only aborts the socket.
    if (keepAliveTag_ >= 0) {
        Module_DB_Access::KDTList()[static_cast<size_t>(keepAliveTag_)].bKDT_Reachable = true;
        EndKeepAliveTest(keepAliveList_, keepAliveTag_);
        keepAliveTag_ = -1;
    }
    // abort drops the connection at once and returns the socket to the unconnected state that
    // keepAliveStep waits for.
    sockKeepAlive_->abort();
}

void Form_COM::sockKeepAlive_Error()
{
    if (keepAliveTag_ >= 0) {
        Module_DB_Access::KDTList()[static_cast<size_t>(keepAliveTag_)].bKDT_Reachable = false;
        EndKeepAliveTest(keepAliveList_, keepAliveTag_);
        keepAliveTag_ = -1;
    }
    sockKeepAlive_->abort();
}

// ---- Protocol sessions ----

void Form_COM::SetMyZephyrix()
{
    viewer::device::SetMyZephyrix(ProConnectionTable(), Module_DB_Access::KDTList(), localNowSeconds());
}

void Form_COM::SetProToZephyrix()
{
    try {
        viewer::device::SetProToZephyrix(
            ProConnectionTable(), Module_DB_Access::KDTList(), *sessions_, localNowSeconds());
    } catch (const std::exception& e) {
        logError("SetProToZephyrix", e);
    }
}

int32_t Form_COM::GetProConnectIndex(int32_t connectionId)
{
    return viewer::device::GetProConnectIndex(ProConnectionTable(), connectionId);
}

// Linear search for the first recorder with this exact address and HTTP port; -1 when none
// matches.
int32_t Form_COM::GetKDTIndexByAddress(const std::string& address, int32_t httpPort) const
{
    const auto& list = Module_DB_Access::KDTList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].sKDT_IP == address && list[i].iKDT_HttpPort == httpPort)
            return static_cast<int32_t>(i);
    return -1;
}

// ---- Timers ----

void Form_COM::Timer100_Timer()
{
    try {
        keepAliveStep();
        const QueueNow now { utcNow(), hostSeconds() };
        // The lambda reads routes_.recordingIndex at each call, so a writer set later by
        // setRecordingIndexWriter takes effect on the next finished request.
        ControlKDT::GetKDTGroupReturn(
            KDTGroupReturnArray(), *requestControl_,
            [this](
                RequestControl& c, int32_t h, int32_t k, int32_t kind, int32_t result, int64_t returnTime) {
                Module_Parameter_Main::OnSyncRequestDone(
                    c, h, k, kind, result, returnTime, routes_.recordingIndex);
            },
            now);
        // Finished replies of the protocol XML queue go through OnCGIRequestDone, failed entries
        // through OnCGIRequestFailed.
        ControlPro::GetProXMLReturn(
            ProXMLReturnArray(), *requestControl_,
            [this](RequestControl& c, int32_t h, int32_t k, int32_t result, int64_t returnTime) {
                Module_Parameter_Main::OnCGIRequestDone(c, h, k, result, returnTime, routes_);
            },
            now, Module_Parameter_Main::OnCGIRequestFailed);
    } catch (const std::exception&) {
        // The next tick starts again.
    }
}

void Form_COM::Timer1000_Timer()
{
    // Only advances the keep-alive clock; keepAliveStep compares against it, so timeouts and
    // intervals move in whole seconds.
    keepAliveClock_ = hostSeconds();
}

// ---- Kernel events ----

void Form_COM::Drumvane_OnIMDetectStart(
    int32_t channelIndex, int32_t mode, int32_t timeInSec, int32_t triggerId)
{
    // Listeners are called outside the try below, before the service form and the event list.
    eventListeners_.each([&](ControlEventListener& l) { l.AnalyticsAlarm(channelIndex, mode, timeInSec); });
    try {
        // timeInSec is not used: the event is stamped with the clock's wall seconds, narrowed to
        // 32 bits for the list.
        const int64_t t = utcNow();
        if (routes_.service)
            routes_.service->Drumvane_OnIMDetectStart(channelIndex, mode, t, triggerId);
        // channelIndex packs server and channel: 130 gives server 130 / 64 = 2 and channel 130 %
        // 64 = 2.
        procUpdateCurrentEventList(channelIndex / 64, channelIndex % 64, TranslateIntelligentType(mode),
            static_cast<int32_t>(t), triggerId);
    } catch (const std::exception& e) {
        logError("Drumvane_OnIMDetectStart", e);
    }
}

void Form_COM::Drumvane_OnGetEventPictureResult(
    int32_t id, const std::string& fullFilePath, int32_t result, int32_t timeStamp)
{
    if (routes_.service)
        routes_.service->Drumvane_OnGetEventPictureResult(id, fullFilePath, result, timeStamp);
    if (eventPictureReceiver_)
        eventPictureReceiver_(id, fullFilePath, result, timeStamp);
}

void Form_COM::Drumvane_OnGetSnapshot(int32_t id, int32_t index, const std::string& fullFilePath)
{
    if (routes_.service)
        routes_.service->Drumvane_OnGetSnapshot(id, index, fullFilePath);
}

void Form_COM::Drumvane_OnConvertToAVIResult(int32_t id, int32_t result)
{
    if (routes_.service)
        routes_.service->Drumvane_OnConvertToAVIResult(id, result);
}

void Form_COM::Drumvane_OnRemoteHostEvent(int32_t connectionId, int32_t time, int32_t event, int32_t action,
    int32_t actionChannel, int32_t actionTriggerId, int32_t channel, int32_t triggerId)
{
    eventListeners_.each([&](ControlEventListener& l) { l.LinkEvent(connectionId, time, event, channel); });
    try {
        if (routes_.service)
            routes_.service->Drumvane_OnRemoteHostEvent(
                connectionId, time, event, action, actionChannel, actionTriggerId, channel, triggerId);
        // Only events of a channel with camera motion detection enter the list, as only
        // those are acted on.
        if (channel < 1 || channel > 64)
            return;
        // The first recorder whose event connection matches decides the outcome; channel is
        // 1-based here, so channel 1 reads flag and slot 0.
        const auto& list = Module_DB_Access::KDTList();
        for (size_t s = 0; s < list.size(); ++s) {
            if (!list[s].sKDT_IP.empty() && list[s].lKDT_EventConnID == connectionId) {
                if (list[s].bSub_CH_Cam_MD_Enabled[static_cast<size_t>(channel - 1)])
                    procUpdateCurrentEventList(static_cast<int32_t>(s), channel - 1, event, time, triggerId);
                // Returns on the first match whether or not that channel's detection is enabled.
                return;
            }
        }
    } catch (const std::exception& e) {
        logError("Drumvane_OnRemoteHostEvent", e);
    }
}

// ---- Protocol control ----

void Form_COM::Zephyrix_OnResponse(int connectionId, const QString& text)
{
    try {
        // Responses on connections absent from the session table are dropped.
        if (GetProConnectIndex(connectionId) >= 0)
            Module_PublicFunction::Zephyrix_OnResponse(connectionId, text.toStdString(), utcNow());
    } catch (const std::exception& e) {
        logError("Zephyrix_OnResponse", e);
    }
}

void Form_COM::Zephyrix_OnNotifyChannelStatus(int connectionId, int channel, int status)
{
    try {
        OnNotifyChannelStatus(
            ProConnectionTable(), Module_DB_Access::KDTList(), connectionId, channel, status);
    } catch (const std::exception& e) {
        logError("Zephyrix_OnNotifyChannelStatus", e);
    }
}

void Form_COM::Zephyrix_OnNotifyEvent(int connectionId, const QString& text)
{
    try {
        // Without a service form the event is not parsed, so neither listeners nor the list see
        // it.
        if (GetProConnectIndex(connectionId) < 0 || !routes_.service)
            return;
        const std::string s = text.toStdString();
        routes_.service->Live_Zephyrix_OnNotifyEvent(connectionId, s);
        const CurrentEventRec rec = routes_.service->XMLParser_NotifyEvent(connectionId, s);
        eventListeners_.each([&](ControlEventListener& l) { l.NotifyEvent(rec); });
        // A record whose time is not positive reaches the listeners but not the event list.
        if (rec.lTime > 0)
            procUpdateCurrentEventList(rec.iServer, rec.iChannel, rec.iEventType, rec.lTime, rec.iTriggerID);
    } catch (const std::exception&) {
    }
}

void Form_COM::Zephyrix_OnNotifyServiceStatus(int connectionId, int status)
{
    try {
        OnNotifyServiceStatus(ProConnectionTable(), connectionId, status);
    } catch (const std::exception& e) {
        logError("Zephyrix_OnNotifyServiceStatus", e);
    }
}

void Form_COM::Zephyrix_OnRequestSnapshot(int requestId, int result)
{
    // erase returns how many ids it removed, so each claimed request is answered once and
    // unclaimed ids are skipped.
    if (ownSnapshotRequests_.erase(requestId) == 0)
        return; // another window's request (the playback engine's)
    try {
        // Any negative result becomes state -1, any other result 2.
        if (routes_.service)
            routes_.service->SetProEventSnapshotState(result < 0 ? -1 : 2);
    } catch (const std::exception& e) {
        logError("Zephyrix_OnRequestSnapshot", e);
    }
}

// ---- CGI command control and device search ----

void Form_COM::QuillonCtrl1_GroupCommandReceive(int handle, int kind, int result)
{
    ControlKDT::CGIGroupResponse(KDTGroupReturnArray(), handle, kind, result, utcNow());
}

void Form_COM::QuillonCtrl1_TransmitCommandReceive(int handle, int status)
{
    ControlPro::ProXMLResponse(ProXMLReturnArray(), handle, status, utcNow());
}

void Form_COM::ScoutwellCtrl1_ReceiveDevice(int deviceCount)
{
    if (routes_.service)
        routes_.service->ScoutwellCtrl1_ReceiveDevice(deviceCount);
}

} // namespace viewer::device
