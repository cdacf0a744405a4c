#pragma once
// The video decoding of one recorder stream. The module has no thread of its own: the
// shared decode threads (DecodeThreads) take it from the work list and run one pass at a
// time, each pass decoding at most one frame and handing the picture to the consumers.
#include "kernel/decode/CVideoDecoder.h"
#include "kernel/decode/DecodeCallbacks.h"
#include "kernel/decode/DecodeClock.h"
#include "kernel/decode/VideoFrameSource.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kernel::decode {

// Pass results.
inline constexpr int kPassDone = 0;
inline constexpr int kPassIdle = 1;
inline constexpr int kPassNoSession = -1;
inline constexpr int kPassNoConsumer = -2;
inline constexpr int kPassNoBuffers = -3;
inline constexpr int kPassNoMemory = -4;
inline constexpr int kPassTooSmall = -5;
inline constexpr int kPassInconsistent = -6;
inline constexpr int kPassFault = -7;

inline constexpr std::size_t kInitialPictureBytes = 320 * 240 * 3;
inline constexpr int64_t kDisplayRepeatMs = 330; // a silent stream's picture is shown again
inline constexpr uint32_t kLagFramesBeforeSkip = 3; // frames since the key frame before skipping
inline constexpr std::size_t kMeasureRing = 20;

struct DecodeParam {
    std::atomic<uint32_t> nFrameRate { 0 }; // frames per second
    std::atomic<uint32_t> nBitRate { 0 }; // compressed bytes per second
};

class CVideoDecodeModule {
public:
    CVideoDecodeModule();
    ~CVideoDecodeModule(); // releases a module that is still created
    CVideoDecodeModule(const CVideoDecodeModule&) = delete;
    CVideoDecodeModule& operator=(const CVideoDecodeModule&) = delete;

    // 0, or -1 without a source (the reader session could not be had) or memory.
    // `clock` must outlive the module.
    int Create(std::unique_ptr<VideoFrameSource> source, bool playback,
        const DecodeClock& clock = systemDecodeClock());
    // The same over a reader session on media cache `cacheId`.
    int Create(int32_t cacheId, bool playback);
    void AddToList();
    void RemoveFromList();
    void Release();

    void SetMotionFrameCallback(MotionFrameCallback cb, void* user);
    void SetITLFrameCallback(ItlFrameCallback cb, void* user);
    void SetDisplayCallback(DisplayCallback cb, void* user);
    void SetSnapshotCallback(SnapshotCallback cb, void* user, uint32_t intervalMs);
    // lockFlag 0 replaces the pair without the module lock (also from inside the callback).
    void SetRawFrameCallback(RawFrameCallback cb, void* user, int lockFlag);
    void SetVideoInfoCallback(VideoInfoCallback cb, void* user);
    void SetCodecChangeCallback(CodecChangeCallback cb, void* user);

    void RequestInfoUpdate();

    uint32_t GetFrameRate() const { return m_DecodeParam.nFrameRate.load(); }
    uint32_t GetBitrate() const { return m_DecodeParam.nBitRate.load(); }
    int32_t GetWidth() const { return width_.load(); }
    int32_t GetHeight() const { return height_.load(); }
    int64_t GetCurrentPlayTime();

    // Module-wide: start and stop the decode threads (count = the streams they serve).
    int InitThreads(uint16_t moduleCount);
    int ReleaseThreads();

    // One pass: at most one frame decoded and delivered (results kPass...).
    int DecodePass();
    // Rates of the period that just ended (`elapsedMs` long); run by decode thread 0.
    void Measure(int64_t elapsedMs, int32_t intervalMs, int32_t periods);

    // Inspection for the control shell and tests.
    std::size_t pictureCapacity() const;
    bool playback() const { return playback_; }

private:
    friend class DecodeThreads;

    void displayRepeat(int64_t nowMs);
    void snapshotTick(int64_t nowMs);
    int decodeFrame(uint32_t type, std::size_t length, bool packed);
    bool packedConsumers() const { return motion_ || itl_ || snapshot_; }
    void packLatest();
    void deliverRawAudio();

    std::array<CVideoDecoder, 3> decoders_; // MJPEG, MPEG-4, H.264
    CVideoDecoder& mjpeg() { return decoders_[0]; }
    CVideoDecoder& mpeg4() { return decoders_[1]; }
    CVideoDecoder& h264() { return decoders_[2]; }

    std::atomic<uint32_t> frameCount_ { 0 };
    std::atomic<uint64_t> byteTotal_ { 0 };
    DecodeParam m_DecodeParam;
    int64_t lastStreamType_ = -1;
    std::atomic<int64_t> lastFrameTime_ { 0 };

    std::unique_ptr<VideoFrameSource> source_;
    const DecodeClock* clock_ = &systemDecodeClock();

    MotionFrameCallback motion_ = nullptr;
    void* motionUser_ = nullptr;
    ItlFrameCallback itl_ = nullptr;
    void* itlUser_ = nullptr;
    DisplayCallback display_ = nullptr;
    void* displayUser_ = nullptr;
    SnapshotCallback snapshot_ = nullptr;
    void* snapshotUser_ = nullptr;
    VideoInfoCallback videoInfo_ = nullptr;
    void* videoInfoUser_ = nullptr;
    CodecChangeCallback codecChange_ = nullptr;
    void* codecChangeUser_ = nullptr;
    std::mutex rawMutex_; // guards only the raw-frame pair
    RawFrameCallback raw_ = nullptr;
    void* rawUser_ = nullptr;

    bool reportSize_ = false;
    std::atomic<int32_t> width_ { 0 };
    std::atomic<int32_t> height_ { 0 };
    uint32_t snapshotIntervalMs_ = 0;
    int64_t lastSnapshotMs_ = -1; // -1: clear
    int64_t lastDisplayMs_ = -1; // -1: clear

    struct MeasureEntry {
        int64_t elapsedMs = 0;
        uint32_t frames = 0;
        uint64_t bytes = 0;
    };
    std::array<MeasureEntry, kMeasureRing> ring_ {};
    std::size_t ringPos_ = 0;

    uint32_t lag_ = 0;
    uint32_t frameSec_ = 0;
    uint32_t frameMs_ = 0;
    uint8_t frameKey_ = 0;

    std::vector<uint8_t> compose_; // frame bytes + kInputPadding
    std::size_t composeSize_ = 0;
    std::vector<uint8_t> picture_;
    bool hasPicture_ = false; // the picture buffer exists (lost when growing it failed)
    // The latest picture as decoded, and whether picture_ holds it converted.
    std::shared_ptr<const drumvane_nb::DisplayPicture> latest_;
    bool packedLatest_ = false;
    drumvane_nb::DisplayScaler packScaler_;

    mutable std::recursive_mutex lock_;
    bool playback_ = false;
    bool created_ = false;
    bool busy_ = false; // guarded by the work-list mutex
    bool listed_ = false;
};

// Module-wide (all modules): the measuring interval in ms, 100 and up; -1 below 100.
int SetFrameRateInterval(int32_t intervalMs);

} // namespace kernel::decode
