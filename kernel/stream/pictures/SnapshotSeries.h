#pragma once
// Snapshots of a stream module's decoded pictures: a series of BMP files written at an
// interval (each reported to the control by RPM_MSG_SNAPSHOT_FILE), and one picture
// handed, stretched to a target size, to an image sink (the stand-in for drawing into a
// device context). Both are fed by the decode module's snapshot callback: the stream
// module passes `callback` and the object as user value to
// CVideoDecodeModule::SetSnapshotCallback.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kernel::stream::pictures {

// RPM_MSG_SNAPSHOT_FILE payload. The module is a full pointer-sized reference, so the
// path starts at byte 20.
struct SnapshotFileMessage {
    static constexpr std::size_t kPathBytes = 512; // 255 wide characters and a 0
    static constexpr std::size_t kBytes = 20 + kPathBytes;
    int32_t id = 0;
    int32_t index = 0;
    int32_t last = 0;
    uint64_t module = 0;
    std::string path; // UTF-8; empty when the file could not be created

    std::array<uint8_t, kBytes> encode() const;
    static bool decode(std::span<const uint8_t> payload, SnapshotFileMessage& out);
};

// Sends one encoded message; 0 when queued (the MCT result convention).
using MessageSender
    = std::function<int(uint16_t destination, uint16_t code, std::span<const uint8_t> payload)>;
// MCT_SendMessage from source 0, key 0, flags 0.
MessageSender mctSender();
// Sends, retrying a refused send up to 51 times, 10 ms apart; true when queued.
bool sendWithRetries(
    const MessageSender& sender, uint16_t destination, uint16_t code, std::span<const uint8_t> payload);

class SnapshotSeries {
public:
    SnapshotSeries(uint16_t destinationModule, uint64_t moduleRef, MessageSender sender = mctSender());
    ~SnapshotSeries(); // removes the empty first file of a series that wrote nothing
    SnapshotSeries(const SnapshotSeries&) = delete;
    SnapshotSeries& operator=(const SnapshotSeries&) = delete;

    // StartSnapshotToFile: false for an empty folder, count or interval <= 0, a series
    // already armed, or a path that would not fit the message. Creates the folder.
    // The first file is claimed at once (created empty, only when it does not exist):
    // when it exists (another series, running or done, on the same name) "-2", "-3", ...
    // is appended to the name so nothing is overwritten.
    // The file type is accepted and ignored: the series is always BMP.
    bool start(int32_t snapshotId, std::string_view folder, std::string_view name, int32_t fileType,
        int32_t count, int32_t intervalMs);
    // WriteSnapshotBMP, on a decode thread. Always 0.
    int onPicture(const uint8_t* picture, int32_t width, int32_t height);
    // EndSnapshot: true when a series was armed (the caller removes the callback).
    bool end();

    bool armed() const { return armed_.load(); }
    bool done() const { return done_.load(); }
    int32_t intervalMs() const { return intervalMs_; }
    int32_t written() const { return written_.load(); }
    // The path of file n of the running series.
    std::filesystem::path fileOf(int32_t index) const;

    // Matches kernel::decode::SnapshotCallback; user is the SnapshotSeries.
    static void callback(const uint8_t* picture, int32_t width, int32_t height, void* user);

private:
    void dropClaim(); // under writeMutex_

    const uint16_t destination_;
    const uint64_t moduleRef_;
    MessageSender sender_;
    std::atomic<bool> armed_ { false };
    std::atomic<bool> done_ { false };
    std::atomic<int32_t> written_ { 0 };
    int32_t requested_ = 0;
    int32_t snapshotId_ = 0;
    int32_t intervalMs_ = 0;
    std::string base_; // folder + name, no index or extension
    bool claimed_ = false; // the empty first file is ours
    std::mutex writeMutex_; // one picture at a time when several decode threads call
};

// A picture stretched (nearest pixel) to targetWidth x targetHeight, BGR, top row first.
std::vector<uint8_t> stretchPicture(std::span<const uint8_t> picture, int32_t width, int32_t height,
    int32_t targetWidth, int32_t targetHeight);

// The single picture of the control's Snapshot: arm() with a sink and target size, set
// `callback` as the snapshot callback with interval 0, then waitDone().
class ImageSnapshot {
public:
    // Gets the stretched picture; false when it could not use it (the next picture is tried).
    using Sink = std::function<bool(std::span<const uint8_t> bgr, int32_t width, int32_t height)>;

    void arm(Sink sink, int32_t targetWidth, int32_t targetHeight);
    // DrawToDC: 0 when done (or already done), -1 when the sink refused or the sizes are unusable.
    int onPicture(const uint8_t* picture, int32_t width, int32_t height);
    // Waits while not done, checking every stepMs, at most `checks` times. Returns done.
    bool waitDone(int checks = 20, int stepMs = 100) const;
    bool done() const { return done_.load(); }

    static void callback(const uint8_t* picture, int32_t width, int32_t height, void* user);

private:
    std::mutex mutex_;
    Sink sink_;
    int32_t targetWidth_ = 0;
    int32_t targetHeight_ = 0;
    std::atomic<bool> done_ { false };
};

} // namespace kernel::stream::pictures
