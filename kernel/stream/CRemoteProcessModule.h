#pragma once
// One stream of one recorder: the media cache the remote-control client fills, the stream
// connection holding the link, the decode module, the motion detector, the module's row of
// the display table, and what hangs off the stream (analytics, audio playback and post,
// AVI recording). The control creates modules, finds them by channel code and target and
// binds panes to them; a module is reused for many connections.
//
// Threads: the control's thread calls the life, connection, display, analytics and
// snapshot operations; decode threads call the On... callbacks, WriteAVIFrame and the
// snapshot consumers; the audio post thread calls the post-ready callback; the
// event-picture and back-up workers call the HTTP operations of their own modules. The
// module's lock guards only the streaming and first-picture flags.
//
// Lock order: a decode thread holds the decode module's lock while it calls into the
// module, and takes DisplayTable_Lock under it (drawing). So nobody may call a module
// operation, or set a decode callback, while holding DisplayTable_Lock.
#include "drumvane_nb/DrawSurface.h"
#include "kernel/analytics/detection/CMotionDetection.h"
#include "kernel/decode/CVideoDecodeModule.h"
#include "kernel/media/MediaFrames.h"
#include "kernel/stream/DisplayTable.h"
#include "kernel/stream/StreamConnection.h"
#include "kernel/stream/pictures/BackupSession.h"
#include "kernel/stream/pictures/HttpPicture.h"
#include "kernel/stream/pictures/SnapshotSeries.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace kernel::stream {

// Media status (GetMediaStatus).
inline constexpr int32_t kMediaNotInUse = drumvane_nb::kMediaStatusNotInUse; // -1
inline constexpr int32_t kMediaConnectedNoStream = drumvane_nb::kMediaStatusConnectedNoStream; // 3
inline constexpr int32_t kMediaStreamNoPicture = drumvane_nb::kMediaStatusStreamNoPicture; // 1
inline constexpr int32_t kMediaPicturesArriving = drumvane_nb::kMediaStatusPicturesArriving; // 5
inline constexpr int32_t kMediaVideoLost = drumvane_nb::kMediaStatusVideoLost; // 4

// Connect results.
inline constexpr int32_t kConnectAlreadyInUse = 1;
inline constexpr int32_t kConnectDone = 0;
inline constexpr int32_t kConnectDecodeFailed = -1;
inline constexpr int32_t kConnectLinkFailed = -2;

// CheckStreamActivity results.
inline constexpr int32_t kActivityFine = 0;
inline constexpr int32_t kActivityLost = 2;
inline constexpr int32_t kActivityBack = 3;
inline constexpr int32_t kActivityTooEarly = 5;
inline constexpr int64_t kActivityWindowMs = 3000;

// AVI result codes posted to the destination module.
inline constexpr int32_t kAviBackupComplete = 257;
inline constexpr int32_t kAviStoppedByShutdown = 258;
inline constexpr int32_t kAviBackupStalled = 259;
inline constexpr int32_t kAviDiskSpaceLow = 260;
inline constexpr int32_t kAviOpenFailed = 264;
inline constexpr int32_t kAviWriteFailedNoFile = 265; // the writer said -3
inline constexpr int32_t kAviWriteFailed = 266;
inline constexpr int32_t kAviBackupUidFailed = 272;
inline constexpr int32_t kAviBackupStepFailed = 273;
inline constexpr int32_t kAviNoFrameMemory = 274;

inline constexpr uint32_t kAviDefaultSizeLimit = 640'000'000;
inline constexpr uint64_t kAviMinFreeBytes = 50'000'000;
inline constexpr int64_t kIdleRemoveSeconds = 11;

// The motion ROI grid.
inline constexpr int32_t kRoiRows = 24;
inline constexpr int32_t kRoiColumns = 32;

// Analytics type bits of StartAnalytics / StopAnalytics.
inline constexpr uint32_t kAnalyticsMotion = 1;
inline constexpr uint32_t kAnalyticsItl = 2;

// Longest texts of the stored target (longer ones are refused, as the client refuses them).
inline constexpr std::size_t kAddressMax = 255;
inline constexpr std::size_t kUserMax = 31;
inline constexpr std::size_t kPasswordMax = 31;

// What a module is connected to.
struct StreamTarget {
    std::string address;
    int32_t httpPort = 0;
    int32_t videoPort = 0;
    std::string user;
    std::string password;
    int32_t cameraId = 0;
    int32_t streamType = 0;
    uint32_t userValue = 0;
    int32_t channelCode = -1;
};

// The counts the control creates its modules with.
inline constexpr uint32_t kStreamAudioFrames = 8;
inline constexpr uint32_t kStreamVideoBuffers = 16;
inline constexpr uint32_t kEventAudioFrames = 0;
inline constexpr uint32_t kEventVideoBuffers = 24;

class CRemoteProcessModule {
public:
    CRemoteProcessModule();
    ~CRemoteProcessModule(); // releases what Release has not
    CRemoteProcessModule(const CRemoteProcessModule&) = delete;
    CRemoteProcessModule& operator=(const CRemoteProcessModule&) = delete;

    // The module's 32-bit handle: given to the client as the links' user data and carried
    // by the module's messages. Never 0 and never given to another module of this process.
    uint32_t handle() const { return handle_; }
    // Number of modules constructed and not yet destroyed.
    static int32_t GetRPMCount();

    // Life. Create: 0, -1 (no decode module, no cache, or the client cannot start).
    int32_t Create(uint16_t destModule, uint32_t audioFrames, uint32_t videoBuffers,
        RctlLinks& links = processRctlLinks());
    // 0, -1 when destroying a media cache failed.
    int32_t Release();

    // Connections. Connect: kConnect... results (kConnectLinkFailed for texts longer than
    // kAddressMax / kUserMax / kPasswordMax).
    int32_t Connect(const StreamTarget& target, bool store);
    int32_t Reconnect();
    int32_t PrepareReconnect();
    int32_t CheckReconnect();
    int32_t CanBeRemoved() const;
    int32_t Disconnect();
    // 0 same, -1 different (channel code and HTTP port are not compared).
    int32_t MatchesTarget(const StreamTarget& target) const;
    int32_t RequestSingleIFrame(uint16_t camera, uint32_t timeStamp, uint32_t replyValue);
    int32_t RequestSingleIFrameBuffer(
        uint32_t refuse, uint8_t* buffer, uint32_t transferHandle, uint32_t linkRef);
    // Stores the target as a back-up target (stream type 4, user value 0) without connecting.
    // 0; -1 (nothing stored) when a text is longer than its field.
    int32_t SetTarget(int32_t channelCode, std::string_view address, int32_t videoPort, std::string_view user,
        std::string_view password, int32_t cameraId, int32_t httpPort);

    // Pictures and panes.
    int32_t StartDecode();
    int32_t AddDisplay(DisplaySink* display);
    int32_t RemoveDisplay(DisplaySink* display);
    int32_t NotifyDisplays(DisplayNotifyKind kind, int32_t value, std::span<const std::byte> payload = {});
    // Kind 11 (slot ignored, no data) or kind 12 with slot 0-4 and a 20-byte region record.
    int32_t AddOverlay(std::span<const std::byte> data, DisplayOverlayKind kind, int32_t slot);
    int32_t RemoveOverlay(DisplayOverlayKind kind, int32_t slot);
    int32_t GetMediaStatus() const;
    int32_t CheckStreamActivity();
    void OnStreamStarted();
    void OnStreamStopped();
    int32_t ResetSourceTypes();
    int32_t SetSourceType(DisplaySink* display, int32_t sourceType);
    int32_t GetSourceType(const DisplaySink* display) const;
    int32_t CountDisplays() const;

    // Queries (0 while not decoding).
    uint32_t GetFrameRate() const;
    uint32_t GetBitrate() const;
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    int64_t GetCurrentPlayTime();

    // Analytics and audio.
    int32_t StartAnalytics(uint32_t typeBits, int32_t itlChannel);
    void StopAnalytics(uint32_t typeBits);
    int32_t SetROICell(int32_t row, int32_t column, uint8_t value);
    uint8_t GetROICell(int32_t row, int32_t column) const;
    int32_t CommitROI();
    int32_t SetMotionParam(int32_t mdType, int32_t dispMode, int32_t noiseTh, int32_t motionTh,
        int32_t updateFreq, int32_t unionFrames, int32_t alarmInterval);
    int32_t ResetITLAlarm(uint32_t analyticsType, int32_t roiIndex);
    int32_t SetAudioPlay(int32_t start);
    void SetVolume(uint8_t volume);
    // Start: 0, -2 not in use, -1 no format/connection/cache, -4 no post slot. Stop: 0.
    int32_t SetAudioPost(int32_t start);

    // AVI recording of the raw stream.
    void SetAVITarget(const std::filesystem::path& folder, std::string_view fileName, int32_t sizeLimitMb);
    void StartAVICallback();
    // What the control's StartConvertToAVI does: recording on and the raw-frame callback set.
    void StartAVIRecording();
    int32_t WriteAVIFrame(const void* frame, uint32_t length, int32_t width, int32_t height,
        uint32_t streamType, uint8_t keyFrame, uint32_t seconds, uint32_t milliseconds);
    void StopAVI();
    void PostResult(int32_t code);
    bool aviRecording() const { return aviRecording_.load(); }

    // Snapshots of the decoded pictures (one consumer at a time: a running file series
    // keeps the decode module's snapshot callback, and SnapshotToDC is refused meanwhile).
    // SnapshotToDC: waits up to 2 s for the next picture, stretched to width x height,
    // to be drawn into the surface (on a decode thread; the surface must not call back
    // into the module or take DisplayTable_Lock). 1 drawn, 0 not drawn or refused.
    int32_t SnapshotToDC(drumvane_nb::DrawSurface* surface, int32_t width, int32_t height);
    // The same with any consumer of the stretched picture.
    int32_t SnapshotToImage(pictures::ImageSnapshot::Sink sink, int32_t width, int32_t height);
    // A series of `count` BMP files "<folder>/<name>_<n>.bmp", one per `intervalMs`;
    // each file is reported to the destination module (RPM_MSG_SNAPSHOT_FILE, the module
    // being handle()). 1 started; 0 refused (empty folder, count or interval <= 0, a
    // series running, not decoding). A series that would reuse the name of a series
    // still running, or whose first file exists, gets "-2", "-3", ... after the name.
    int32_t StartSnapshotToFile(int32_t snapshotId, std::string_view folder, std::string_view fileName,
        int32_t fileType, int32_t count, int32_t intervalMs);
    // Removes the series' callback; the control calls it on the series' last message.
    void EndSnapshot();
    bool snapshotArmed() const;

    // HTTP event pictures (getdbimage.cgi) on the stored target: the address, the
    // video-port field as HTTP port, user and password. The CGI engine's replies go to
    // `sourceModule` carrying cgiRequester().
    int32_t CreateForCGIImage();
    void FreePictureBuffer();
    int32_t RequestEventPicture(uint16_t sourceModule, uint16_t camera, int32_t timeStamp);
    // After a finished reply: 0 written (a JPEG turns ".bmp" into ".jpg", isBmp 0; a BMP
    // sets isBmp 1); -1 (another type empties `file`); -2 no picture block.
    int32_t SaveHTTPPicture(std::filesystem::path& file, int32_t& isBmp);
    // After a reply that filled the buffer: 1 large enough, 0 grown, -1.
    int32_t GrowPictureBuffer();
    uint64_t cgiRequester() const { return handle_; }
    const pictures::HttpPicture& httpPicture() const { return httpPicture_; }

    // Recorded-video back-up (target by SetTarget, AVI target by SetAVITarget). The
    // CGI engine's replies name `sourceModule`; BackupStep takes code 0 (start), 0x1805 /
    // 0x1806 (the engine's replies with their result) and 0x2201 (this module's link is
    // connected). Results go to the destination module as RPM_MSG_AVI_RESULT.
    int32_t CreateForCGIUse();
    // 0, -1 before CreateForCGIUse.
    int32_t SetBackupRange(uint32_t startTime, uint32_t endTime, int32_t fileMode);
    // Percent, -1 before CreateForCGIUse.
    int32_t GetBackupProgress() const;
    int32_t BackupStep(int32_t result, uint16_t sourceModule, uint16_t code);
    // 0 a frame was written; -1 nothing to do now; -2 not running or ended.
    int32_t BackupAVI();
    void EndBackup(int32_t code, bool post);
    // 0 idle ... 6 running; -1 before CreateForCGIUse.
    int32_t backupState() const;

    // Accessors.
    int32_t channelCode() const { return target_.channelCode; }
    void setChannelCode(int32_t code) { target_.channelCode = code; }
    bool inUse() const { return inUse_.load(); }
    bool reporting() const { return reporting_.load(); }
    // The client reported the stream running (OnStreamStarted) and it has not stopped since.
    bool streaming() const;
    // Video loss is measured only on a running stream; a stream that is not running has
    // nothing lost.
    void ClearVideoLost() { videoLost_ = false; }
    // Whether a link notification naming this module comes from its talk-back (audio post)
    // link, which carries none of the stream's pictures, rather than from the stream's link.
    bool IsPostLink(int32_t rctlID) const;
    bool analyticsOn() const { return analyticsOn_; }
    bool connectFailed() const { return connectFailed_; }
    bool audioPlaying() const { return audioPlaySlot_ != -1; }
    bool decoding() const { return decoding_; }
    bool videoLost() const { return videoLost_; }
    StreamTarget target() const { return target_; }
    int32_t connectionNumber() const { return connectionNumber_; }
    int64_t disconnectTime() const { return disconnectTime_; }
    int32_t effectiveStreamType() const { return effectiveType_; }
    int32_t mediaCache() const { return mediaCache_; }
    int32_t displayRow() const { return displayRow_; }
    uint16_t destinationModule() const { return destModule_; }
    // Status of the open link only (-1 when closed), and as the stream connection gives it.
    int32_t GetLinkStatus() const;
    int32_t GetConnectionStatus() const;
    const StreamConnection* connection() const { return connection_.get(); }
    decode::CVideoDecodeModule* decodeModule() { return m_vdmDecodeProcess.get(); }
    // The third word of the motion detector's alarm summary (the last one it sent).
    int32_t GetMotionValue() const { return motionValue_.load(); }

    // Seconds since 1970, and the steady clock in nanoseconds (the media caches' statistics
    // clock); tests replace them.
    using Clock = int64_t (*)();
    void setClock(Clock clock) { clock_ = clock; }
    void setSteadyClock(Clock clock) { steadyNs_ = clock; }
    // Where the decode module reads the stream; the media cache's reader by default.
    using FrameSourceFactory
        = std::function<std::unique_ptr<decode::VideoFrameSource>(int32_t cacheId, bool playback)>;
    void setFrameSourceFactory(FrameSourceFactory f) { sourceFactory_ = std::move(f); }

private:
    static void renderDecoded(void* user, const std::shared_ptr<const drumvane_nb::DisplayPicture>& picture);
    static void renderMotion(void* user, int32_t, const uint8_t* picture, int32_t width, int32_t height);
    static void onVideoInfo(int32_t width, int32_t height, void* user);
    static void onCodecChange(uint32_t streamType, void* user);
    static void onMotionFrame(
        void* user, const uint8_t* picture, uint32_t length, int64_t seconds, int32_t width, int32_t height);
    static void onItlFrame(void* user, const uint8_t* picture, uint32_t length, int64_t seconds, int32_t ms,
        int32_t width, int32_t height);
    static int writeAviFrame(void* user, const void* frame, uint32_t size, int32_t width, int32_t height,
        uint32_t streamType, uint8_t keyFrame, uint32_t seconds, uint32_t milliseconds);
    static void onAudioPostReady(int32_t format, void* user);

    void clearState();
    void installSnapshotCallback();

    // The back-up's view of its module: the stored target, the playback link, the reader
    // session on the media cache and the AVI writer. Used under backupMutex_.
    class BackupLink final : public pictures::BackupHost {
    public:
        explicit BackupLink(CRemoteProcessModule& m)
            : m_(m)
        {
        }
        std::string address() const override;
        uint16_t httpPort() const override;
        std::string user() const override;
        std::string password() const override;
        uint64_t requester() const override;
        int reconnectPlayback(int32_t userId) override;
        void disconnect() override;
        void postResult(int32_t code) override;
        int32_t openReader(uint16_t sourceModule) override;
        void closeReader(int32_t session) override;
        bool moveAudio(int32_t session, int count) override;
        bool nextVideo(int32_t session, pictures::BackupVideoFrame& frame) override;
        bool composeVideo(std::span<uint8_t> buffer, uint32_t& length, int32_t& streamType) override;
        void releaseVideo(int32_t session) override;
        int writeVideo(std::span<const uint8_t> data, int32_t width, int32_t height, int32_t streamType,
            bool keyFrame, uint32_t seconds, uint32_t milliseconds) override;
        void setRecording(bool on) override;
        bool recording() const override;
        void stopAVI() override;
        int64_t nowSeconds() const override;

    private:
        CRemoteProcessModule& m_;
        media::MediaVideoFrame* held_ = nullptr;
    };
    void restartStreamForPanes();
    int32_t prepareMotion();
    void send(uint16_t code, std::span<const std::byte> payload);
    void stopAvi(bool fromCallback);
    bool canRestartStream() const;
    int64_t now() const;

    uint32_t handle_ = 0;
    int32_t connectionNumber_ = -1;
    int64_t disconnectTime_ = 0;
    StreamTarget target_;
    std::unique_ptr<decode::CVideoDecodeModule> m_vdmDecodeProcess;
    int32_t displayRow_ = -1;
    int32_t mediaCache_ = -1;
    uint16_t destModule_ = 0;
    int16_t audioPlaySlot_ = -1;
    int16_t audioPostSlot_ = -1;
    StreamConnectionPtr postConnection_;
    int32_t postCache_ = -1;
    StreamConnectionPtr connection_;
    RctlLinks* links_ = nullptr;
    bool created_ = false;
    bool analyticsOn_ = false;
    std::atomic<bool> inUse_ { false };
    int32_t effectiveType_ = -1;
    bool decoding_ = false;
    bool motionReady_ = false;
    bool streaming_ = false; // guarded by lock_
    std::atomic<bool> reporting_ { false };
    bool videoLost_ = false;
    bool reconnectPending_ = false;
    bool firstPictureReported_ = false; // guarded by lock_
    // The detector's messages go on to the destination module; on the way the module notes
    // whether an alarm interval is open now (0 when none is).
    class MotionPost final : public analytics::events::MessagePost {
    public:
        explicit MotionPost(CRemoteProcessModule& m)
            : m_(m)
        {
        }
        int post(uint16_t code, std::span<const uint8_t> payload) override;

    private:
        CRemoteProcessModule& m_;
    };
    MotionPost motionPost_ { *this };
    analytics::detection::CMotionDetection motion_;
    std::array<std::array<uint8_t, kRoiColumns>, kRoiRows> roi_ {};
    std::array<int32_t, 7> motionParams_ {};
    int32_t alarmInterval_ = 0;
    std::atomic<int32_t> motionValue_ { 0 };

    // AVI: the decode thread writes, the control's thread starts and stops.
    std::mutex aviMutex_;
    bool aviFileOpen_ = false;
    std::atomic<bool> aviRecording_ { false };
    int32_t aviSlot_ = -1;
    std::string aviFolder_;
    std::string aviName_;
    uint32_t aviSizeLimit_ = kAviDefaultSizeLimit;

    bool connectFailed_ = false;
    mutable std::mutex lock_;

    // Overlay items: the region record of each kind-12 slot, and whether an item exists.
    std::array<std::array<std::byte, drumvane_nb::kOverlayRegionRecordSize>, kOverlayRegionSlots> regions_ {};
    std::array<bool, kOverlayTags> overlayHeld_ {};
    int32_t itlChannel_ = -1;
    Clock clock_ = nullptr;
    Clock steadyNs_ = nullptr;
    FrameSourceFactory sourceFactory_;
    bool mctStarted_ = false;

    // Snapshots: the owner's side is serialised by snapshotMutex_ (held while the decode
    // module's callback is set, never by a decode thread).
    mutable std::mutex snapshotMutex_;
    std::unique_ptr<pictures::SnapshotSeries> series_;
    pictures::ImageSnapshot imageSnapshot_;

    // HTTP side.
    pictures::HttpPicture httpPicture_;
    // BackupStep, BackupAVI and EndBackup come from the control's thread and DRVN_AVI.
    mutable std::recursive_mutex backupMutex_;
    std::unique_ptr<BackupLink> backupLink_;
    std::unique_ptr<pictures::BackupSession> backup_;
};

} // namespace kernel::stream
