/*
 * Handles incoming events for the viewer and the requests they cause. Analytics detections,
 * remote-host events and notify texts are resolved to a server slot and channel, which may then
 * run an alert action and open a pop-up video window. Detections also queue a motion trigger, and
 * types that wait for a reset add an alarm entry. Timer ticks send one queued trigger per call,
 * close expired pop-ups and resend the manual-recording lists whenever the next send is due.
 * Outgoing requests are recorded in the shared request table through registerRequest. The clock,
 * control, kernel and screen area come from the context, with the system clock and primary screen
 * as fallbacks.
 */
#include "viewer/events/EventService.h"

#include "common/app/AppGlobals.h"
#include "common/db/CheckPrivilege.h"
#include "common/db/Globals.h"
#include "common/devicecmd/ModuleCGI.h"
#include "common/devicecmd/PlaybackCommands.h"
#include "common/devicecmd/XmlDocuments.h"
#include "common/log/Module_Log.h"
#include "common/time/Clock.h"
#include "common/util/SyncSlots.h"
#include "platform/quillon/Quillon.h"
#include "viewer/events/AlertSender.h"
#include "viewer/events/AnalyticsKernel.h"
#include "viewer/events/EventIntake.h"
#include "viewer/events/EventPictures.h"
#include "viewer/fullscreen/Popups.h"

#include <QGuiApplication>
#include <QScreen>

#include <stdexcept>

namespace viewer::events {
namespace {

using Module_DB_Access::KDTInfo;

// A slot with an empty address counts as unconfigured and gives null, as does an index outside
// KDTList.
const KDTInfo* serverOf(int32_t server)
{
    const auto& list = Module_DB_Access::KDTList();
    if (server < 0 || static_cast<size_t>(server) >= list.size())
        return nullptr;
    const KDTInfo& kdt = list[static_cast<size_t>(server)];
    return kdt.sKDT_IP.empty() ? nullptr : &kdt;
}

// Recorder events are acted on only when the channel is in range and its motion-detection flag is
// set.
bool motionDetectionOn(const KDTInfo& kdt, int32_t channelIndex)
{
    return channelIndex >= 0 && channelIndex < kChannelsPerServer
        && kdt.bSub_CH_Cam_MD_Enabled[static_cast<size_t>(channelIndex)];
}

// The server of a protocol-control session; -1 when the session is not in the table.
int32_t serverOfSession(int32_t connectionId)
{
    // The first record with a matching connection id wins.
    for (const auto& rec : device::ProConnectionTable())
        if (rec.lConnectID == connectionId)
            return rec.iServer;
    return -1;
}

PopupArea screenArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, an 800 x 600 pixel area is assumed. The result is the far right
    // and bottom edges in twips, each pixel times kTwipsPerPixel.
    if (!screen)
        return { 800 * kTwipsPerPixel, 600 * kTwipsPerPixel };
    const QRect r = screen->availableGeometry();
    return { (r.x() + r.width()) * kTwipsPerPixel, (r.y() + r.height()) * kTwipsPerPixel };
}

void logError(const char* procedure, const std::string& text)
{
    Module_Log::LogError(std::string("Form_Service - ") + procedure, text);
}

// Takes an entry of the request table for a request the control host will route, sends,
// and stores the handle; the entry is freed again when nothing was sent.
template <class Send>
void registerRequest(int32_t server, const std::string& tag, int64_t nowUtc, Send&& send)
{
    auto& queue = device::ProXMLReturnArray();
    // The table entry is claimed before sending so that the handle can be stored into it once
    // known.
    const int32_t k = Module_PublicFunction::GetFreeSyncSlot(1, device::KDTGroupReturnArray(), queue);
    const int32_t handle = send();
    auto& entry = queue[static_cast<size_t>(k)];
    // A handle of 0 or below counts as not sent. The entry is freed, and the throw reaches the
    // caller's catch block.
    if (handle <= 0) {
        entry.bInUse = false;
        throw std::runtime_error("the request to server " + std::to_string(server) + " was not sent");
    }
    entry.lHandle = handle;
    entry.lServer = server;
    entry.sTag = tag;
    entry.lSendTime = static_cast<int32_t>(nowUtc);
}

} // namespace

EventService::EventService(EventServiceContext context)
    : context_(std::move(context))
{
    // Without a supplied area function, pop-ups are placed against the primary screen's available
    // area.
    if (!context_.popupArea)
        context_.popupArea = screenArea;
}

int64_t EventService::nowMs() const
{
    // Monotonic milliseconds time the pop-up keep periods and the manual-record schedule. The wall
    // seconds from nowUtc go into the request table's send times.
    return context_.clock ? context_.clock->monotonicMs() : common::time::TheSystemClock().monotonicMs();
}

int64_t EventService::nowUtc() const
{
    return context_.clock ? context_.clock->wallSeconds() : common::time::TheSystemClock().wallSeconds();
}

// ---------------------------------------------------------------- intake

void EventService::Drumvane_OnIMDetectStart(
    int32_t channelCode, int32_t mode, int64_t timeUtc, int32_t triggerId)
{
    if (closing())
        return;
    if (!ValidChannelCode(channelCode)) {
        logError("Drumvane_OnIMDetectStart", "channel code " + std::to_string(channelCode) + " out of range");
        return;
    }
    // A channel code packs server and channel together: code c is server c / kChannelsPerServer,
    // channel c % kChannelsPerServer. popupOpen and sendTrigger split it the same way.
    const int32_t server = channelCode / kChannelsPerServer;
    const AnalyticsModeInfo info = AnalyticsMode(mode);
    const auto time = static_cast<int32_t>(timeUtc);
    const KDTInfo* kdt = serverOf(server);
    // A trigger is queued unless the server exists with the OrlaqPro type. A code whose server
    // slot is unconfigured still queues one, which sendTrigger later skips.
    if (!kdt || kdt->sKDT_DeviceType != "OrlaqPro")
        queueTrigger({ channelCode, info.code, triggerId, time });
    // An alarm entry is added only for types that wait for a reset. The reset lists refresh only
    // when Add returns true.
    if (WaitsForReset(info.word) && alarms_.Add(channelCode, time, std::string(info.word), triggerId)
        && context_.refreshResetLists)
        context_.refreshResetLists();
    // Analytics detections run alert action 15; recorderEvent runs 16 for recorder events.
    if (AlertSender* a = alerts())
        a->RunEventAction(15, channelCode,
            QString::fromUtf8(info.description.data(), static_cast<qsizetype>(info.description.size())));
    if (context_.popupsWanted && context_.popupsWanted())
        popupOpen(channelCode);
}

void EventService::Drumvane_OnRemoteHostEvent(
    int32_t connectionId, int32_t time, int32_t event, int32_t channel)
{
    // The channel counts from 1 here, so values outside 1 to kChannelsPerServer are ignored.
    if (closing() || channel < 1 || channel > kChannelsPerServer)
        return;
    const auto& list = Module_DB_Access::KDTList();
    // The connection id is matched against each configured slot's event link, and the first match
    // wins.
    for (size_t s = 0; s < list.size(); ++s) {
        if (list[s].sKDT_IP.empty() || list[s].lKDT_EventConnID != connectionId)
            continue;
        (void)time; // the pop-up does not read the event's time
        recorderEvent(
            static_cast<int32_t>(s), channel - 1, RecorderEventWord(event, RecorderSource::EventLink), false);
        return;
    }
    // A link of no recorder: dropped rather than taken as server 0, channel 0.
}

void EventService::Live_Zephyrix_OnNotifyEvent(int32_t connectionId, const std::string& text)
{
    if (closing())
        return;
    const auto event = ParseNotifyEvent(text);
    const int32_t server = serverOfSession(connectionId);
    if (!event || server < 0)
        return;
    recorderEvent(
        server, event->channel - 1, RecorderEventWord(event->type, RecorderSource::Notify), closing());
}

void EventService::recorderEvent(int32_t server, int32_t channelIndex, std::string_view word, bool closingNow)
{
    const KDTInfo* kdt = serverOf(server);
    // Events from an unconfigured server, or from a channel without motion detection, are dropped
    // before any alert or pop-up.
    if (!kdt || !motionDetectionOn(*kdt, channelIndex))
        return;
    const int32_t code = server * kChannelsPerServer + channelIndex;
    const std::string_view text = RecorderEventDescription(word);
    AlertSender* a = alerts();
    // The alert is skipped while closing, when the word has no description, or when there is no
    // alert sender. The pop-up is still tried in all these cases.
    if (!closingNow && !text.empty() && a)
        a->RunEventAction(16, code, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    if (context_.popupsWanted && context_.popupsWanted())
        popupOpen(code);
}

device::CurrentEventRec EventService::XMLParser_NotifyEvent(
    int32_t connectionId, const std::string& text) const
{
    device::CurrentEventRec rec;
    // Server, channel and time of -1 mark a record to keep out of the current-event list.
    rec.iServer = -1;
    rec.iChannel = -1;
    rec.lTime = -1;
    const auto event = ParseNotifyEvent(text);
    const int32_t server = serverOfSession(connectionId);
    const KDTInfo* kdt = serverOf(server);
    // Only what the handler would act on enters the current-event list.
    if (!event || !kdt || !motionDetectionOn(*kdt, event->channel - 1))
        return rec;
    rec.iServer = static_cast<int16_t>(server);
    rec.iChannel = static_cast<int16_t>(event->channel - 1);
    rec.iEventType = static_cast<int16_t>(event->type);
    // The parsed fields are narrowed to int16 for the record.
    rec.iTriggerID = static_cast<int16_t>(event->index);
    rec.lTime = event->time;
    return rec;
}

void EventService::GetTransmitReturn(const std::string& tag, const std::string& /*reply*/)
{
    // The trigger's reply only confirms it; nothing in the viewer changes.
    (void)tag;
}

void EventService::queueTrigger(const MDTriggerItem& item)
{
    // At the cap, the oldest trigger is dropped so that the newest always enters. The error is
    // logged once, until SendMotionTriggers brings the queue below the cap.
    if (triggers_.size() >= kMaxQueuedTriggers) {
        if (!triggerCapLogged_)
            logError("Drumvane_OnIMDetectStart",
                "the motion-trigger queue is full; the oldest triggers are dropped");
        triggerCapLogged_ = true;
        triggers_.pop_front();
    }
    triggers_.push_back(item);
}

// ---------------------------------------------------------------- pop-ups

void EventService::popupOpen(int32_t channelCode)
{
    // Any exception from the lookups or the pop-up start is logged here and not passed on to the
    // event handler.
    try {
        const int32_t server = channelCode / kChannelsPerServer;
        const int32_t ch = channelCode % kChannelsPerServer;
        const int16_t group = context_.loginGroup ? context_.loginGroup() : 0;
        // Without a login-group callback, group 0 is checked.
        if (!Module_PublicFunction::CheckPrivilege(
                group, static_cast<int16_t>(server), static_cast<int16_t>(ch), 0))
            return;
        const int64_t now = nowMs();
        // A channel already on screen keeps its slot and only has its keep time renewed, so one
        // event never opens a second window for it.
        if (const auto shown = popupSlots_.Showing(channelCode)) {
            popupSlots_.Keep(*shown, now);
            return;
        }
        const auto slot = popupSlots_.FirstFree();
        const KDTInfo* kdt = serverOf(server);
        // With no free slot or no configured server, the event gets no pop-up.
        if (!slot || !kdt)
            return;
        popupSlots_.Claim(*slot, channelCode, now);
        const PopupPlace place = PlacePopup(*slot, context_.popupArea());
        const auto c = static_cast<size_t>(ch);
        fullscreen::PopupStart start;
        start.slot = *slot;
        start.channel = channelCode;
        start.left_twips = place.left_twips;
        start.top_twips = place.top_twips;
        // For iKDT_Num 3, channel number 5 and name "Lobby", the caption is "NVR3 CH5 Lobby".
        start.caption = "NVR" + std::to_string(kdt->iKDT_Num) + " CH" + std::to_string(kdt->iSub_Channel[c])
            + " " + kdt->sSub_CH_Name[c];
        start.deviceType = kdt->sKDT_DeviceType;
        start.address = kdt->sKDT_IP;
        start.httpPort = kdt->iKDT_HttpPort;
        start.videoPort = kdt->iKDT_VideoPort;
        start.user = kdt->sKDT_UserName;
        start.password = kdt->sKDT_Password;
        start.cameraId = kdt->iSub_ChannelID[c];
        if (fullscreen::Popups* p = popups())
            p->StartPopupVideo(start);
    } catch (const std::exception& e) {
        logError("PopuOpen", e.what());
    }
}

void EventService::EventTimerTick()
{
    // Expired slots are freed in popupSlots_ first and their windows closed afterwards. Without a
    // pop-up host, the slots are still freed.
    for (int slot : popupSlots_.ReleaseExpired(nowMs()))
        if (fullscreen::Popups* p = popups())
            p->ClosePopup(slot);
}

// ---------------------------------------------------------------- alarms and icons

void EventService::ResetEvent(
    int32_t index, const std::string& type, int32_t channel, int32_t /*time*/, int32_t trigger)
{
    const auto& list = alarms_.List();
    // An out-of-range index, or a list with nothing waiting, leaves the alarms and the kernel
    // untouched.
    if (NothingWaits(list) || index < 0 || static_cast<size_t>(index) >= list.size())
        return;
    // Without a kernel, the entry is still removed and the lists refreshed.
    if (AnalyticsKernel* kernel = context_.kernel ? context_.kernel() : nullptr)
        kernel->IM_ResetAlarm(channel, ResetAlarmType(type), trigger);
    alarms_.Remove(index);
    if (context_.refreshResetLists)
        context_.refreshResetLists();
}

QPixmap EventService::GetEventIcon(int32_t typeCode)
{
    return EventIcon(typeCode);
}

// ---------------------------------------------------------------- motion triggers

void EventService::SendMotionTriggers()
{
    if (closing() || triggers_.empty())
        return;
    // The front item is copied so it stays valid while sendTrigger runs and after the pop.
    const MDTriggerItem item = triggers_.front();
    try {
        sendTrigger(item);
    } catch (const std::exception& e) {
        logError("Timer_MDTriProc_Timer :", e.what());
    }
    // Sent or not, the item leaves: a trigger is not retried.
    if (!triggers_.empty())
        triggers_.pop_front();
    // Once the queue is below the cap, the next overflow is logged again.
    if (triggers_.size() < kMaxQueuedTriggers)
        triggerCapLogged_ = false;
}

void EventService::sendTrigger(const MDTriggerItem& item)
{
    const int32_t server = item.channelCode / kChannelsPerServer;
    const KDTInfo* kdt = serverOf(server);
    platform::quillon::Quillon* q = context_.quillon ? context_.quillon() : nullptr;
    if (!kdt || !q)
        return;
    const int32_t cameraId = kdt->iSub_ChannelID[static_cast<size_t>(item.channelCode % kChannelsPerServer)];
    // Only the "KDT" and "KDT856" device types send anything. Other types return without touching
    // the request table.
    if (kdt->sKDT_DeviceType == "KDT") {
        const std::string tag = CmsTriggerTag(item);
        // The host name goes to the control as it is: its worker resolves it.
        registerRequest(server, tag, nowUtc(), [&] {
            int32_t timeout = kTriggerTimeout_s;
            const std::string handle = ModuleCGI::SendCGIRequest(*q, kdt->sKDT_IP, kdt->iKDT_HttpPort,
                kdt->sKDT_UserName, kdt->sKDT_Password,
                CmsTriggerPath(item, cameraId, kdt->bKDT_CEventSupport), "", timeout, tag, 0, 1);
            // An empty handle counts as not sent. Otherwise std::stoi parses it, and non-numeric
            // text throws, which SendMotionTriggers catches and logs.
            return handle.empty() ? -1 : std::stoi(handle);
        });
    } else if (kdt->sKDT_DeviceType == "KDT856") {
        registerRequest(server, {}, nowUtc(), [&] {
            return q->PostXML(QString::fromStdString(kdt->sKDT_IP), kdt->iKDT_HttpPort,
                QString::fromStdString(kdt->sKDT_UserName), QString::fromStdString(kdt->sKDT_Password), 1,
                QString::fromStdString(CustomEventBody(item, cameraId)), 0, -1);
        });
    }
}

// ---------------------------------------------------------------- manual recording

void EventService::SetManualRecordList(int server, const std::string& channels)
{
    if (server < 0 || server >= kServerSlots)
        return;
    manualLists_[static_cast<size_t>(server)] = channels;
    // Setting the due time to now makes the call just below send at once, instead of after the
    // current period.
    manualDueMs_ = nowMs();
    ManualRecordKeepAlive();
}

void EventService::ManualRecordKeepAlive()
{
    if (closing())
        return;
    const int64_t now = nowMs();
    // This is called on every tick but sends only when due.
    if (now < manualDueMs_)
        return;
    // The next due time is set before sending, so a failed send also waits a full
    // kManualRecordEvery_ms.
    manualDueMs_ = now + kManualRecordEvery_ms;
    for (int s = 0; s < kServerSlots; ++s) {
        const std::string& list = manualLists_[static_cast<size_t>(s)];
        // Servers with an empty list send nothing, including servers never given a list.
        if (list.empty())
            continue;
        // Each server has its own try, so one failing server does not stop the others.
        try {
            sendManualRecord(s, list);
        } catch (const std::exception& e) {
            logError("Timer_ManualRec_Timer :", e.what());
        }
    }
}

void EventService::sendManualRecord(int server, const std::string& list)
{
    const KDTInfo* kdt = serverOf(server);
    platform::quillon::Quillon* q = context_.quillon ? context_.quillon() : nullptr;
    if (!kdt || !q)
        return;
    if (kdt->sKDT_DeviceType == "KDT") {
        // The account id is asked for only while it is 0 and the recorder is marked reachable. If
        // it stays 0, the request still goes out with 0.
        if (accountIds_[static_cast<size_t>(server)] == 0 && kdt->bKDT_Reachable)
            askAccountId(server);
        const std::string tag = ManualRecordTag(server, list);
        registerRequest(server, tag, nowUtc(), [&] {
            int32_t timeout = kTriggerTimeout_s;
            const std::string handle = ModuleCGI::SendCGIRequest(*q, kdt->sKDT_IP, kdt->iKDT_HttpPort,
                kdt->sKDT_UserName, kdt->sKDT_Password,
                ManualRecordPath(accountIds_[static_cast<size_t>(server)], list), "", timeout, tag, 0, 1);
            return handle.empty() ? -1 : std::stoi(handle);
        });
    } else {
        // Every type other than "KDT" gets the XML manual-record document.
        const std::string body = std::string(Module_XML::kActionXmlPrefix)
            + Module_XML::Compose_ManualRecord_XML(static_cast<int16_t>(server), list, true);
        registerRequest(server, {}, nowUtc(), [&] {
            return q->PostXML(QString::fromStdString(kdt->sKDT_IP), kdt->iKDT_HttpPort,
                QString::fromStdString(kdt->sKDT_UserName), QString::fromStdString(kdt->sKDT_Password), 1,
                QString::fromStdString(body), 0, -1);
        });
    }
}

void EventService::askAccountId(int server)
{
    const KDTInfo* kdt = serverOf(server);
    platform::quillon::Quillon* q = context_.quillon ? context_.quillon() : nullptr;
    if (!kdt || !q)
        return;
    // The time-out is changed only for this request. Afterwards it is set to the control's
    // default, not to the value it had before.
    q->setTimeout(kAccountIdTimeout_s);
    const int handle = q->ExecuteCommand(QString::fromStdString(kdt->sKDT_IP), kdt->iKDT_HttpPort,
        QString::fromStdString(kdt->sKDT_UserName), QString::fromStdString(kdt->sKDT_Password), 1, 11, 0, 1,
        -1);
    q->setTimeout(platform::quillon::Quillon::kDefaultTimeoutSeconds);
    if (handle < 0)
        return;
    const int32_t id = ParseAccountId(q->GetCommandResult(handle, 0).toStdString());
    // A result of 0 is logged and stored, so the next send asks again while the recorder is
    // reachable.
    if (id == 0)
        logError("GetUserIDFromKDT", "server " + std::to_string(server) + " gave no account id");
    accountIds_[static_cast<size_t>(server)] = id;
    q->ReleaseRequest(0, handle);
}

} // namespace viewer::events
