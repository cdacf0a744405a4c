/*
 * Starts the shared kernel modules when the control is made, noting each one that started, and
 * stops just those when it is destroyed. Stream modules live in m_lstRPM under m_mtxRPM and are
 * handed out as raw pointers that the list keeps owning; HTTP modules for back-ups move between a
 * free list and an in-use list under m_mtxCGIRPM. Each display's binding names its current module
 * and at most one pending one. Removing a module first rebinds or drops every binding to it, then
 * unlists it and releases it outside the lock, and a replaceable clock ages idle modules for
 * removal.
 */
#include "kernel/control/CDrumvaneCtrl.h"

#include "kernel/analytics/engine/AnalyticsEngine.h"
#include "kernel/audio/io/AudioPlayback.h"
#include "kernel/audio/io/AudioPost.h"
#include "kernel/audio/io/AudioThreadSupport.h"
#include "kernel/avi/AviWriter.h"
#include "kernel/control/DrumvaneDispatch.h"
#include "kernel/decode/DecodeThreads.h"
#include "kernel/decode/DecoderPool.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/media/MediaPoolManager.h"
#include "kernel/rctl/RctlClient.h"
#include "kernel/stream/DisplayTable.h"
#include "kernel/support/KernelLog.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace kernel::control {
namespace {

using namespace kernel::mct;
namespace stream = kernel::stream;

// Sizes the control starts the shared modules with; as the first start in the process
// they size the pools for everyone.
constexpr uint32_t kMpmAudioFrames = 3920;
constexpr uint32_t kMpmMediaBuffers = 81920;
constexpr uint32_t kMpmVideoFrames = 7840;
constexpr uint16_t kRctlA = 4;
constexpr uint16_t kRctlUp = 16;
constexpr uint16_t kRctlC = 490;
constexpr uint16_t kDecoderSlots = 664;
constexpr uint16_t kDecodeModules = 80;
constexpr uint16_t kAviSlots = 4;

// Default clock for now() when no test clock is set.
int64_t systemSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}

} // namespace

CDrumvaneCtrl::CDrumvaneCtrl()
{
    // Every step runs whether or not an earlier one worked: a module that did not start
    // leaves its methods failing, and the destructor stops only what started.
    m_alIMChannel.fill(-1); // channel code 0 is a real channel: -1 marks an unused index
    MCT_InitLibrary();
    ::tzset(); // local-time formatting of file names depends on it
    MCT_Init();
    m_bMctStarted = true;
    const int id = MCT_RegisterModule(MCT_CLASS_CONTROL, 0);
    // A registration that returns 0 or less leaves the id at 0, which the destructor reads as not
    // registered.
    m_wModuleID = id > 0 ? static_cast<uint16_t>(id) : 0;
    // The media streams' data notices reach their modules through the framework; the
    // control keeps that route up from before the first stream to after the last.
    kernel::audio::io::AudioNotices_Acquire();

    // Each flag records its own start; the success test differs per module (== 0 or >= 0), and the
    // destructor stops only flagged modules.
    m_bMpmStarted = kernel::media::MPM_Init(kMpmAudioFrames, kMpmMediaBuffers, kMpmVideoFrames) == 0;
    m_bRctlStarted = kernel::rctl::RCTL_Init(kRctlA, kRctlUp, kRctlC) == 0;
    m_bDecoderPoolStarted = kernel::decode::DecoderPool_Init(kDecoderSlots) == 0;
    m_bAudioPlayStarted = kernel::audio::io::AudioPlay_Init() >= 0;
    m_bAudioPostStarted = kernel::audio::io::AudioPost_Init() >= 0;
    {
        // A temporary CVideoDecodeModule only makes the call; the flag records the start, and the
        // destructor uses another temporary to release.
        kernel::decode::CVideoDecodeModule threads;
        m_bDecodeThreadsStarted = threads.InitThreads(kDecodeModules) == 0;
    }
    m_bDisplayTableStarted = stream::DisplayTable_Init() == 0;
    m_bAviStarted = kernel::avi::AVI_Init(kAviSlots) == 0;
    // Gets the module id, 0 if registration failed, and the view of the in-use HTTP modules.
    m_pictures = std::make_unique<EventPictureService>(m_wModuleID, m_backupList);
    startJoystick();
}

void CDrumvaneCtrl::startJoystick()
{
    // The controller is made only when the client starts with 0; either failure leaves m_joystick
    // null, which is logged and ends the start.
    m_ptzClient = std::make_unique<kernel::joystick::PtzCgiClient>();
    if (m_ptzClient->start() == 0)
        m_joystick = kernel::joystick::PtzJoystickController::PTZC_Initial(
            m_wModuleID, *m_ptzClient, kernel::joystick::makeSdlJoystickSource(), m_joystickClock);
    if (!m_joystick) {
        KLOG(0, kernel::support::KLOG_DEBUG)("PTZC_Initial failed");
        return;
    }
    KLOG(0, kernel::support::KLOG_DEBUG)("PTZC_Initial suceeded");
    m_joystick->PTZC_ReopenJoystick();
    m_joystick->setReports(PTZC_MSG_JOYSTICK_BUTTON, PTZC_MSG_JOYSTICK_ERROR, 0);
}

CDrumvaneCtrl::~CDrumvaneCtrl()
{
    // Joystick, client and picture service go first; then snapshots end, every module is stopped
    // (ending back-ups) before any is released, and the bindings go.
    m_joystick.reset();
    m_ptzClient.reset();
    m_pictures.reset();
    endAllSnapshots();
    StopAllModules();
    DeleteAllModules();
    ClearDisplayBindings();

    // Only modules the constructor flagged are stopped; the audio-notice route and the library
    // shutdown run in any case.
    if (m_bAviStarted)
        kernel::avi::AVI_Deinit();
    if (m_bRctlStarted)
        kernel::rctl::RCTL_Shutdown();
    if (m_bDecodeThreadsStarted) {
        kernel::decode::CVideoDecodeModule threads;
        threads.ReleaseThreads();
    }
    if (m_bAudioPostStarted)
        kernel::audio::io::AudioPost_Deinit();
    if (m_bAudioPlayStarted)
        kernel::audio::io::AudioPlay_Deinit();
    if (m_bDecoderPoolStarted)
        kernel::decode::DecoderPool_Deinit();
    if (m_bDisplayTableStarted)
        stream::DisplayTable_Release();
    if (m_bMpmStarted)
        kernel::media::MPM_Deinit();
    kernel::audio::io::AudioNotices_Release();
    // The analytics engine posts to this control's queue: it goes before the framework.
    IM_Release();
    if (m_wModuleID != 0)
        MCT_UnregisterModule(m_wModuleID);
    if (m_bMctStarted)
        MCT_Deinit();
    MCT_ShutdownLibrary();
}

// A module counts as connected with a row only with a live connection and a row index of 0 or
// more.
bool CDrumvaneCtrl::connectedWithRow(const CRemoteProcessModule* module)
{
    return module->connection() != nullptr && module->displayRow() >= 0;
}

int64_t CDrumvaneCtrl::now() const
{
    return m_clock ? m_clock() : systemSeconds();
}

int32_t CDrumvaneCtrl::Invoke(int32_t dispid, drumvane_nb::InvokeKind kind,
    std::span<const drumvane_nb::DispArg> args, drumvane_nb::DispArg* result)
{
    // Every automation call by dispatch id goes through DrumvaneInvoke with this control.
    return DrumvaneInvoke(*this, dispid, kind, args, result);
}

// ---- stream modules ----

CRemoteProcessModule* CDrumvaneCtrl::FindRemoteProcessModule(int32_t channelCode)
{
    // Only modules marked in use match, and the first with the channel code wins.
    std::lock_guard lock(m_mtxRPM);
    for (auto& m : m_lstRPM)
        if (m->inUse() && m->channelCode() == channelCode)
            return m.get();
    return nullptr;
}

CRemoteProcessModule* CDrumvaneCtrl::FindRemoteProcessModuleBySource(const StreamTarget& target)
{
    std::lock_guard lock(m_mtxRPM);
    // Unlike the lookup by channel, this ignores inUse; MatchesTarget returns 0 for a match.
    for (auto& m : m_lstRPM)
        if (m->channelCode() == target.channelCode && m->MatchesTarget(target) == 0)
            return m.get();
    return nullptr;
}

CRemoteProcessModule* CDrumvaneCtrl::StreamModuleByHandle(uint32_t handle)
{
    // Handle 0 matches nothing, so it is refused before locking.
    if (handle == 0)
        return nullptr;
    std::lock_guard lock(m_mtxRPM);
    for (auto& m : m_lstRPM)
        if (m->handle() == handle)
            return m.get();
    return nullptr;
}

bool CDrumvaneCtrl::IsStreamModule(const CRemoteProcessModule* module)
{
    std::lock_guard lock(m_mtxRPM);
    // Compares pointers only, without reading the module.
    return std::any_of(m_lstRPM.begin(), m_lstRPM.end(), [&](const auto& m) { return m.get() == module; });
}

std::size_t CDrumvaneCtrl::streamModuleCount()
{
    std::lock_guard lock(m_mtxRPM);
    return m_lstRPM.size();
}

std::unique_ptr<CRemoteProcessModule> CDrumvaneCtrl::AddRemoteProcessModule()
{
    // The new module is not listed and the caller owns it. A failed Create is released before
    // returning null, and a test clock set on the control carries over.
    auto m = std::make_unique<CRemoteProcessModule>();
    if (m->Create(m_wModuleID, stream::kStreamAudioFrames, stream::kStreamVideoBuffers) != 0) {
        m->Release();
        return nullptr;
    }
    if (m_clock)
        m->setClock(m_clock);
    return m;
}

CRemoteProcessModule* CDrumvaneCtrl::NewStreamModule()
{
    auto m = AddRemoteProcessModule();
    if (!m)
        return nullptr;
    std::lock_guard lock(m_mtxRPM);
    // The list keeps ownership; the returned pointer stays valid until the module is removed or
    // all modules are deleted.
    m_lstRPM.push_back(std::move(m));
    return m_lstRPM.back().get();
}

CRemoteProcessModule* CDrumvaneCtrl::NewBoundModule(DisplaySink* display)
{
    CRemoteProcessModule* m = NewStreamModule();
    if (m)
        AddBinding(display, m);
    return m;
}

CRemoteProcessModule* CDrumvaneCtrl::NewPendingModule(VideoCtrlBinding& binding)
{
    // A pending module is made only for a binding that has a current module and no pending one
    // yet; otherwise null.
    if (!binding.pRPM || binding.pPendingRPM)
        return nullptr;
    binding.pPendingRPM = NewStreamModule();
    return binding.pPendingRPM;
}

void CDrumvaneCtrl::RemoveRemoteProcessModule(CRemoteProcessModule* module)
{
    if (!module)
        return;
    // No binding may keep a module that is going away: a pane bound to it lets go of it
    // now (and takes its pending stream, as Disconnect would), so no later call reaches a
    // freed module or a display the module no longer tracks.
    for (auto it = m_mapVideoCtrl.begin(); it != m_mapVideoCtrl.end();) {
        VideoCtrlBinding& b = it->second;
        if (b.pPendingRPM == module)
            b.pPendingRPM = nullptr;
        if (b.pRPM == module) {
            module->RemoveDisplay(it->first);
            if (b.pPendingRPM) {
                b.pRPM = b.pPendingRPM;
                b.pPendingRPM = nullptr;
                b.pRPM->AddDisplay(it->first);
                ReportStatusToVideoCtrl(b.pRPM, it->first);
            } else {
                // erase returns the next element, and continue skips the ++it below.
                it = m_mapVideoCtrl.erase(it);
                continue;
            }
        }
        ++it;
    }
    // The snapshot series ends before the module leaves the list.
    module->EndSnapshot();
    std::unique_ptr<CRemoteProcessModule> owned;
    {
        std::lock_guard lock(m_mtxRPM);
        auto it = std::find_if(
            m_lstRPM.begin(), m_lstRPM.end(), [&](const auto& m) { return m.get() == module; });
        // A module not in this list, such as an HTTP module, has had its bindings and snapshot
        // dealt with but is not released here.
        if (it == m_lstRPM.end())
            return;
        owned = std::move(*it);
        m_lstRPM.erase(it);
    }
    // The mark goes by handle, and Release runs after the lock is dropped.
    m_streamMarks.erase(owned->handle());
    owned->Release();
}

void CDrumvaneCtrl::ReleaseRemoteProcessModule(CRemoteProcessModule* module)
{
    if (!module)
        return;
    // A module whose connect failed ends only once CheckReconnect reports 1; the end event fires
    // before removal, while the module can still be found.
    if (module->connectFailed()) {
        if (module->CheckReconnect() != 1)
            return;
        FireConnectionEvent(module, drumvane_nb::kConnEnded);
        RemoveRemoteProcessModule(module);
        return;
    }
    // A module still showing on a display or running analytics is kept as it is.
    if (module->CountDisplays() != 0 || module->analyticsOn())
        return;
    module->Disconnect(); // stays listed; the idle sweep removes it
}

int32_t CDrumvaneCtrl::CountModulesToRemove()
{
    std::lock_guard lock(m_mtxRPM);
    int32_t count = 0;
    const int64_t t = now();
    for (auto& m : m_lstRPM) {
        // CheckReconnect starts a pending reconnect itself and then reports the module busy.
        if (m->CheckReconnect() == 1 && m->disconnectTime() != 0 && t - m->disconnectTime() > kIdleSeconds)
            ++count;
    }
    return count;
}

void CDrumvaneCtrl::StopAllModules()
{
    {
        // The stream list and the HTTP lists are locked one after the other, never together.
        std::lock_guard lock(m_mtxRPM);
        for (auto& m : m_lstRPM)
            m->Disconnect();
        m_streamMarks.clear();
    }
    // Running back-ups end with 258 (reported on the next tick) and their modules go idle.
    std::lock_guard lock(m_mtxCGIRPM);
    while (!m_lstCGIRPMUsed.empty()) {
        auto m = std::move(m_lstCGIRPMUsed.front());
        m_lstCGIRPMUsed.pop_front();
        endBackup(*m);
        // Each ended back-up's module moves to the free list for reuse.
        m_lstCGIRPMFree.push_back(std::move(m));
    }
}

void CDrumvaneCtrl::endBackup(CRemoteProcessModule& m)
{
    // Stops the AVI file and the back-up, closes its reader session, disconnects the
    // module and reports 258.
    m.EndBackup(kernel::stream::kAviStoppedByShutdown, true);
}

CRemoteProcessModule* CDrumvaneCtrl::GetCGIRemoteProcessModule()
{
    std::lock_guard lock(m_mtxCGIRPM);
    std::unique_ptr<CRemoteProcessModule> m;
    // A free module is reused first; the kMaxCGIModulesInUse limit is checked only when a new one
    // must be made, so with 4 in use and none free the call returns null.
    if (!m_lstCGIRPMFree.empty()) {
        m = std::move(m_lstCGIRPMFree.front());
        m_lstCGIRPMFree.pop_front();
    } else {
        if (m_lstCGIRPMUsed.size() >= kMaxCGIModulesInUse)
            return nullptr;
        m = AddRemoteProcessModule();
        if (!m)
            return nullptr;
    }
    // If preparing fails the module is released and dropped, so it lands in neither list.
    if (m->CreateForCGIUse() != 0) {
        m->Release();
        return nullptr;
    }
    m_lstCGIRPMUsed.push_back(std::move(m));
    return m_lstCGIRPMUsed.back().get();
}

void CDrumvaneCtrl::ReturnCGIRemoteProcessModule(CRemoteProcessModule* module)
{
    std::lock_guard lock(m_mtxCGIRPM);
    auto it = std::find_if(
        m_lstCGIRPMUsed.begin(), m_lstCGIRPMUsed.end(), [&](const auto& m) { return m.get() == module; });
    // A module not in use is ignored; a returned one stays alive in the free list.
    if (it == m_lstCGIRPMUsed.end())
        return;
    m_lstCGIRPMFree.push_back(std::move(*it));
    m_lstCGIRPMUsed.erase(it);
}

bool CDrumvaneCtrl::IsCGIModuleInUse(const CRemoteProcessModule* module)
{
    std::lock_guard lock(m_mtxCGIRPM);
    return std::any_of(
        m_lstCGIRPMUsed.begin(), m_lstCGIRPMUsed.end(), [&](const auto& m) { return m.get() == module; });
}

CRemoteProcessModule* CDrumvaneCtrl::CGIModuleByHandle(uint32_t handle, bool inUseOnly)
{
    if (handle == 0)
        return nullptr;
    std::lock_guard lock(m_mtxCGIRPM);
    for (auto& m : m_lstCGIRPMUsed)
        if (m->handle() == handle)
            return m.get();
    // Free modules are searched only when inUseOnly is false, after the in-use ones.
    if (!inUseOnly)
        for (auto& m : m_lstCGIRPMFree)
            if (m->handle() == handle)
                return m.get();
    return nullptr;
}

std::size_t CDrumvaneCtrl::cgiModulesInUse()
{
    std::lock_guard lock(m_mtxCGIRPM);
    return m_lstCGIRPMUsed.size();
}

std::size_t CDrumvaneCtrl::cgiModulesIdle()
{
    std::lock_guard lock(m_mtxCGIRPM);
    return m_lstCGIRPMFree.size();
}

bool CDrumvaneCtrl::BackupList::backupAll()
{
    std::lock_guard lock(control.m_mtxCGIRPM);
    bool wrote = false;
    for (auto& m : control.m_lstCGIRPMUsed)
        wrote = m->BackupAVI() == 0 || wrote;
    return wrote;
}

void CDrumvaneCtrl::BackupList::step(uint64_t requester, int32_t result, uint16_t sourceModule, uint16_t code)
{
    std::lock_guard lock(control.m_mtxCGIRPM);
    for (auto& m : control.m_lstCGIRPMUsed) {
        // Only the first module with that requester gets the step; with none matching, the step is
        // dropped.
        if (m->cgiRequester() == requester) {
            m->BackupStep(result, sourceModule, code);
            return;
        }
    }
}

void CDrumvaneCtrl::DeleteAllModules()
{
    endAllSnapshots();
    std::list<std::unique_ptr<CRemoteProcessModule>> all;
    {
        std::lock_guard lock(m_mtxRPM);
        // The lists are swapped out under the lock and released after it is dropped.
        all.swap(m_lstRPM);
    }
    for (auto& m : all)
        m->Release();
    m_streamMarks.clear();
    std::list<std::unique_ptr<CRemoteProcessModule>> http;
    {
        std::lock_guard lock(m_mtxCGIRPM);
        http.swap(m_lstCGIRPMUsed); // StopAllModules has ended their back-ups
        // Free modules join the in-use ones so both lists are released together.
        http.splice(http.end(), m_lstCGIRPMFree);
    }
    for (auto& m : http)
        m->Release();
    // A binding must not outlive its module.
    for (auto& [display, b] : m_mapVideoCtrl)
        b = VideoCtrlBinding {};
    m_mapVideoCtrl.clear();
}

void CDrumvaneCtrl::StopAllAudio()
{
    std::lock_guard lock(m_mtxRPM);
    // Only modules playing audio get SetAudioPlay(0).
    for (auto& m : m_lstRPM)
        if (m->audioPlaying())
            m->SetAudioPlay(0);
}

// ---- bindings ----

VideoCtrlBinding* CDrumvaneCtrl::FindBinding(DisplaySink* display)
{
    auto it = m_mapVideoCtrl.find(display);
    return it == m_mapVideoCtrl.end() ? nullptr : &it->second;
}

VideoCtrlBinding* CDrumvaneCtrl::AddBinding(DisplaySink* display, CRemoteProcessModule* module)
{
    // insert_or_assign replaces any earlier binding of the display, dropping its pending module.
    auto [it, added] = m_mapVideoCtrl.insert_or_assign(display, VideoCtrlBinding { module, nullptr });
    (void)added;
    return &it->second;
}

int32_t CDrumvaneCtrl::RemoveBinding(DisplaySink* display)
{
    // 0 when a binding was removed, -1 when there was none; the module is left as it is.
    return m_mapVideoCtrl.erase(display) ? 0 : -1;
}

void CDrumvaneCtrl::ClearDisplayBindings()
{
    // The modules stay listed after Shutdown and may reconnect: every pane is taken off
    // its module too, so the kernel never draws into a pane it no longer knows of.
    for (auto& [display, b] : m_mapVideoCtrl)
        if (b.pRPM && IsStreamModule(b.pRPM))
            b.pRPM->RemoveDisplay(display);
    m_mapVideoCtrl.clear();
}

void CDrumvaneCtrl::ReportStatusToVideoCtrl(CRemoteProcessModule* module, DisplaySink* display)
{
    // A missing module or display does nothing.
    if (!module || !display)
        return;
    stream::DisplayCtrl_NotifyConnection(display, module->GetMediaStatus());
}

void CDrumvaneCtrl::FireConnectionEvent(CRemoteProcessModule* module, int32_t code)
{
    // Modules not in use fire nothing; the display table hears only of modules with a connection
    // and a row, and the host only if a sink is set.
    if (!module || !module->inUse())
        return;
    if (connectedWithRow(module))
        stream::DisplayTable_Notify(
            module->displayRow(), drumvane_nb::DisplayNotifyKind::ConnectionStatus, code);
    if (m_pEvents)
        m_pEvents->OnConnectionEvent(module->channelCode(), code);
}

} // namespace kernel::control
