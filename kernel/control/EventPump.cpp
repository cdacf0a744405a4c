// The control's 10 ms tick: periodic work on the stream modules, and the pump that turns
// the messages the kernel's threads queued for the control into events on the host's
// thread.
#include "kernel/control/CDrumvaneCtrl.h"

#include "kernel/mct/MessageFramework.h"
#include "kernel/rctl/RctlNotify.h"
#include "kernel/stream/DisplayTable.h"

#include <cstring>
#include <thread>
#include <vector>

namespace kernel::control {
namespace {

using namespace kernel::mct;
using drumvane_nb::DisplayNotifyKind;
using drumvane_nb::DisplayOverlayKind;

// Reads the index-th 32-bit field, at bytes index*4 to index*4+3, in host byte order. For example,
// index 2 of a 10-byte payload would need 12 bytes, so it returns -1.
int32_t word(std::span<const uint8_t> p, std::size_t index)
{
    int32_t v = -1; // fields a sender did not supply read as -1
    if ((index + 1) * 4 <= p.size())
        std::memcpy(&v, p.data() + index * 4, 4);
    return v;
}

// Unlike word, the argument here is a byte offset, not a field index. A field that lies past the
// payload's end reads as 0xFFFF.
uint16_t half(std::span<const uint8_t> p, std::size_t offset)
{
    uint16_t v = 0xFFFF;
    if (offset + 2 <= p.size())
        std::memcpy(&v, p.data() + offset, 2);
    return v;
}

// A view over the same bytes. Nothing is copied, so the result is valid only while the message
// buffer is.
std::span<const std::byte> bytes(std::span<const uint8_t> p)
{
    return { reinterpret_cast<const std::byte*>(p.data()), p.size() };
}

// Offsets inside ITL_MSG_ALARM.
constexpr std::size_t kItlSubCode = 8;
// Each alarm carries up to five region records of 20 bytes, starting at byte 248. Each record's
// slot number is at byte 16 of the record, so region i's slot is at 248 + 20*i + 16.
constexpr std::size_t kItlChannel = 12;
constexpr std::size_t kItlTrigger = 14;
constexpr std::size_t kItlRegions = 248;
constexpr std::size_t kItlRegionBytes = 20;
constexpr std::size_t kItlRegionSlot = 16;
constexpr int kItlRegionCount = 5;

constexpr uint32_t kSubThreat = 0x2002;
constexpr uint32_t kSubObjectLoss = 0x2003;
constexpr uint32_t kSubTripwire = 0x2004;
constexpr uint32_t kSubThreatReset = 0x2005;
constexpr uint32_t kSubObjectLossReset = 0x2006;

// Turns a disconnect reason into the connection event the host sees. 0 is a plain end, 31 to 33
// each have their own code, and any other reason gives kConnEndedOther.
int32_t endingCode(int32_t reason)
{
    switch (reason) {
    case 0:
        return drumvane_nb::kConnEnded;
    case 31:
        return drumvane_nb::kConnEndedReason31;
    case 32:
        return drumvane_nb::kConnEndedReason32;
    case 33:
        return drumvane_nb::kConnEndedReason33;
    default:
        return drumvane_nb::kConnEndedOther;
    }
}

} // namespace

// Each tick reports rates, retries failed connects, drops idle modules, drains the message queue,
// and then checks video loss, in that order. Because of the catch, m_bInTimer is always cleared
// again; if the flag stayed set, every later tick would return at once.
void CDrumvaneCtrl::OnTimer()
{
    if (m_bInTimer)
        return; // a nested tick (a handler pumping the host's events) does nothing
    m_bInTimer = true;
    try {
        ReportFrameRates();
        RetryFailedConnects();
        RemoveIdleModules();
        // PumpEvents returns 0 for each message it handled and -1 once the queue is empty, so this
        // loop handles everything queued before the loss check runs.
        while (PumpEvents() == 0)
            std::this_thread::yield();
        CheckVideoLoss();
    } catch (...) {
        // A failing step or event handler ends this tick only.
    }
    m_bInTimer = false;
}

void CDrumvaneCtrl::ReportFrameRates()
{
    // Runs once every m_lRateTickPeriod ticks. After a report the counter is reset to 0 and then
    // incremented to 1, so with a period of 100 the next report comes 100 ticks later.
    if (m_lRateTick >= m_lRateTickPeriod) {
        m_lRateTick = 0;
        std::lock_guard lock(m_mtxRPM);
        for (auto& m : m_lstRPM) {
            if (!m->inUse())
                continue;
            // A module that is in use but not decoding reports 0 for both frame rate and bit rate.
            const int32_t rate = m->decoding() ? static_cast<int32_t>(m->GetFrameRate()) : 0;
            const int32_t bits = m->decoding() ? static_cast<int32_t>(m->GetBitrate()) : 0;
            if (connectedWithRow(m.get())) {
                kernel::stream::DisplayTable_Notify(m->displayRow(), DisplayNotifyKind::FrameRate, rate);
                kernel::stream::DisplayTable_Notify(m->displayRow(), DisplayNotifyKind::BitRate, bits);
            }
        }
    }
    ++m_lRateTick;
}

// Runs every tick, under the module lock. It retries the stored target of every module whose last
// connect failed.
void CDrumvaneCtrl::RetryFailedConnects()
{
    std::lock_guard lock(m_mtxRPM);
    for (auto& m : m_lstRPM)
        if (m->connectFailed())
            m->Connect(m->target(), false);
}

// A module goes only when all three hold: CheckReconnect() is 1, a disconnect time is recorded,
// and more than kIdleSeconds have passed since then. Candidates are gathered first and removed
// afterwards, so the list is not changed while it is being walked.
void CDrumvaneCtrl::RemoveIdleModules()
{
    std::vector<CRemoteProcessModule*> idle;
    std::lock_guard lock(m_mtxRPM);
    const int64_t t = now();
    for (auto& m : m_lstRPM)
        if (m->CheckReconnect() == 1 && m->disconnectTime() != 0 && t - m->disconnectTime() > kIdleSeconds)
            idle.push_back(m.get());
    for (CRemoteProcessModule* m : idle) {
        // Only once the client has let go of the old link (its record is free) may the
        // module go.
        if (m->GetConnectionStatus() == 0)
            RemoveRemoteProcessModule(m);
    }
}

void CDrumvaneCtrl::CheckVideoLoss()
{
    // Uses its own counter and period, in the same way as ReportFrameRates.
    if (m_lLossTick >= m_lLossTickPeriod) {
        m_lLossTick = 0;
        std::lock_guard lock(m_mtxRPM);
        for (auto& m : m_lstRPM) {
            if (!m->inUse())
                continue;
            if (!m->streaming()) {
                // A stream that never ran (a refused login or camera, a closed port) or
                // stopped has no video to lose.
                m->ClearVideoLost();
                continue;
            }
            // Only the lost and back results raise events, so a channel reports each loss and each
            // return once, not on every check.
            const int32_t r = m->CheckStreamActivity();
            if (r == kernel::stream::kActivityLost) {
                if (connectedWithRow(m.get()))
                    kernel::stream::DisplayTable_Notify(m->displayRow(), DisplayNotifyKind::VideoLoss, 0);
                if (m_pEvents)
                    m_pEvents->OnVideoLoss(m->channelCode());
            } else if (r == kernel::stream::kActivityBack) {
                if (connectedWithRow(m.get()))
                    kernel::stream::DisplayTable_Notify(m->displayRow(), DisplayNotifyKind::VideoReturn, 0);
                if (m_pEvents)
                    m_pEvents->OnVideoReturn(m->channelCode());
            }
        }
    }
    ++m_lLossTick;
}

int CDrumvaneCtrl::PumpEvents()
{
    // A module id of 0 means the control has no message module, so there is nothing to pump.
    if (m_wModuleID == 0)
        return -1;
    std::vector<uint8_t> big;
    uint8_t* buf = m_msgBuf.data();
    uint16_t length = kMsgBufSize;
    std::memset(buf, 0xFF, kMsgBufSize);
    uint16_t source = 0;
    // A code of 0 means the queue is empty. When the message does not fit, length comes back as
    // the size it needs.
    uint16_t code = MCT_PeekMessage(m_wModuleID, &source, buf, &length);
    if (code == 0)
        return -1;
    if (length > kMsgBufSize) {
        // Longer than the pump's buffer: the message is still queued; take it whole.
        big.assign(length, 0xFF);
        // The second peek uses a buffer of exactly the reported size. The span handed on covers
        // only the bytes the message has.
        uint16_t bigLength = length;
        code = MCT_PeekMessage(m_wModuleID, &source, big.data(), &bigLength);
        if (code == 0)
            return -1;
        buf = big.data();
        length = bigLength;
    }
    handleMessage(code, std::span<const uint8_t>(buf, length));
    return 0;
}

CRemoteProcessModule* CDrumvaneCtrl::moduleOfMessage(std::span<const uint8_t> payload)
{
    // Stream-module messages carry the module's handle in their first word. Compare
    // FindRemoteProcessModule, which the IM messages use with a channel.
    return StreamModuleByHandle(static_cast<uint32_t>(word(payload, 0)));
}

void CDrumvaneCtrl::handleMessage(uint16_t code, std::span<const uint8_t> p)
{
    // Each event below is skipped when no host event sink is set, but display notices and module
    // state still change.
    auto* ev = m_pEvents;
    switch (code) {
    case PTZC_MSG_JOYSTICK_BUTTON:
        // The button number is the 16-bit field at byte offset 2.
        if (ev)
            ev->OnJoyStickBtnClick(half(p, 2));
        break;
    case PTZC_MSG_JOYSTICK_ERROR:
        // Controllers came or went: take the joystick that is there now.
        if (word(p, 0) == kernel::joystick::kErrorDevicesChanged && m_joystick)
            m_joystick->PTZC_ReopenJoystick();
        if (ev)
            ev->OnJoyStickError(word(p, 0));
        break;
    case ITL_MSG_ALARM:
        handleItlAlarm(p);
        break;
    case RCTL_Msg_State_Connected:
    case RCTL_Msg_State_Transferring:
    case RCTL_Msg_State_Disconnected:
    case RCTL_Msg_AudioPost_Fail:
    case RCTL_Msg_AudioPost_OK:
        handleRctl(code, p);
        break;
    case RCTL_Msg_RemoteHostEvent: {
        if (!ev)
            break;
        constexpr std::size_t e = kernel::rctl::kNotifyMsgHeadBytes;
        // The type comes from word 2 of the notice head. The rest is read after the head's
        // kNotifyMsgHeadBytes bytes: words 0, 2 and 3 past the head, then four 16-bit fields at 16
        // to 22 bytes past it.
        ev->OnRemoteHostEvent(word(p, 2), word(p, e / 4), word(p, e / 4 + 2), word(p, e / 4 + 3),
            half(p, e + 16), half(p, e + 18), half(p, e + 20), half(p, e + 22));
        break;
    }
    case IM_MSG_MOTION_ALARM: {
        CRemoteProcessModule* m = FindRemoteProcessModule(word(p, 0));
        if (!m)
            break;
        m->NotifyDisplays(DisplayNotifyKind::MotionAlarm, 0, bytes(p));
        if (ev)
            ev->OnIMDetect(m->channelCode(), 1, word(p, 1), word(p, 3), word(p, 2), word(p, 4));
        break;
    }
    case IM_MSG_DETECT_START: {
        CRemoteProcessModule* m = FindRemoteProcessModule(word(p, 0));
        if (!m)
            break;
        m->NotifyDisplays(DisplayNotifyKind::MotionStart, 0, bytes(p));
        if (ev)
            ev->OnIMDetectStart(m->channelCode(), drumvane_nb::kIMModeMotion, word(p, 4), 0);
        break;
    }
    case RPM_MSG_VIDEO_INFO: {
        CRemoteProcessModule* m = moduleOfMessage(p);
        if (!m || !m->inUse())
            break;
        m->NotifyDisplays(DisplayNotifyKind::VideoInfo, 0, bytes(p));
        if (ev)
            ev->OnVideoInfo(m->channelCode(), drumvane_nb::kVideoInfoSize, word(p, 1), word(p, 2));
        break;
    }
    case RPM_MSG_CODEC_CHANGE: {
        CRemoteProcessModule* m = moduleOfMessage(p);
        if (!m || !m->inUse())
            break;
        m->NotifyDisplays(DisplayNotifyKind::CodecChange, 0, bytes(p));
        if (ev)
            ev->OnVideoInfo(m->channelCode(), drumvane_nb::kVideoInfoCodec, word(p, 3), 0);
        break;
    }
    case RPM_MSG_AVI_RESULT: {
        // Only a module this control still lists may name an AVI result; its id is the
        // handle the program got from StartConvertToAVI or RDB_ConvertAVI_Start. A back-up
        // that ended gives its HTTP module back for the next one.
        const auto handle = static_cast<uint32_t>(word(p, 0));
        // The handle is looked up among stream modules first and then among HTTP modules. Only an
        // HTTP module is handed back, which ends its back-up. A handle found in neither list
        // raises no event.
        bool known = StreamModuleByHandle(handle) != nullptr;
        if (CRemoteProcessModule* http = known ? nullptr : CGIModuleByHandle(handle, false)) {
            known = true;
            ReturnCGIRemoteProcessModule(http);
        }
        if (known && ev)
            ev->OnConvertToAVIResult(static_cast<int32_t>(handle), word(p, 1));
        break;
    }
    case GEP_MSG_RESULT: {
        kernel::control::workers::GEPResult r;
        // A result that fails to decode is dropped without an event.
        if (ev && kernel::control::workers::GEPResult::decode(p, r))
            ev->OnGetEventPictureResult(r.id, r.path, r.result, r.timeStamp);
        break;
    }
    case RPM_MSG_SNAPSHOT_FILE: {
        kernel::stream::pictures::SnapshotFileMessage msg;
        if (!kernel::stream::pictures::SnapshotFileMessage::decode(p, msg))
            break;
        CRemoteProcessModule* m = StreamModuleByHandle(static_cast<uint32_t>(msg.module));
        // The module field is wider than 32 bits. A value above UINT32_MAX would be cut short by
        // the cast and could match another module, so it is rejected as well.
        if (!m || msg.module > UINT32_MAX)
            break; // a module this control no longer has
        if (ev)
            ev->OnGetSnapshot(msg.id, msg.index, msg.path);
        // EndSnapshot runs only after the file flagged last, once that file has been reported.
        if (msg.last)
            m->EndSnapshot();
        break;
    }
    case RPM_MSG_VIDEO_START: {
        CRemoteProcessModule* m = moduleOfMessage(p);
        if (!m || !m->inUse())
            break;
        // The first picture can arrive before the link reports Transferring. In that case it is
        // only marked pending, and the Transferring handler fires it right after
        // kConnStreamStarted, so the host always sees stream start before first picture.
        StreamMark& mark = m_streamMarks[m->handle()];
        if (mark.started)
            FireConnectionEvent(m, drumvane_nb::kConnFirstPicture);
        else
            mark.picturePending = true;
        break;
    }
    default:
        break; // not the control's
    }
}

void CDrumvaneCtrl::handleRctl(uint16_t code, std::span<const uint8_t> p)
{
    // Result or reason, user data (the module's handle), link id, then the code's data.
    const int32_t reason = word(p, 0);
    const auto handle = static_cast<uint32_t>(word(p, 1));
    CRemoteProcessModule* m = StreamModuleByHandle(handle);
    // Stream modules are searched first. An HTTP module is used only when no stream module has
    // that handle, and http then marks the back-up path below.
    CRemoteProcessModule* http = m ? nullptr : CGIModuleByHandle(handle, true);
    if (http)
        m = http;
    if (!m)
        return; // not a module of this control (or one already removed)
    // The talk-back link carries none of the channel's pictures: its coming and going is
    // no connection event of the channel and leaves its media status as the stream has it.
    if (!http && code != RCTL_Msg_AudioPost_Fail && code != RCTL_Msg_AudioPost_OK
        && m->IsPostLink(word(p, 2)))
        return;
    switch (code) {
    case RCTL_Msg_State_Connected:
        // Only an HTTP module's link acts on Connected: its back-up session takes its next step
        // under the HTTP-module lock. This needs the picture service, for the DRVN_AVI module id.
        if (http && m_pictures) {
            std::lock_guard lock(m_mtxCGIRPM);
            http->BackupStep(
                0, m_pictures->aviModule(), kernel::stream::pictures::BackupSession::kCodeLinkConnected);
        }
        break;
    case RCTL_Msg_State_Transferring: {
        m->OnStreamStarted();
        FireConnectionEvent(m, drumvane_nb::kConnStreamStarted);
        StreamMark& mark = m_streamMarks[m->handle()];
        mark.started = true;
        if (mark.picturePending) {
            mark.picturePending = false;
            FireConnectionEvent(m, drumvane_nb::kConnFirstPicture);
        }
        break;
    }
    case RCTL_Msg_State_Disconnected:
        // A stream module with CheckReconnect() 1 gets kConnEnded and is removed, so m must not be
        // used after this. Otherwise the stream marks are cleared, so the next link again waits
        // for Transferring. Then two events are fired, for example kConnEndedReason31 and then
        // kConnLost for reason 31.
        if (!http && m->CheckReconnect() == 1) {
            FireConnectionEvent(m, drumvane_nb::kConnEnded);
            RemoveRemoteProcessModule(m);
        } else {
            m_streamMarks.erase(m->handle());
            FireConnectionEvent(m, endingCode(reason));
            FireConnectionEvent(m, drumvane_nb::kConnLost);
            m->OnStreamStopped();
        }
        break;
    case RCTL_Msg_AudioPost_Fail:
        if (m_pEvents && !http)
            m_pEvents->OnAudioPostStatus(m->channelCode(), -1);
        break;
    case RCTL_Msg_AudioPost_OK:
        if (m_pEvents && !http)
            m_pEvents->OnAudioPostStatus(m->channelCode(), 0);
        break;
    default:
        break;
    }
}

void CDrumvaneCtrl::handleItlAlarm(std::span<const uint8_t> p)
{
    uint32_t sub = 0;
    // A payload shorter than 12 bytes leaves the sub-code at 0, which falls to the default case
    // and does nothing.
    if (p.size() >= kItlSubCode + 4)
        std::memcpy(&sub, p.data() + kItlSubCode, 4);
    const int32_t n = half(p, kItlChannel);
    const int32_t trigger = half(p, kItlTrigger);
    const int32_t time = word(p, 0);
    if (!validIMChannel(n))
        return;
    // The alarm's channel number is mapped through m_alIMChannel. A negative entry means no
    // channel is attached, and the alarm is dropped.
    const int32_t channel = m_alIMChannel[static_cast<std::size_t>(n)];
    CRemoteProcessModule* m = channel < 0 ? nullptr : FindRemoteProcessModule(channel);
    if (!m)
        return;
    auto* ev = m_pEvents;
    switch (sub) {
    case kSubThreat:
        m->AddOverlay({}, DisplayOverlayKind::Threat, 0);
        m->NotifyDisplays(DisplayNotifyKind::ThreatAlarm, 0);
        if (ev)
            ev->OnIMDetectStart(channel, drumvane_nb::kIMModeThreat, time, 0);
        break;
    case kSubObjectLoss:
        // Finds the first region whose slot equals the trigger, and stops early if the payload
        // ends. For example, with trigger 3, region 1's slot is at byte 284; if it reads 3, bytes
        // 268 to 287 become the overlay.
        for (int i = 0; i < kItlRegionCount; ++i) {
            const std::size_t at = kItlRegions + static_cast<std::size_t>(i) * kItlRegionBytes;
            if (at + kItlRegionBytes > p.size())
                break;
            if (half(p, at + kItlRegionSlot) == trigger) {
                m->AddOverlay(bytes(p.subspan(at, kItlRegionBytes)), DisplayOverlayKind::LostRegion, trigger);
                break;
            }
        }
        m->NotifyDisplays(DisplayNotifyKind::ObjectLossAlarm, 0);
        if (ev)
            ev->OnIMDetectStart(channel, drumvane_nb::kIMModeObjectLoss, time, trigger);
        break;
    case kSubTripwire:
        m->NotifyDisplays(DisplayNotifyKind::TripwireAlarm, 0);
        if (ev)
            ev->OnIMDetectStart(channel, drumvane_nb::kIMModeTripwire, time, trigger);
        break;
    case kSubThreatReset:
        // The threat overlay is removed only for a module connected with a display row. The
        // lost-region overlay below is removed unconditionally.
        if (connectedWithRow(m))
            m->RemoveOverlay(DisplayOverlayKind::Threat, 0);
        m->NotifyDisplays(DisplayNotifyKind::ThreatReset, 0);
        if (ev)
            ev->OnIMDetectStart(channel, drumvane_nb::kIMModeThreatReset, time, 0);
        break;
    case kSubObjectLossReset:
        m->RemoveOverlay(DisplayOverlayKind::LostRegion, trigger);
        m->NotifyDisplays(DisplayNotifyKind::ObjectLossReset, 0);
        if (ev)
            ev->OnIMDetectStart(channel, drumvane_nb::kIMModeObjectLossReset, time, 0);
        break;
    default:
        break;
    }
}

} // namespace kernel::control
