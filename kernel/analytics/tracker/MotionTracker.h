#pragma once
// Follows moving objects of one channel from picture to picture: a reduced grey plane, a
// two-level background per pixel, foreground blocks of 4 x 4 plane pixels labelled into
// blobs, and up to 128 tracks that the tripwire lines are tested against.
#include <array>
#include <cstdint>
#include <vector>

namespace kernel::analytics::tracker {

inline constexpr int kMaxBlobs = 128;
inline constexpr int kMaxTracks = 128;
inline constexpr int kMaxLabelBlocks = 19200;
inline constexpr int kTrackLines = 3;

struct MotionBlob {
    bool active = false;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t centreX = 0, centreY = 0, meanX = 0, meanY = 0;
    int32_t blockCount = 0;
    int32_t width = 0, height = 0, area = 0;
};

struct MotionTrack {
    bool active = false;
    MotionBlob blob;
    int32_t positionX = 0, positionY = 0;
    std::array<uint8_t, kTrackLines> lineFlags {};
    int32_t firstFrame = 0;
    int32_t missCount = 0;
};

struct MotionTracker {
    bool ready = false;
    int32_t frameCount = 0;
    int32_t width = 0, height = 0;
    int32_t hShift = 0, vShift = 0;
    int32_t planeWidth = 0, planeHeight = 0, planePixels = 0;
    int32_t cycleCount = 0;
    int32_t blockColumns = 0, blockRows = 0, blockCount = 0;
    int32_t usedWidth = 0, usedHeight = 0;
    std::vector<uint32_t> blockSums;
    std::vector<uint8_t> current, background, background2, foreground, strong, threshold, strongThreshold;
    int32_t blobCount = 0;
    std::array<MotionBlob, kMaxBlobs> blobs {};
    int32_t trackCount = 0;
    std::array<MotionTrack, kMaxTracks> tracks {};
    std::vector<int> liveTracks; // indexes into tracks, in list order

    // Picture sample offsets (bytes) of the reduction, clamped into the picture.
    std::vector<int32_t> sampleX0, sampleX1, sampleX2, sampleX3;
    std::vector<std::size_t> sampleY0, sampleY1;
};

// 1 set up, 0 for a negative size (or when memory ran out: the tracker stays not ready).
int itl_md_init(int32_t height, int32_t width, MotionTracker& t);
int itl_md_release(MotionTracker& t);
int itl_md_reinit(MotionTracker& t, int32_t width, int32_t height);
// One step on a picture of the tracker's size; 0 when not ready or no picture.
int itl_md_process(MotionTracker& t, const uint8_t* picture);

// The live tracks in list order.
int itl_md_track_count(const MotionTracker& t);
MotionTrack* itl_md_track(MotionTracker& t, int index);

} // namespace kernel::analytics::tracker
