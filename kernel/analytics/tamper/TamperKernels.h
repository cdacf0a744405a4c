#pragma once
// Per-channel context of the malicious-attack (tamper) analysis: a reduced, smoothed grey
// plane, its edge-strength plane, the mask of textured blocks of a grid of at most
// 16 x 12 blocks, and the thresholds that the sensitivity gives.
#include <atomic>
#include <cstdint>
#include <span>

namespace kernel::analytics::tamper {

inline constexpr int kMaxBlocks = 192;

enum TamperState : uint8_t {
    kStateEmpty = 0,
    kStateSized = 1,
    kStateReady = 2,
    kStateWorking = 3,
    kStateFailed = 4,
};

struct TamperContext {
    // The only guard of the context: operations that change the memory wait (bounded)
    // while another thread holds it in kStateWorking.
    std::atomic<uint8_t> state { kStateEmpty };
    int32_t format = 0;
    int32_t frameCounter = 0;
    int32_t width = 0, height = 0, rowBytes = 0;
    int32_t hShift = 0, vShift = 0;
    int32_t blockRows = 0, blocksPerRow = 0, blockCount = 0;
    int32_t planeWidth = 0, planeHeight = 0, planePixels = 0;
    int32_t log2BlockWidth = 0, log2BlockHeight = 0;
    int32_t blockWidth = 0, blockHeight = 0;
    int32_t sensitivityLevel = 50;
    int32_t changedBlockThreshold = 0;
    int32_t blockPixelThreshold = 0;
    int32_t textureThreshold = 0;
    int32_t alarmCounter = 0, quietCounter = 0, refreshCounter = 0;
    int32_t texturedCount = 0;
    // Views into the attached buffer (blockCount + 5 x planePixels bytes).
    std::span<uint8_t> texturedMask, reference, grey, current, mean, spread;
};

// Sizes the context for a picture; adds the buffer size to `size`. False when the
// context is ready or working, the format has no picture bits, or the grid does not fit.
bool itl_ma_size(int32_t width, int32_t format, TamperContext& c, int32_t height, std::size_t& size);
bool itl_ma_attach(TamperContext& c, std::span<uint8_t> buffer);
bool itl_ma_reset(TamperContext& c);
bool itl_ma_resize(TamperContext& c, int32_t width, int32_t height, std::size_t& size);
int itl_ma_edge_plane(TamperContext& c, const uint8_t* picture);
int itl_ma_texture_mask(TamperContext& c);
bool itl_ma_set_sensitivity(int32_t sensitivity, TamperContext& c);

} // namespace kernel::analytics::tamper
