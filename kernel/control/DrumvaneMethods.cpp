// The automation members of the control (connection, queries, audio, files, analytics,
// time zones, joystick).
#include "kernel/control/CDrumvaneCtrl.h"

#include "kernel/analytics/engine/AnalyticsEngine.h"
#include "kernel/analytics/events/AnalyticsEvents.h"
#include "kernel/analytics/motion/MotionCore.h"
#include "kernel/decode/CVideoDecodeModule.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/rctl/RctlClient.h"
#include "kernel/support/TimeZones.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace kernel::control {
namespace {

namespace stream = kernel::stream;
namespace engine = kernel::analytics::engine;

// The longest address, user name and password the programs may pass.
constexpr std::size_t kConnectTextMax = 255;
// Longest fish-eye mode text SetFishEyeParam will store; a longer one is refused, not cut.
constexpr std::size_t kFishEyeTextMax = 255;
// The same limit holds for both the Mobotix resolution text and the position text in
// SetMobotixDisplayMode.
constexpr std::size_t kMobotixTextMax = 49;
// Ports are checked against this before any narrowing to uint16_t, so a value like 65536 is
// refused instead of wrapping to 0.
constexpr int32_t kMaxPort = 65535;
// Camera ids run from 1 to this value, so the later static_cast<uint16_t> in bindJoystick keeps
// the id unchanged.
constexpr int32_t kMaxCamera = 65535;

// A recorder target from the automation arguments, or none when an argument is out of
// range: longer texts are refused rather than cut, so a password is never silently
// shortened into a different one.
std::optional<StreamTarget> makeTarget(int32_t channel, std::string_view url, int32_t httpPort,
    int32_t vtcPort, std::string_view user, std::string_view password, int32_t camera, int32_t type,
    int32_t userData)
{
    // Only the video port and the camera are range-checked here. httpPort is passed on as given,
    // and bindJoystick clamps it when it is used. For example, vtcPort 0 or camera 70000 yields no
    // target.
    if (url.empty() || vtcPort <= 0 || vtcPort > kMaxPort || camera < 1 || camera > kMaxCamera)
        return std::nullopt;
    if (url.size() > kConnectTextMax || user.size() > kConnectTextMax || password.size() > kConnectTextMax)
        return std::nullopt;
    StreamTarget t;
    t.address = std::string(url);
    t.httpPort = httpPort;
    t.videoPort = vtcPort;
    t.user = std::string(user);
    t.password = std::string(password);
    t.cameraId = camera;
    t.streamType = type;
    // Reinterpreted bit for bit, so a userData of -1 becomes 4294967295.
    t.userValue = static_cast<uint32_t>(userData);
    t.channelCode = channel;
    return t;
}

// Keeps the low 32 bits as a two's-complement int32, which C++20 defines as modular. For example,
// 0x100000005 gives 5 and 0xFFFFFFFF gives -1.
int32_t low32(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

} // namespace

// ---- connection of a pane ----

int32_t CDrumvaneCtrl::Connect(int32_t lChannelIndex, DisplaySink* pVideoCtrl, std::string_view URL,
    int32_t lHTTPPort, int32_t lVtcPort, std::string_view User, std::string_view Password, int32_t lCameraID,
    int32_t lChType, int32_t lUserData)
{
    // A null pane fails before anything is recorded.
    if (!pVideoCtrl)
        return drumvane_nb::kConnectFailed;
    const auto target
        = makeTarget(lChannelIndex, URL, lHTTPPort, lVtcPort, User, Password, lCameraID, lChType, lUserData);
    if (!target)
        return drumvane_nb::kConnectFailed;
    // The joystick target is stored before the connect is attempted and overwrites any earlier one
    // for this channel. A channel whose connect later fails can still be bound by bindJoystick.
    m_joystickTargets[lChannelIndex]
        = { target->address, target->user, target->password, target->httpPort, target->cameraId };

    // An existing module with the same source is shared. An unbound pane joins it, a pane already
    // on it only reconnects, a pane bound to another stream gets it as its single pending stream,
    // and a second pending request is refused.
    CRemoteProcessModule* found = FindRemoteProcessModuleBySource(*target);
    VideoCtrlBinding* binding = FindBinding(pVideoCtrl);
    // The free record count only matters when a new link has to be opened. Panes that join an
    // existing module need no record.
    const int32_t freeRecords = kernel::rctl::RCTL_GetFreeConnCount();

    if (found) {
        if (!binding) {
            found->AddDisplay(pVideoCtrl);
            AddBinding(pVideoCtrl, found);
            ReportStatusToVideoCtrl(found, pVideoCtrl);
            return drumvane_nb::kConnectShown;
        }
        if (binding->pRPM == found) {
            found->PrepareReconnect();
            return drumvane_nb::kConnectShown;
        }
        if (!binding->pPendingRPM) {
            binding->pPendingRPM = found;
            return drumvane_nb::kConnectPending;
        }
        return drumvane_nb::kConnectFailed;
    }

    if (freeRecords <= 0)
        return drumvane_nb::kConnectNoRecord;

    // An unbound pane gets a fresh module bound to it. If that module cannot connect, both the
    // module and the binding are undone, so a failed call leaves no binding behind.
    if (!binding) {
        CRemoteProcessModule* m = NewBoundModule(pVideoCtrl);
        if (!m)
            return drumvane_nb::kConnectFailed;
        if (m->Connect(*target, true) != stream::kConnectDone) {
            RemoveRemoteProcessModule(m); // also drops the binding it had
            RemoveBinding(pVideoCtrl);
            return drumvane_nb::kConnectFailed;
        }
        m->AddDisplay(pVideoCtrl);
        ReportStatusToVideoCtrl(m, pVideoCtrl);
        return drumvane_nb::kConnectShown;
    }

    // A pane that is already bound keeps showing its current stream. The new one waits as
    // pPendingRPM until Disconnect promotes it.
    CRemoteProcessModule* pending = NewPendingModule(*binding);
    if (!pending)
        return drumvane_nb::kConnectFailed;
    if (pending->Connect(*target, true) != stream::kConnectDone) {
        // The pending pointer is cleared before the module is removed, so the binding never refers
        // to a removed module.
        binding->pPendingRPM = nullptr;
        RemoveRemoteProcessModule(pending);
        return drumvane_nb::kConnectFailed;
    }
    return drumvane_nb::kConnectPending;
}

void CDrumvaneCtrl::Disconnect(DisplaySink* pVideoCtrl)
{
    VideoCtrlBinding* b = FindBinding(pVideoCtrl);
    if (!b)
        return;
    // The module is saved so the code can tell afterwards whether the binding still refers to the
    // same stream.
    CRemoteProcessModule* m = b->pRPM;
    if (m) {
        m->RemoveDisplay(pVideoCtrl);
        ReleaseRemoteProcessModule(m);
    }
    // Releasing may have removed the module, and with it this binding or its pending stream.
    b = FindBinding(pVideoCtrl);
    // If the binding is gone, or it now points at another module, there is nothing left to switch
    // or drop.
    if (!b || b->pRPM != m)
        return;
    // A waiting stream takes over the pane: it becomes the current module, gets the display and
    // reports its status. Without a waiting stream the binding is dropped.
    if (b->pPendingRPM) {
        b->pRPM = b->pPendingRPM;
        b->pPendingRPM = nullptr;
        b->pRPM->AddDisplay(pVideoCtrl);
        ReportStatusToVideoCtrl(b->pRPM, pVideoCtrl);
    } else {
        RemoveBinding(pVideoCtrl);
    }
}

// Returns 0 when the pane is unbound, -1 when it has no live connection, and otherwise the
// module's own connection status.
int32_t CDrumvaneCtrl::GetStatus(DisplaySink* pVideoCtrl)
{
    VideoCtrlBinding* b = FindBinding(pVideoCtrl);
    if (!b)
        return 0;
    if (!b->pRPM || !b->pRPM->connection())
        return -1;
    return b->pRPM->GetConnectionStatus();
}

// Returns 0 when the pane is unbound, 1 for a current stream only, and 2 when a pending stream
// also waits.
int32_t CDrumvaneCtrl::GetConnectionNumber(DisplaySink* pVideoCtrl)
{
    VideoCtrlBinding* b = FindBinding(pVideoCtrl);
    if (!b)
        return 0;
    return b->pPendingRPM ? 2 : 1;
}

int32_t CDrumvaneCtrl::GetFreeConnectionNumber()
{
    return kernel::rctl::RCTL_GetFreeConnCount();
}

// Modules are stopped while the bindings still exist. The bindings are cleared afterwards.
void CDrumvaneCtrl::Shutdown()
{
    StopAllModules();
    ClearDisplayBindings();
}

// ---- picture and decoder queries ----

int32_t CDrumvaneCtrl::GetVideoFrameRate(DisplaySink* pVideoCtrl)
{
    // Each picture query below gives -1 without a stream, 0 while the module is not decoding, and
    // otherwise the module value narrowed to int32.
    VideoCtrlBinding* b = FindBinding(pVideoCtrl);
    if (!b || !b->pRPM)
        return -1;
    return b->pRPM->decoding() ? static_cast<int32_t>(b->pRPM->GetFrameRate()) : 0;
}

int32_t CDrumvaneCtrl::GetVideoBitrate(DisplaySink* pVideoCtrl)
{
    VideoCtrlBinding* b = FindBinding(pVideoCtrl);
    if (!b || !b->pRPM)
        return -1;
    return b->pRPM->decoding() ? static_cast<int32_t>(b->pRPM->GetBitrate()) : 0;
}

int32_t CDrumvaneCtrl::GetVideoWidth(DisplaySink* pVideoCtrl)
{
    VideoCtrlBinding* b = FindBinding(pVideoCtrl);
    if (!b || !b->pRPM)
        return -1;
    return b->pRPM->decoding() ? b->pRPM->GetWidth() : 0;
}

int32_t CDrumvaneCtrl::GetVideoHeight(DisplaySink* pVideoCtrl)
{
    VideoCtrlBinding* b = FindBinding(pVideoCtrl);
    if (!b || !b->pRPM)
        return -1;
    return b->pRPM->decoding() ? b->pRPM->GetHeight() : 0;
}

int32_t CDrumvaneCtrl::GetCurrentPlayTime(DisplaySink* pVideoCtrl)
{
    VideoCtrlBinding* b = FindBinding(pVideoCtrl);
    if (!b || !b->pRPM)
        return -1;
    // The 64-bit play time keeps only its low 32 bits.
    return b->pRPM->decoding() ? low32(b->pRPM->GetCurrentPlayTime()) : 0;
}

// Gives true only when the module reports 1. Bad sizes, a null surface or a missing stream give
// false without calling it.
bool CDrumvaneCtrl::Snapshot(DisplaySink* pVideoCtrl, DrawSurface* hDC, int32_t lDstWidth, int32_t lDstHeight)
{
    VideoCtrlBinding* b = FindBinding(pVideoCtrl);
    if (!b || !b->pRPM || !hDC || lDstWidth <= 0 || lDstHeight <= 0)
        return false;
    // Refused by the module while a file series holds the decoder's snapshot callback.
    return b->pRPM->SnapshotToDC(hDC, lDstWidth, lDstHeight) == 1;
}

int32_t CDrumvaneCtrl::SetDisplaySourceType(DisplaySink* pVideoCtrl, int32_t lSrcType)
{
    VideoCtrlBinding* b = FindBinding(pVideoCtrl);
    if (!b || !b->pRPM)
        return -1;
    // Without a display row nothing is set, yet the call still returns 0. GetDisplaySourceType
    // reports -1 in that case.
    if (b->pRPM->displayRow() >= 0)
        b->pRPM->SetSourceType(pVideoCtrl, lSrcType);
    return 0;
}

int32_t CDrumvaneCtrl::GetDisplaySourceType(DisplaySink* pVideoCtrl)
{
    VideoCtrlBinding* b = FindBinding(pVideoCtrl);
    if (!b || !b->pRPM || b->pRPM->displayRow() < 0)
        return -1;
    return b->pRPM->GetSourceType(pVideoCtrl);
}

int32_t CDrumvaneCtrl::get_MediaChStatus(int32_t lChannelIndex)
{
    CRemoteProcessModule* m = FindRemoteProcessModule(lChannelIndex);
    if (!m)
        return -1;
    // Non-zero motion is reported as 2, in place of the module's media status. An unknown channel
    // gives -1.
    if (m->GetMotionValue() != 0)
        return 2;
    return m->GetMediaStatus();
}

// Both values are ignored; the call only marks the control modified.
void CDrumvaneCtrl::put_MediaChStatus(int32_t, int32_t)
{
    markModified();
}

void CDrumvaneCtrl::put_FrameRateNotifyInterval(int32_t value)
{
    if (value != m_lFrameRateNotifyInterval) {
        kernel::decode::SetFrameRateInterval(value);
        // The rate tick period is a tenth of the interval from 20 upward, and 1 below that. For
        // example, 50 gives 5, and 15 gives 1. The decoder is told only when the value changes.
        m_lRateTickPeriod = value >= 20 ? value / 10 : 1;
        m_lFrameRateNotifyInterval = value;
    }
    markModified();
}

// ---- audio ----

int32_t CDrumvaneCtrl::SetAudioEnable(DisplaySink* pVideoCtrl, bool bEnable)
{
    // Returns -1 without a stream, 0 when the audio is already in the requested state or the
    // change succeeded, and -2 when the module refuses. Enabling fails on a negative result,
    // disabling on any non-zero result.
    VideoCtrlBinding* b = FindBinding(pVideoCtrl);
    if (!b || !b->pRPM)
        return -1;
    CRemoteProcessModule* m = b->pRPM;
    if (bEnable == m->audioPlaying())
        return 0;
    if (bEnable) {
        // In single-channel mode every other pane's audio is stopped first, so at most one stream
        // plays.
        if (m_bSingleAudioChannel)
            StopAllAudio();
        if (!m->audioPlaying() && m->SetAudioPlay(1) < 0)
            return -2;
    } else if (m->SetAudioPlay(0) != 0) {
        return -2;
    }
    return 0;
}

void CDrumvaneCtrl::SetVolume(DisplaySink* pVideoCtrl, int32_t lVolume)
{
    // The volume is applied only while audio plays, and only its low 8 bits are used. For example,
    // 300 becomes 44.
    VideoCtrlBinding* b = FindBinding(pVideoCtrl);
    if (b && b->pRPM && b->pRPM->audioPlaying())
        b->pRPM->SetVolume(static_cast<uint8_t>(lVolume & 0xFF));
}

int32_t CDrumvaneCtrl::GetCurrentAudioChannel()
{
    // Scans under the module-list lock and gives the channel code of the first module that plays
    // audio, or -1 when none does.
    std::lock_guard lock(m_mtxRPM);
    for (auto& m : m_lstRPM)
        if (m->audioPlaying())
            return m->channelCode();
    return -1;
}

void CDrumvaneCtrl::put_SingleAudioChannel(bool value)
{
    m_bSingleAudioChannel = value;
    markModified();
}

int32_t CDrumvaneCtrl::SetAudioPostEnable(DisplaySink* pVideoCtrl, bool bEnable)
{
    VideoCtrlBinding* b = FindBinding(pVideoCtrl);
    if (!b || !b->pRPM)
        return -1;
    // Returns -1 without a stream, -2 when the module returns non-zero, and 0 otherwise.
    return b->pRPM->SetAudioPost(bEnable ? 1 : 0) != 0 ? -2 : 0;
}

// ---- files ----

bool CDrumvaneCtrl::SnapshotToFile(int32_t lID, DisplaySink* pVideoCtrl, std::string_view sFilePath,
    std::string_view sFileName, int32_t lFileType, int32_t lCount, int32_t lInterval_100ms)
{
    VideoCtrlBinding* b = FindBinding(pVideoCtrl);
    if (!b || !b->pRPM)
        return false;
    return startSnapshotSeries(b->pRPM, lID, sFilePath, sFileName, lFileType, lCount, lInterval_100ms);
}

bool CDrumvaneCtrl::SnapshotToFilebyCh(int32_t lID, int32_t lChannelIndex, std::string_view sFilePath,
    std::string_view sFileName, int32_t lFileType, int32_t lCount, int32_t lInterval_100ms)
{
    CRemoteProcessModule* m = FindRemoteProcessModule(lChannelIndex);
    if (!m)
        return false;
    return startSnapshotSeries(m, lID, sFilePath, sFileName, lFileType, lCount, lInterval_100ms);
}

bool CDrumvaneCtrl::startSnapshotSeries(CRemoteProcessModule* m, int32_t id, std::string_view folder,
    std::string_view name, int32_t fileType, int32_t count, int32_t interval100ms)
{
    // The interval arrives in tenths of a second and is passed on in milliseconds. This bound
    // keeps interval * 100 within int32: the largest accepted value, 21474836, becomes 2147483600
    // ms.
    constexpr int32_t kMaxInterval100ms = std::numeric_limits<int32_t>::max() / 100;
    if (count <= 0 || interval100ms <= 0 || interval100ms > kMaxInterval100ms)
        return false;
    // Success means the module returned 1. A count or interval of zero or less is refused before
    // the module is asked.
    return m->StartSnapshotToFile(id, folder, name, fileType, count, interval100ms * 100) == 1;
}

void CDrumvaneCtrl::endAllSnapshots()
{
    // Ends the file series of every module while holding the list lock.
    std::lock_guard lock(m_mtxRPM);
    for (auto& m : m_lstRPM)
        m->EndSnapshot();
}

// Returns 0 when refused. Otherwise it returns the module handle, narrowed to int32, as the
// recording id.
int32_t CDrumvaneCtrl::StartConvertToAVI(
    DisplaySink* pVideoCtrl, std::string_view sFilePath, std::string_view sFileName, int32_t lMaxSizeInMB)
{
    VideoCtrlBinding* b = FindBinding(pVideoCtrl);
    if (!b || !b->pRPM)
        return 0;
    // The name stays a name inside the folder the program chose.
    if (sFilePath.empty() || sFileName.empty() || sFileName.find_first_of("/\\") != std::string_view::npos
        || sFileName == "." || sFileName == "..")
        return 0;
    // Backslashes become '/', so std::filesystem::path splits a Windows-style folder into
    // components on platforms that separate only at '/'.
    std::string folder(sFilePath);
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    b->pRPM->SetAVITarget(std::filesystem::path(folder), sFileName, lMaxSizeInMB);
    b->pRPM->StartAVIRecording();
    return static_cast<int32_t>(b->pRPM->handle());
}

void CDrumvaneCtrl::StopConvertToAVI(DisplaySink* pVideoCtrl)
{
    VideoCtrlBinding* b = FindBinding(pVideoCtrl);
    if (b && b->pRPM)
        b->pRPM->StopAVI();
}

int32_t CDrumvaneCtrl::GetEventPictureToFile(int32_t lFileID, std::string_view URL, int32_t lVtcPort,
    std::string_view User, std::string_view Password, int32_t lCameraID, int32_t lTimeStamp,
    std::string_view sFilePath, std::string_view sFileName, int32_t lServerType)
{
    // Returns -1 when there is no picture service or the port or camera is out of range. Any other
    // result is whatever the service's submit returns.
    if (!m_pictures || lVtcPort <= 0 || lVtcPort > kMaxPort || lCameraID < 1 || lCameraID > kMaxCamera)
        return -1;
    kernel::control::workers::GEPRequest job;
    job.id = lFileID;
    job.address = std::string(URL);
    job.videoPort = lVtcPort;
    job.user = std::string(User);
    job.password = std::string(Password);
    job.cameraId = lCameraID;
    job.timeStamp = lTimeStamp;
    job.folder = std::string(sFilePath);
    job.name = std::string(sFileName);
    // Texts that do not fit the job's fields are refused inside, never cut.
    return m_pictures->submit(job, lServerType);
}

int32_t CDrumvaneCtrl::GetEventPicture(int32_t, DrawSurface*, int32_t, int32_t, std::string_view, int32_t,
    std::string_view, std::string_view, int32_t, int32_t)
{
    // Draws nothing, so it does not claim success.
    return -1;
}

// ---- recorded-video back-up over HTTP ----

int32_t CDrumvaneCtrl::RDB_ConvertAVI_Start(int32_t lChannelIndex, std::string_view URL, int32_t lHTTPPort,
    int32_t lVtcPort, std::string_view User, std::string_view Password, int32_t lCameraID, int32_t lStartTime,
    int32_t lEndTime, std::string_view sFilePath, std::string_view sFileName, int32_t lMaxFileSizeInMB,
    int32_t lFileMode)
{
    // Every argument is checked before a CGI module is taken, so a refusal here never has to
    // return one.
    if (URL.empty() || lVtcPort <= 0 || lVtcPort > kMaxPort || lCameraID <= 0 || lCameraID > kMaxCamera
        || sFilePath.empty() || sFileName.empty())
        return -1;
    if (lHTTPPort <= 0 || lHTTPPort > kMaxPort || URL.size() > kConnectTextMax
        || User.size() > kConnectTextMax || Password.size() > kConnectTextMax
        || sFilePath.size() > kConnectTextMax || sFileName.size() > kConnectTextMax)
        return -1;
    // The name stays a name inside the folder the program chose.
    if (sFileName.find_first_of("/\\") != std::string_view::npos || sFileName == "." || sFileName == "..")
        return -1;
    // A module id of 0 means no back-up worker is running, so nothing can be started.
    const uint16_t aviModule = m_pictures ? m_pictures->aviModule() : 0;
    if (aviModule == 0)
        return -1; // no back-up worker
    CRemoteProcessModule* m = GetCGIRemoteProcessModule();
    if (!m)
        return -1;
    std::string folder(sFilePath);
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    {
        // Target, time range, file target and the first back-up step are all set under the CGI
        // lock. Other holders of that lock never see them half set.
        std::lock_guard lock(m_mtxCGIRPM);
        // When SetTarget refuses, the module goes back to the pool before -1 is returned.
        if (m->SetTarget(lChannelIndex, URL, lVtcPort, User, Password, lCameraID, lHTTPPort) != 0) {
            ReturnCGIRemoteProcessModule(m);
            return -1; // a text the link cannot carry
        }
        // The times are reinterpreted as unsigned, so a negative time becomes a large value.
        m->SetBackupRange(static_cast<uint32_t>(lStartTime), static_cast<uint32_t>(lEndTime), lFileMode);
        m->SetAVITarget(std::filesystem::path(folder), sFileName, lMaxFileSizeInMB);
        m->BackupStep(0, aviModule, 0);
    }
    // The handle is the converter id that RDB_ConvertAVI_Stop and RDB_ConvertAVI_Status look up.
    return static_cast<int32_t>(m->handle());
}

int32_t CDrumvaneCtrl::RDB_ConvertAVI_Stop(int32_t lConverterID)
{
    // An unknown id gives -1. A known module is returned to the pool, and then its back-up is
    // ended under the CGI lock.
    CRemoteProcessModule* m = CGIModuleByHandle(static_cast<uint32_t>(lConverterID), true);
    if (!m)
        return -1;
    ReturnCGIRemoteProcessModule(m);
    std::lock_guard lock(m_mtxCGIRPM);
    endBackup(*m);
    return 0;
}

int32_t CDrumvaneCtrl::RDB_ConvertAVI_Status(int32_t lConverterID, int32_t)
{
    CRemoteProcessModule* m = CGIModuleByHandle(static_cast<uint32_t>(lConverterID), true);
    // Returns -1 for an unknown converter id; the second argument is ignored.
    return m ? m->GetBackupProgress() : -1;
}

// ---- analytics ----

int32_t CDrumvaneCtrl::IM_Initial(std::string_view sDataBasePath, std::string_view)
{
    // A repeated call does nothing and succeeds. The second argument is ignored.
    if (m_bIMInitialised)
        return 0;
    const std::string path(sDataBasePath);
    // The engine is initialised here only when ITL_AddUser returns 0. Any other result skips
    // initialisation and still counts as success.
    if (engine::ITL_AddUser() == 0) {
        const engine::ITLSizes sizes { 16, 0, 16, 16, 16 };
        if (engine::ITL_Init(path.c_str(), &sizes, m_wModuleID) != 0) {
            engine::ITL_Release(); // the user taken above
            return -1;
        }
    }
    m_bIMInitialised = true;
    return 0;
}

void CDrumvaneCtrl::IM_Release()
{
    // Releases the engine user once; later calls do nothing until IM_Initial runs again.
    if (!m_bIMInitialised)
        return;
    engine::ITL_Release();
    m_bIMInitialised = false;
}

int32_t CDrumvaneCtrl::StartIM_Detection(int32_t lIMChannelIndex, int32_t lChannelIndex, std::string_view URL,
    int32_t lHTTPPort, int32_t lVtcPort, std::string_view User, std::string_view Password, int32_t lCameraID,
    int32_t lChType, int32_t lUserData, int32_t lIMType)
{
    // The analytics channel is checked before any stream is looked up or made.
    if (!validIMChannel(lIMChannelIndex))
        return -1;
    const auto target
        = makeTarget(lChannelIndex, URL, lHTTPPort, lVtcPort, User, Password, lCameraID, lChType, lUserData);
    if (!target)
        return -1;
    // An existing module for the stream channel is reused; otherwise a new one is made.
    CRemoteProcessModule* m = FindRemoteProcessModule(lChannelIndex);
    if (!m)
        m = NewStreamModule();
    if (!m)
        return -1;
    // When analytics already runs on the module, the call returns 0 without reconnecting or
    // changing the type.
    if (!m->analyticsOn()) {
        // The analytics-to-stream mapping is set before analytics starts and reset to -1 if it
        // fails to start. IM_ResetAlarm reads this mapping.
        m_alIMChannel[static_cast<std::size_t>(lIMChannelIndex)] = lChannelIndex;
        m->Connect(*target, true); // a failed connect is retried by the timer
        if (m->StartAnalytics(static_cast<uint32_t>(lIMType), lIMChannelIndex) != 0) {
            m_alIMChannel[static_cast<std::size_t>(lIMChannelIndex)] = -1;
            return -1;
        }
    }
    return 0;
}

void CDrumvaneCtrl::StopIM_Detection(int32_t lChannelIndex, int32_t lIMType)
{
    CRemoteProcessModule* m = FindRemoteProcessModule(lChannelIndex);
    if (!m || !m->analyticsOn())
        return;
    // Source types are reset only when the module has a display row. Analytics is then stopped and
    // the module released.
    if (m->displayRow() >= 0)
        m->ResetSourceTypes();
    m->StopAnalytics(static_cast<uint32_t>(lIMType));
    ReleaseRemoteProcessModule(m);
}

int32_t CDrumvaneCtrl::SetIM_MotionParam(int32_t lChannelIndex, int32_t lMdType, int32_t lDispMode,
    int32_t lNoiseTh, int32_t lMotionTh, int32_t lUpdateFreq, int32_t lUnionFrames, int32_t lAlarmInterval)
{
    // A channel without a stream gets a new module tagged with the channel code, so motion
    // settings can be made before detection starts.
    CRemoteProcessModule* m = FindRemoteProcessModule(lChannelIndex);
    if (!m) {
        m = NewStreamModule();
        if (m)
            m->setChannelCode(lChannelIndex);
    }
    if (!m)
        return -1;
    return m->SetMotionParam(
               lMdType, lDispMode, lNoiseTh, lMotionTh, lUpdateFreq, lUnionFrames, lAlarmInterval)
            == 0
        ? 0
        : -1;
}

int32_t CDrumvaneCtrl::get_IM_ROI(int32_t lChannelIndex, int32_t lRow, int32_t lCol)
{
    // The unsigned cast turns negative indices into huge values. For example, -1 becomes
    // 4294967295, which exceeds the limit and gives -2.
    if (static_cast<uint32_t>(lRow) > stream::kRoiRows || static_cast<uint32_t>(lCol) > stream::kRoiColumns)
        return -2;
    CRemoteProcessModule* m = FindRemoteProcessModule(lChannelIndex);
    if (!m)
        return -1;
    // An index exactly one past the grid is accepted and reads as 0, without asking the module.
    if (lRow == stream::kRoiRows || lCol == stream::kRoiColumns)
        return 0;
    return m->GetROICell(lRow, lCol);
}

int32_t CDrumvaneCtrl::put_IM_ROI(int32_t lChannelIndex, int32_t lRow, int32_t lCol, int32_t value)
{
    // Marked modified before the checks, so even a refused write counts as a change.
    markModified();
    if (static_cast<uint32_t>(lRow) > stream::kRoiRows || static_cast<uint32_t>(lCol) > stream::kRoiColumns)
        return -2;
    CRemoteProcessModule* m = FindRemoteProcessModule(lChannelIndex);
    if (!m) {
        m = NewStreamModule();
        if (m)
            m->setChannelCode(lChannelIndex);
    }
    if (!m)
        return -1;
    // Only the low 8 bits of the value are stored. A non-zero result from the module gives -1.
    return m->SetROICell(lRow, lCol, static_cast<uint8_t>(value & 0xFF)) != 0 ? -1 : 0;
}

void CDrumvaneCtrl::CommitIM_ROI(int32_t lChannelIndex)
{
    // An unknown channel is ignored.
    if (CRemoteProcessModule* m = FindRemoteProcessModule(lChannelIndex))
        m->CommitROI();
}

int32_t CDrumvaneCtrl::GetMDROICol(int32_t lWidth, int32_t lHeight)
{
    // Gives -1 when the motion core has no grid for that picture size.
    const auto g = kernel::analytics::motion::MD_GetGridInfo(lWidth, lHeight);
    return g ? g->columns : -1;
}

int32_t CDrumvaneCtrl::GetMDROIRow(int32_t lWidth, int32_t lHeight)
{
    const auto g = kernel::analytics::motion::MD_GetGridInfo(lWidth, lHeight);
    return g ? g->rows : -1;
}

int32_t CDrumvaneCtrl::IM_ResetAlarm(int32_t lChannelIndex, int32_t lIM_Type, int32_t lROI_Index)
{
    if (!FindRemoteProcessModule(lChannelIndex))
        return -1;
    // Finds the first analytics channel, from 1 to kIMChannels, mapped to this stream channel.
    // Slot 0 is never used, so 0 means none was found.
    int32_t n = 0;
    for (int32_t i = 1; i <= kIMChannels; ++i) {
        if (m_alIMChannel[static_cast<std::size_t>(i)] == lChannelIndex) {
            n = i;
            break;
        }
    }
    // Needs a mapped analytics channel and at least one engine user; otherwise the result is -1.
    if (n == 0 || engine::ITL_Users() == 0)
        return -1;
    const int32_t r = engine::ITL_ResetAlarm(static_cast<uint32_t>(lIM_Type), n, lROI_Index);
    if (r < 0)
        return r;
    // Types 4 and 8 also broadcast a reset alarm message, with the analytics channel and ROI
    // narrowed to 16 bits. Other types only reset the engine alarm.
    if (lIM_Type == 4 || lIM_Type == 8) {
        const uint32_t code = lIM_Type == 4 ? kernel::analytics::events::kAlarmMaliciousAttackReset
                                            : kernel::analytics::events::kAlarmObjectLossReset;
        const auto msg = kernel::analytics::events::MakeResetMessage(
            now(), code, static_cast<uint16_t>(n), static_cast<uint16_t>(lROI_Index));
        kernel::mct::MCT_SendMessage(0, kernel::mct::ITL_MSG_ALARM, 0, m_wModuleID, 0, 0, msg.data(),
            static_cast<uint32_t>(msg.size()));
    }
    return r;
}

// ---- time zones ----

int32_t CDrumvaneCtrl::TransTime(int32_t lTimeStamp, int32_t lTimeZoneIdx, int32_t lIsDST, int32_t lTransType)
{
    const auto r = kernel::support::TransTime(lTimeStamp, lTimeZoneIdx, lIsDST, lTransType);
    // A failed conversion gives -1; a converted value keeps its low 32 bits.
    return r ? low32(*r) : -1;
}

int32_t CDrumvaneCtrl::InDST(int32_t lUtcTimeStamp, int32_t lTimeZoneIdx)
{
    return kernel::support::InDST(lUtcTimeStamp, lTimeZoneIdx);
}

// ---- event link and joystick ----

int32_t CDrumvaneCtrl::ConnectEventNotify(
    std::string_view strIP, int32_t lPort, std::string_view strUsername, std::string_view strPassword)
{
    // Port and texts are checked first, so the narrowing to uint16_t below never wraps.
    if (strIP.empty() || lPort <= 0 || lPort > kMaxPort || strIP.size() > kConnectTextMax
        || strUsername.size() > kConnectTextMax || strPassword.size() > kConnectTextMax)
        return -1;
    return kernel::rctl::RCTL_ConnectHost_Event(
        strIP, static_cast<uint16_t>(lPort), strUsername, strPassword, 1, 1, m_wModuleID);
}

int32_t CDrumvaneCtrl::SetFishEyeParam(
    std::string_view strMode, int32_t lChannel, int32_t lPanCap, int32_t lTiltCap, int32_t lZoomCap)
{
    if (strMode.size() > kFishEyeTextMax)
        return -1;
    // Stored only. bindJoystick hands these values to the PTZ controller at the next bind.
    m_szFishEyeMode = std::string(strMode);
    m_lFishEyeChannel = lChannel;
    m_lPanCap = lPanCap;
    m_lTiltCap = lTiltCap;
    m_lZoomCap = lZoomCap;
    return 0;
}

int32_t CDrumvaneCtrl::SetMobotixDisplayMode(std::string_view strResolution, std::string_view strPos)
{
    if (strResolution.size() > kMobotixTextMax || strPos.size() > kMobotixTextMax)
        return -1;
    m_szMobotixResolution = std::string(strResolution);
    m_szMobotixPos = std::string(strPos);
    // The joystick's PTZ driver reads the mode when it is next bound.
    return 0;
}

void CDrumvaneCtrl::put_lCh_JoystickCtrl(int32_t value)
{
    markModified();
    // Without the joystick PTZ controller no channel can be bound: the value stays -1,
    // which is what the program reads back.
    if (!m_joystick) {
        m_lChJoystickCtrl = -1;
        return;
    }
    if (value == -1) {
        // The target's session stays open until the next target.
        m_joystick->PTZC_DisableJoystick();
        m_lChJoystickCtrl = -1;
        return;
    }
    // Any other value tries to bind that channel; m_lChJoystickCtrl shows whether it worked.
    bindJoystick(value);
}

void CDrumvaneCtrl::bindJoystick(int32_t channel)
{
    // The old binding is disabled first, so any failure below leaves the value -1.
    if (m_lChJoystickCtrl != -1) {
        m_joystick->PTZC_DisableJoystick();
        m_lChJoystickCtrl = -1;
    }
    const auto found = m_joystickTargets.find(channel);
    // A channel that never went through Connect has no stored target and stays unbound.
    if (found == m_joystickTargets.end())
        return;
    const JoystickTarget& t = found->second;
    m_joystick->setDirectionMode(m_lJoystickMoveDirCap);
    // The stored HTTP port was never range-checked, so it is clamped. For example, 70000 becomes
    // 65535 and -5 becomes 0. The command form is set only when the target is accepted.
    if (m_joystick->PTZC_SetTargetDevice(t.address,
            static_cast<uint16_t>(std::clamp(t.httpPort, 0, kMaxPort)), t.user, t.password,
            static_cast<uint16_t>(t.cameraId))
        == 0)
        m_joystick->setCommandForm(static_cast<int16_t>(m_lJoyStickKDTType));
    // Mobotix target 1 means "left" and 2 means "right". The click point comes from the stored
    // resolution.
    if (m_lJoysticMobotixTarget == 1 || m_lJoysticMobotixTarget == 2) {
        int32_t x = 0, y = 0;
        if (kernel::joystick::PTZC_GetMobotixClickPoint({}, {}, m_szMobotixResolution, 0, 0, x, y) == 0)
            m_joystick->PTZC_SetMobotixTarget(m_lJoysticMobotixTarget == 1 ? "left" : "right", x, y);
    }
    // Fish-eye settings are sent only when a mode was stored. Each capability is reduced to 0 or
    // 1.
    if (!m_szFishEyeMode.empty())
        m_joystick->PTZC_SetFishEyeParam(m_szFishEyeMode, static_cast<int16_t>(m_lFishEyeChannel),
            m_lPanCap != 0 ? 1 : 0, m_lTiltCap != 0 ? 1 : 0, m_lZoomCap != 0 ? 1 : 0);
    // The channel is recorded only when enabling succeeds.
    if (m_joystick->PTZC_EnableJoystick(m_lJoystickMoveType) == 0)
        m_lChJoystickCtrl = channel;
}

void CDrumvaneCtrl::put_JoystickMoveType(int32_t value)
{
    // Each of these joystick settings is stored only; bindJoystick reads them when a channel is
    // next bound.
    m_lJoystickMoveType = value;
    markModified();
}

void CDrumvaneCtrl::put_JoyStickKDTType(int32_t value)
{
    m_lJoyStickKDTType = value;
    markModified();
}

void CDrumvaneCtrl::put_JoystickMoveDirCap(int32_t value)
{
    m_lJoystickMoveDirCap = value;
    markModified();
}

void CDrumvaneCtrl::put_JoysticMobotixTarget(int32_t value)
{
    m_lJoysticMobotixTarget = value;
    markModified();
}

// ---- counters ----

int32_t CDrumvaneCtrl::GetRPMCount()
{
    // Returns the module class's own count.
    return CRemoteProcessModule::GetRPMCount();
}

int32_t CDrumvaneCtrl::GetRPMTry2RemoveCount()
{
    return CountModulesToRemove();
}

} // namespace kernel::control
