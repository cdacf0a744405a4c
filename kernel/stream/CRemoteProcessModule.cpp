/*
 * Manages one recorder stream, from creation through connection, decoding, panes and messages to
 * release. Create starts the message library, a media cache, the snapshot series and the stream
 * connection. Connect links that connection to a target and starts the decode module, which draws
 * into the module's display-table row and reports picture size and codec changes as messages to
 * the destination module. Disconnect, reconnect and idle-removal checks reuse the stored target.
 * Release undoes Create's work in dependency order. The streaming and first-picture flags are
 * shared with decode threads under lock_.
 */
#include "kernel/stream/CRemoteProcessModule.h"

#include "kernel/analytics/engine/AnalyticsEngine.h"
#include "kernel/audio/AudioStreamFormat.h"
#include "kernel/audio/io/AudioPlayback.h"
#include "kernel/audio/io/AudioPost.h"
#include "kernel/avi/AviWriter.h"
#include "kernel/mct/MessageCodes.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/media/MediaPoolManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <new>
#include <system_error>
#include <thread>

namespace kernel::stream {

namespace {

// Counts constructed modules that are not yet destroyed; GetRPMCount reads it.
std::atomic<int32_t> g_moduleCount { 0 };
// Source of module handles. The constructor skips 0 if the counter wraps onto it.
std::atomic<uint32_t> g_nextHandle { 1 };

// Up to 51 send attempts with a 10 ms sleep after each failure, so one message waits about half a
// second at most before it is dropped.
constexpr int kSendRetries = 51;
constexpr auto kSendRetryStep = std::chrono::milliseconds(10);

// Wall-clock seconds, used as now() unless a test clock is set.
int64_t systemSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Steady-clock nanoseconds, compared against the media cache's statistics start counter.
int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A text ends at its first NUL, as the stored fields do.
std::string untilNul(std::string_view s)
{
    // find returns npos when there is no NUL, and min with size() then keeps the whole text:
    // "ab\0c" gives "ab", "abc" stays "abc".
    return std::string(s.substr(0, std::min(s.size(), s.find('\0'))));
}

// Texts longer than their fields are refused, never cut: a cut password is another
// password, and the remote-control client refuses the same lengths.
bool fitsFields(std::string_view address, std::string_view user, std::string_view password)
{
    return address.size() <= kAddressMax && user.size() <= kUserMax && password.size() <= kPasswordMax;
}

// Normalises a target's texts the way they are stored, so that Connect, SetTarget and
// MatchesTarget all compare and keep the same strings.
StreamTarget stored(const StreamTarget& t)
{
    StreamTarget s = t;
    s.address = untilNul(t.address);
    s.user = untilNul(t.user);
    s.password = untilNul(t.password);
    return s;
}

// Packs 32-bit words into bytes in host order as a message payload, for example two words into 8
// bytes.
template <std::size_t N> std::array<std::byte, N * 4> words(const std::array<uint32_t, N>& w)
{
    std::array<std::byte, N * 4> out {};
    std::memcpy(out.data(), w.data(), out.size());
    return out;
}

// A link that was just closed lets go of its cache a moment later (its memory channel
// is closed by the client's thread): wait for that, bounded.
int32_t destroyCache(int32_t cache)
{
    // 200 tries with 10 ms sleeps bound the wait to about 2 s; -1 means the cache was still not
    // destroyed after the last try.
    constexpr int kTries = 200;
    for (int i = 0; i < kTries; ++i) {
        const int32_t r = media::MPM_Destroy_Cache(cache);
        if (r == 0)
            return 0;
        // A -23 result keeps waiting. Any other failure ends the wait, except on the first try,
        // which always retries once.
        if (r != -23 && i > 0)
            return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

} // namespace

// The decode module is allocated with nothrow, so it may be null; Create and every decoder call
// check it.
CRemoteProcessModule::CRemoteProcessModule()
    : m_vdmDecodeProcess(new (std::nothrow) decode::CVideoDecodeModule())
{
    uint32_t h = g_nextHandle.fetch_add(1);
    // After wrap-around fetch_add can return 0, which is not a valid handle, so a second value is
    // taken.
    if (h == 0)
        h = g_nextHandle.fetch_add(1);
    handle_ = h;
    overlayHeld_.fill(false);
    ++g_moduleCount;
}

CRemoteProcessModule::~CRemoteProcessModule()
{
    // Release runs only for a module still created, so an explicit Release followed by destruction
    // does not tear down twice.
    if (created_)
        Release();
    m_vdmDecodeProcess.reset();
    motion_.FreeMemory();
    --g_moduleCount;
}

int32_t CRemoteProcessModule::GetRPMCount()
{
    return g_moduleCount.load();
}

// A test clock set by setClock takes the place of wall-clock seconds. It drives disconnectTime_
// and the idle-removal check.
int64_t CRemoteProcessModule::now() const
{
    return clock_ ? clock_() : systemSeconds();
}

// Resets per-connection state at the end of Create. The two flags decode threads read are changed
// under lock_.
void CRemoteProcessModule::clearState()
{
    target_ = StreamTarget {};
    displayRow_ = -1;
    audioPlaySlot_ = -1;
    roi_ = {};
    aviFileOpen_ = false;
    aviRecording_ = false;
    aviSlot_ = -1;
    aviFolder_.clear();
    aviName_.clear();
    analyticsOn_ = false;
    inUse_ = false;
    decoding_ = false;
    motionReady_ = false;
    {
        std::lock_guard g(lock_);
        streaming_ = false;
        firstPictureReported_ = false;
    }
    videoLost_ = false;
    reconnectPending_ = false;
    connectFailed_ = false;
    overlayHeld_.fill(false);
}

int32_t CRemoteProcessModule::Create(
    uint16_t destModule, uint32_t audioFrames, uint32_t videoBuffers, RctlLinks& links)
{
    // A second Create without Release fails and leaves the running resources alone.
    if (created_)
        return -1; // one life per object: Release first
    mct::MCT_InitLibrary();
    mct::MCT_Init();
    // created_ and mctStarted_ are set before the steps that can fail, so after a failed Create,
    // Release and the destructor still shut the message library down and free whatever was made.
    mctStarted_ = true;
    created_ = true;
    links_ = &links;
    // Checked here rather than in the constructor, whose nothrow allocation could leave the
    // decoder null.
    if (!m_vdmDecodeProcess)
        return -1;
    const int32_t cache = media::MPM_Create_Media_Cache(audioFrames, videoBuffers);
    if (cache < 0) {
        mediaCache_ = -1;
        return -1;
    }
    mediaCache_ = cache;
    destModule_ = destModule;
    {
        std::lock_guard g(snapshotMutex_);
        // The series is replaced under snapshotMutex_ because the snapshot side serialises on that
        // mutex.
        series_ = std::make_unique<pictures::SnapshotSeries>(destModule, handle_);
    }
    connection_ = Connection_Create(destModule, links);
    if (!connection_)
        return -1;
    // Runs after the connection exists and wipes any target stored earlier, so a fresh module
    // starts with channel code -1.
    clearState();
    reporting_ = true;
    aviSizeLimit_ = kAviDefaultSizeLimit;
    return 0;
}

int32_t CRemoteProcessModule::Release()
{
    if (!created_)
        return 0;
    // Release keeps going after a cache fails to be destroyed, so everything else is still freed;
    // the result is -1 if either cache failed.
    int32_t result = 0;
    // Snapshots and a back-up end while the decoder, the link and the cache still exist.
    EndSnapshot();
    {
        std::lock_guard g(backupMutex_);
        if (backup_ && backup_->state() != 0)
            backup_->end(kAviStoppedByShutdown, false);
        backup_.reset();
        backupLink_.reset();
    }
    // The connection goes before the caches: destroyCache then waits out the client letting go of
    // the cache.
    if (connection_)
        Connection_Destroy(connection_);
    // Recording is switched off before stopAvi, so the decode thread's frame callback stops
    // writing.
    aviRecording_ = false;
    stopAvi(false);
    if (audioPlaySlot_ != -1 && audio::io::AudioPlay_Stop(audioPlaySlot_) == 0)
        audioPlaySlot_ = -1;
    // Stops any audio post; its connection and cache are freed further down.
    SetAudioPost(0);
    if (decoding_ && m_vdmDecodeProcess) {
        m_vdmDecodeProcess->RemoveFromList();
        m_vdmDecodeProcess->Release();
    }
    decoding_ = false;
    if (motionReady_) {
        motion_.FreeMemory();
        motionReady_ = false;
    }
    if (displayRow_ != -1) {
        DisplayTable_CloseRow(displayRow_);
        DisplayTable_Release();
        displayRow_ = -1;
    }
    if (mediaCache_ != -1) {
        if (destroyCache(mediaCache_) != 0)
            result = -1;
        mediaCache_ = -1;
    }
    if (postCache_ != -1) {
        if (destroyCache(postCache_) != 0)
            result = -1;
        postCache_ = -1;
    }
    if (postConnection_)
        Connection_Destroy(postConnection_);
    inUse_ = false;
    reporting_ = false;
    // Message-library shutdown comes last, after everything that might still send.
    if (mctStarted_) {
        mct::MCT_Deinit();
        mct::MCT_ShutdownLibrary();
        mctStarted_ = false;
    }
    created_ = false;
    return result;
}

// ---- connections --------------------------------------------------------------------

int32_t CRemoteProcessModule::Connect(const StreamTarget& target, bool store)
{
    // Returns 1 while a connection is active; the caller must Disconnect first.
    if (inUse_)
        return kConnectAlreadyInUse;
    // Too-long texts are refused before any state changes.
    if (!connection_ || !fitsFields(target.address, target.user, target.password))
        return kConnectLinkFailed;
    inUse_ = true;
    reporting_ = true;
    connectFailed_ = false;
    videoLost_ = false;
    {
        std::lock_guard g(lock_);
        firstPictureReported_ = false;
    }
    const StreamTarget t = stored(target);
    // With store false (Reconnect) the stored target is used as is and not rewritten.
    if (store)
        target_ = t;
    // A back-up target connects as a playback stream, and the decoder and reconnect both use this
    // effective type.
    effectiveType_ = t.streamType == kStreamBackup ? kStreamPlayback : t.streamType;

    ConnectionRequest r;
    r.owner = handle_;
    r.cacheId = mediaCache_;
    r.address = t.address;
    r.videoPort = uint16_t(t.videoPort);
    r.user = t.user;
    r.password = t.password;
    r.camera = uint16_t(t.cameraId);
    r.streamType = effectiveType_;
    r.userValue = t.userValue;
    const int16_t linked = Connection_Connect(connection_.get(), r);
    connectionNumber_ = Connection_GetID(connection_.get());
    if (linked != 0) {
        // No link, or the client refused the stream at once: nothing will arrive.
        if (linked != -2)
            Connection_Disconnect(connection_.get());
        inUse_ = false;
        connectFailed_ = true;
        return kConnectLinkFailed;
    }
    // Event-link and back-up connections are not decoded here; only live and playback streams
    // start the decoder.
    if (t.streamType != kStreamEventLink && t.streamType != kStreamBackup && !decoding_) {
        if (StartDecode() != 0)
            return kConnectDecodeFailed;
    }
    // Panes already bound (a module that is connected again) get their stream size now.
    if (displayRow_ != -1 && CountDisplays() > 0)
        restartStreamForPanes();
    return kConnectDone;
}

// Connects again to the stored target without storing it again, for example after a failed link.
int32_t CRemoteProcessModule::Reconnect()
{
    return Connect(target_, false);
}

// First half of a two-step reconnect: drops the link now, and the next CheckReconnect opens it
// again.
int32_t CRemoteProcessModule::PrepareReconnect()
{
    if (!inUse_)
        return -1;
    reconnectPending_ = true;
    Connection_Disconnect(connection_.get());
    return 0;
}

// Returns 0 after reopening a pending link, otherwise 1 when there is no open link and 0 when
// there is one. The pending reconnect reuses the effective type of the last Connect.
int32_t CRemoteProcessModule::CheckReconnect()
{
    if (reconnectPending_) {
        reconnectPending_ = false;
        ConnectionRequest r;
        r.owner = handle_;
        r.cacheId = mediaCache_;
        r.address = target_.address;
        r.videoPort = uint16_t(target_.videoPort);
        r.user = target_.user;
        r.password = target_.password;
        r.camera = uint16_t(target_.cameraId);
        r.streamType = effectiveType_;
        r.userValue = target_.userValue;
        Connection_Connect(connection_.get(), r);
        connectionNumber_ = Connection_GetID(connection_.get());
        restartStreamForPanes();
        return 0;
    }
    return (!connection_ || Connection_GetID(connection_.get()) == -1) ? 1 : 0;
}

// 1 only when no reconnect is pending, no link is open, a disconnect time exists and at least 11
// seconds have passed since it. Example: disconnected at 1000, removable from 1011. A module never
// disconnected (time 0) is never removable.
int32_t CRemoteProcessModule::CanBeRemoved() const
{
    if (reconnectPending_)
        return 0;
    if (connection_ && Connection_GetID(connection_.get()) != -1)
        return 0;
    if (disconnectTime_ == 0)
        return 0;
    return now() >= disconnectTime_ + kIdleRemoveSeconds ? 1 : 0;
}

int32_t CRemoteProcessModule::Disconnect()
{
    // Teardown runs only for an active connection. The flag resets below always run, so a second
    // call is harmless.
    if (inUse_) {
        inUse_ = false;
        if (decoding_ && m_vdmDecodeProcess) {
            m_vdmDecodeProcess->RemoveFromList();
            m_vdmDecodeProcess->Release();
            decoding_ = false;
        }
        if (audioPlaySlot_ != -1 && audio::io::AudioPlay_Stop(audioPlaySlot_) == 0)
            audioPlaySlot_ = -1;
        Connection_Disconnect(connection_.get());
        // Stamped for CanBeRemoved's idle timer.
        disconnectTime_ = now();
        SetAudioPost(0);
    }
    reconnectPending_ = false;
    {
        std::lock_guard g(lock_);
        streaming_ = false;
        firstPictureReported_ = false;
    }
    videoLost_ = false;
    reporting_ = false;
    return 0;
}

int32_t CRemoteProcessModule::MatchesTarget(const StreamTarget& target) const
{
    // Texts are normalised like stored ones before comparing, so a caller's "cam\0x" matches a
    // stored "cam".
    const StreamTarget t = stored(target);
    if (t.address != target_.address || t.videoPort != target_.videoPort || t.user != target_.user
        || t.password != target_.password || t.streamType != target_.streamType
        || t.userValue != target_.userValue)
        return -1;
    // A module neither connected nor marked failed matches nothing, even with an equal target.
    if (!inUse_ && !connectFailed_)
        return -1;
    // Event-link targets match whatever the camera.
    if (t.streamType != kStreamEventLink && t.cameraId != target_.cameraId)
        return -1;
    return 0;
}

int32_t CRemoteProcessModule::RequestSingleIFrame(uint16_t camera, uint32_t timeStamp, uint32_t replyValue)
{
    return Connection_RequestSingleIFrame(connection_.get(), camera, timeStamp, replyValue);
}

int32_t CRemoteProcessModule::RequestSingleIFrameBuffer(
    uint32_t refuse, uint8_t* buffer, uint32_t transferHandle, uint32_t linkRef)
{
    return Connection_RequestSingleIFrameBuffer(connection_.get(), refuse, buffer, transferHandle, linkRef);
}

int32_t CRemoteProcessModule::SetTarget(int32_t channelCode, std::string_view address, int32_t videoPort,
    std::string_view user, std::string_view password, int32_t cameraId, int32_t httpPort)
{
    if (!fitsFields(address, user, password))
        return -1;
    StreamTarget t;
    t.channelCode = channelCode;
    t.address = std::string(address);
    t.videoPort = videoPort;
    t.user = std::string(user);
    t.password = std::string(password);
    t.cameraId = cameraId;
    t.httpPort = httpPort;
    // Stored as a back-up target, so a later Connect of it streams as playback.
    t.streamType = kStreamBackup;
    t.userValue = 0;
    target_ = stored(t);
    return 0;
}

// -1 whenever there is no connection or no current link, without asking the link table.
int32_t CRemoteProcessModule::GetLinkStatus() const
{
    if (!connection_ || connection_->currentLink == -1)
        return -1;
    return connection_->links->GetStatus(connection_->currentLink);
}

int32_t CRemoteProcessModule::GetConnectionStatus() const
{
    return Connection_GetStatus(connection_.get());
}

// ---- pictures and panes ---------------------------------------------------------------

int32_t CRemoteProcessModule::StartDecode()
{
    if (!m_vdmDecodeProcess)
        return -1;
    if (decoding_)
        return 0;
    // Marked before Create, and the decoder is then called with the cache id or with a source from
    // the test factory.
    decoding_ = true;
    const bool playback = effectiveType_ == kStreamPlayback;
    int r;
    if (sourceFactory_)
        r = m_vdmDecodeProcess->Create(sourceFactory_(mediaCache_, playback), playback);
    else
        r = m_vdmDecodeProcess->Create(mediaCache_, playback);
    if (r != 0)
        return -1;
    // Both callbacks take this module as user data; the static handlers cast it back.
    m_vdmDecodeProcess->SetCodecChangeCallback(&CRemoteProcessModule::onCodecChange, this);
    m_vdmDecodeProcess->SetVideoInfoCallback(&CRemoteProcessModule::onVideoInfo, this);
    // Panes that stayed bound across a disconnect get the new pictures too.
    if (displayRow_ != -1 && DisplayTable_CountDisplays(displayRow_) > 0)
        m_vdmDecodeProcess->SetDisplayCallback(&CRemoteProcessModule::renderDecoded, this);
    {
        std::lock_guard g(snapshotMutex_);
        installSnapshotCallback();
    }
    // Listing the decoder comes after every callback is set.
    m_vdmDecodeProcess->AddToList();
    return 0;
}

bool CRemoteProcessModule::canRestartStream() const
{
    // A stream request needs an active connection, an open link and a display row.
    return inUse_ && connection_ && connection_->currentLink != -1 && displayRow_ != -1;
}

void CRemoteProcessModule::restartStreamForPanes()
{
    if (!canRestartStream())
        return;
    int32_t w = 0, h = 0;
    // The stream is asked at the largest size over the row's panes; without a size nothing is
    // requested.
    if (DisplayTable_GetLargestSize(displayRow_, w, h) != 0)
        return;
    Connection_StartStream(effectiveType_, w, connection_.get(), uint16_t(target_.cameraId), mediaCache_,
        target_.userValue, handle_, h);
}

int32_t CRemoteProcessModule::AddDisplay(DisplaySink* display)
{
    if (!display)
        return -1;
    // The display table and this module's row are created lazily by the first pane. If the row
    // cannot be opened, the table initialisation is undone.
    if (displayRow_ == -1) {
        if (DisplayTable_Init() != 0)
            return -1;
        displayRow_ = DisplayTable_OpenRow();
        if (displayRow_ == -1) {
            DisplayTable_Release();
            return -1;
        }
    }
    StartDecode();
    // The pane starts with the current media status, so it can show a status before any picture
    // arrives.
    if (DisplayTable_AddDisplay(displayRow_, display, target_.channelCode, GetMediaStatus()) != 0)
        return -1;
    auto& table = processDisplayTable();
    // Replays every held overlay onto the new pane, using the saved region records, so it shows
    // the same items as the other panes.
    for (int32_t s = 0; s < kOverlayRegionSlots; ++s)
        if (overlayHeld_[std::size_t(kOverlayTagRegionFirst + s)])
            table.AddOverlayTo(displayRow_, display, DisplayOverlayKind::LostRegion,
                kOverlayTagRegionFirst + s, regions_[std::size_t(s)]);
    if (overlayHeld_[std::size_t(kOverlayTagThreat)])
        table.AddOverlayTo(displayRow_, display, DisplayOverlayKind::Threat, kOverlayTagThreat, {});
    if (m_vdmDecodeProcess)
        m_vdmDecodeProcess->SetDisplayCallback(&CRemoteProcessModule::renderDecoded, this);
    // With at least one pane, decoded and motion pictures are drawn into the row.
    motion_.SetFrameCallback(&CRemoteProcessModule::renderMotion, this);
    // A new pane may be larger than the others, so the stream size is requested again.
    restartStreamForPanes();
    return 0;
}

int32_t CRemoteProcessModule::RemoveDisplay(DisplaySink* display)
{
    if (displayRow_ == -1)
        return -1;
    const int32_t r = DisplayTable_RemoveDisplay(displayRow_, display);
    if (r != 0)
        return r;
    // With panes left the stream size is requested again; with none both draw callbacks are
    // cleared.
    if (DisplayTable_CountDisplays(displayRow_) > 0) {
        restartStreamForPanes();
    } else {
        if (m_vdmDecodeProcess)
            m_vdmDecodeProcess->SetDisplayCallback(nullptr, nullptr);
        motion_.SetFrameCallback(nullptr, nullptr);
    }
    return 0;
}

void CRemoteProcessModule::renderDecoded(
    void* user, const std::shared_ptr<const drumvane_nb::DisplayPicture>& picture)
{
    // Static trampoline called on a decode thread; user is the module passed when the callback was
    // set.
    auto* m = static_cast<CRemoteProcessModule*>(user);
    DisplayTable_RenderPicture(m->displayRow_, picture);
}

void CRemoteProcessModule::renderMotion(
    void* user, int32_t, const uint8_t* picture, int32_t width, int32_t height)
{
    auto* m = static_cast<CRemoteProcessModule*>(user);
    DisplayTable_RenderFrame(m->displayRow_, kSourceMotion, picture, width, height);
}

int32_t CRemoteProcessModule::NotifyDisplays(
    DisplayNotifyKind kind, int32_t value, std::span<const std::byte> payload)
{
    // Returns 0 without doing anything while no connection is active; -1 only when connected
    // without a row.
    if (!inUse_)
        return 0;
    if (displayRow_ == -1)
        return -1;
    return DisplayTable_Notify(displayRow_, kind, value, payload);
}

int32_t CRemoteProcessModule::AddOverlay(
    std::span<const std::byte> data, DisplayOverlayKind kind, int32_t slot)
{
    if (!inUse_)
        return 0;
    if (displayRow_ == -1)
        return -1;
    auto& table = processDisplayTable();
    // Only one threat item exists at a time: a second add is refused while one is held.
    if (kind == DisplayOverlayKind::Threat) {
        if (overlayHeld_[std::size_t(kOverlayTagThreat)])
            return -1;
        const int32_t id = table.AddOverlay(displayRow_, kind, kOverlayTagThreat, {});
        if (id >= 0)
            overlayHeld_[std::size_t(kOverlayTagThreat)] = true;
        return id;
    }
    // A region needs slot 0 to kOverlayRegionSlots-1 and exactly one region record of data. The
    // record is kept so AddDisplay can replay it onto later panes.
    if (kind == DisplayOverlayKind::LostRegion && slot >= 0 && slot < kOverlayRegionSlots
        && data.size() == drumvane_nb::kOverlayRegionRecordSize) {
        const auto s = std::size_t(slot);
        std::memcpy(regions_[s].data(), data.data(), data.size());
        const int32_t id = table.AddOverlay(displayRow_, kind, kOverlayTagRegionFirst + slot, regions_[s]);
        if (id >= 0)
            overlayHeld_[std::size_t(kOverlayTagRegionFirst + slot)] = true;
        return id;
    }
    return -1;
}

int32_t CRemoteProcessModule::RemoveOverlay(DisplayOverlayKind kind, int32_t slot)
{
    if (!inUse_)
        return 0;
    if (displayRow_ == -1)
        return -1;
    auto& table = processDisplayTable();
    if (kind == DisplayOverlayKind::Threat) {
        if (!overlayHeld_[std::size_t(kOverlayTagThreat)])
            return -1;
        // The held flag is cleared before the table call, so the item counts as gone whatever the
        // table returns.
        overlayHeld_[std::size_t(kOverlayTagThreat)] = false;
        return table.RemoveOverlay(displayRow_, kind, kOverlayTagThreat);
    }
    if (kind != DisplayOverlayKind::LostRegion || slot < 0 || slot >= kOverlayRegionSlots)
        return -1;
    const auto tag = std::size_t(kOverlayTagRegionFirst + slot);
    if (!overlayHeld_[tag])
        return -1;
    overlayHeld_[tag] = false;
    // The saved record is zeroed so a later pane does not replay it.
    regions_[std::size_t(slot)] = {};
    return table.RemoveOverlay(displayRow_, kind, int32_t(tag));
}

int32_t CRemoteProcessModule::GetMediaStatus() const
{
    // Checked in order: not in use -1, no stream 3, stream without a reported picture 1, then
    // video lost 4 or pictures arriving 5.
    if (!inUse_)
        return kMediaNotInUse;
    std::lock_guard g(lock_);
    if (!streaming_)
        return kMediaConnectedNoStream;
    if (!firstPictureReported_)
        return kMediaStreamNoPicture;
    return videoLost_ ? kMediaVideoLost : kMediaPicturesArriving;
}

int32_t CRemoteProcessModule::CheckStreamActivity()
{
    media::MediaCacheStatistics stats;
    // Statistics that cannot be read count as lost video.
    if (media::MPM_GetCacheStatistics(mediaCache_, stats) != 0) {
        videoLost_ = true;
        return kActivityLost;
    }
    const int64_t nowNs = steadyNs_ ? steadyNs_() : steadyNanoseconds();
    // Milliseconds since the cache's statistics started. Below 3000 the counts are too young to
    // judge. Example: started 1.2 s ago gives 5 and leaves the counts alone.
    const int64_t elapsedMs = (nowNs - int64_t(stats.startCounter)) / 1'000'000;
    if (elapsedMs < kActivityWindowMs)
        return kActivityTooEarly;
    // Counting restarts here, so every judgement covers one window of at least 3 s.
    media::MPM_ResetCacheStatistics(mediaCache_);
    if (stats.videoFrames > 0) {
        // Frames after a loss report 3 once and clear the flag; later windows with frames report
        // 0.
        if (videoLost_) {
            videoLost_ = false;
            return kActivityBack;
        }
        return kActivityFine;
    }
    videoLost_ = true;
    return kActivityLost;
}

bool CRemoteProcessModule::streaming() const
{
    std::lock_guard g(lock_);
    return streaming_;
}

bool CRemoteProcessModule::IsPostLink(int32_t rctlID) const
{
    if (rctlID < 0 || !postConnection_)
        return false;
    // A record the client freed may come back as the stream's own link.
    if (connection_ && connection_->currentLink == rctlID)
        return false;
    return postConnection_->currentLink == rctlID || postConnection_->previousLink == rctlID;
}

void CRemoteProcessModule::OnStreamStarted()
{
    std::lock_guard g(lock_);
    streaming_ = true;
}

void CRemoteProcessModule::OnStreamStopped()
{
    {
        std::lock_guard g(lock_);
        streaming_ = false;
        firstPictureReported_ = false;
    }
    // firstPictureReported_ is cleared above, so the next onVideoInfo sends VIDEO_START again
    // instead of VIDEO_INFO.
    if (decoding_ && m_vdmDecodeProcess)
        m_vdmDecodeProcess->RequestInfoUpdate();
}

int32_t CRemoteProcessModule::ResetSourceTypes()
{
    return displayRow_ == -1 ? -1 : DisplayTable_ClearSourceTypes(displayRow_);
}

int32_t CRemoteProcessModule::SetSourceType(DisplaySink* display, int32_t sourceType)
{
    return displayRow_ == -1 ? -1 : DisplayTable_SetSourceType(displayRow_, display, sourceType);
}

int32_t CRemoteProcessModule::GetSourceType(const DisplaySink* display) const
{
    return displayRow_ == -1 ? -1 : DisplayTable_GetSourceType(displayRow_, display);
}

int32_t CRemoteProcessModule::CountDisplays() const
{
    return displayRow_ == -1 ? 0 : DisplayTable_CountDisplays(displayRow_);
}

uint32_t CRemoteProcessModule::GetFrameRate() const
{
    // Every query returns 0 while not decoding or without a decoder, as the header states.
    return decoding_ && m_vdmDecodeProcess ? m_vdmDecodeProcess->GetFrameRate() : 0;
}
uint32_t CRemoteProcessModule::GetBitrate() const
{
    return decoding_ && m_vdmDecodeProcess ? m_vdmDecodeProcess->GetBitrate() : 0;
}
int32_t CRemoteProcessModule::GetWidth() const
{
    return decoding_ && m_vdmDecodeProcess ? m_vdmDecodeProcess->GetWidth() : 0;
}
int32_t CRemoteProcessModule::GetHeight() const
{
    return decoding_ && m_vdmDecodeProcess ? m_vdmDecodeProcess->GetHeight() : 0;
}
int64_t CRemoteProcessModule::GetCurrentPlayTime()
{
    return decoding_ && m_vdmDecodeProcess ? m_vdmDecodeProcess->GetCurrentPlayTime() : 0;
}

// ---- messages -------------------------------------------------------------------------

void CRemoteProcessModule::send(uint16_t code, std::span<const std::byte> payload)
{
    // The send counts as successful when the low byte of the result is 0. After the last failed
    // try the message is dropped without any report.
    for (int i = 0; i < kSendRetries; ++i) {
        const int r
            = mct::MCT_SendMessage(0, code, 0, destModule_, 0, 0, payload.data(), uint32_t(payload.size()));
        if ((r & 0xFF) == 0)
            return;
        std::this_thread::sleep_for(kSendRetryStep);
    }
}

void CRemoteProcessModule::onVideoInfo(int32_t width, int32_t height, void* user)
{
    auto* m = static_cast<CRemoteProcessModule*>(user);
    // The flag is read and set in one step under lock_, so only one caller after each reset sees
    // it false and sends the start message.
    bool reported;
    {
        // Marked before the message goes, so whoever gets the start sees status 5.
        std::lock_guard g(m->lock_);
        reported = m->firstPictureReported_;
        m->firstPictureReported_ = true;
    }
    if (reported) {
        // Later reports carry four words: handle, width, height and 0.
        const auto p = words<4>({ m->handle_, uint32_t(width), uint32_t(height), 0 });
        m->send(mct::RPM_MSG_VIDEO_INFO, p);
        return;
    }
    // The first report after a reset carries only the handle.
    const auto p = words<1>({ m->handle_ });
    m->send(mct::RPM_MSG_VIDEO_START, p);
}

void CRemoteProcessModule::onCodecChange(uint32_t streamType, void* user)
{
    auto* m = static_cast<CRemoteProcessModule*>(user);
    // The new stream type goes in the fourth word, with zeros where onVideoInfo puts the size.
    const auto p = words<4>({ m->handle_, 0, 0, streamType });
    m->send(mct::RPM_MSG_CODEC_CHANGE, p);
}

void CRemoteProcessModule::PostResult(int32_t code)
{
    // Two words, handle then code; negative codes are sent as their unsigned bit pattern.
    const auto p = words<2>({ handle_, uint32_t(code) });
    send(mct::RPM_MSG_AVI_RESULT, p);
}

} // namespace kernel::stream
