#pragma once
// Bilinear shrinking and growing of one 8-bit picture plane for the panes: rows blended
// first, a whole row at a time, then columns in blocks of 16 with byte shuffles. The codec
// library's own scaled path costs more per pane picture than decoding the picture does.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kernel::decode {

class PlaneScale {
public:
    // Scales src (srcW x srcH, rows srcStride apart) to dst (dstW x dstH, rows dstStride
    // apart); all sizes above 0.
    void Run(const uint8_t* src, int srcStride, int srcW, int srcH, uint8_t* dst, int dstStride, int dstW,
        int dstH);

private:
    // For each output sample: the first source sample and the weight of the next (of 64).
    struct Axis {
        std::vector<int32_t> index;
        std::vector<uint16_t> weight;
    };
    static Axis axis(int from, int to);

    // Eight output samples: shuffles that pick each one's two source samples side by side
    // from the window's low and high 16 bytes, and their weight pairs.
    struct Half {
        std::array<uint8_t, 16> fromLow {}, fromHigh {};
        std::array<int8_t, 16> weights {};
    };
    // A block of 16 output samples picked from a 32-byte window of the source row.
    struct Block {
        int32_t start = -1; // first byte of the window; -1: the block is done sample by sample
        Half lowHalf, highHalf;
    };
    void prepareColumns(int lineW, int dstW);
    void scaleRow(const uint8_t* line, uint8_t* out) const;
    void scaleBlock(const uint8_t* line, uint8_t* out, std::size_t block) const; // with byte shuffles
    void scaleBlocks(const uint8_t* line, uint8_t* out) const;
    void scaleBlocksWide(const uint8_t* line, uint8_t* out) const; // two blocks at a time
    void scaleSamples(const uint8_t* line, uint8_t* out, int from, int to) const;

    int srcW_ = 0, srcH_ = 0, dstW_ = 0, dstH_ = 0;
    bool halve_ = false; // columns averaged in pairs first: a shrink to less than half
    bool halveRows_ = false; // rows likewise
    int lineW_ = 0;
    Axis columns_;
    Axis rows_;
    std::vector<Block> blocks_;
    // Blocks 2p and 2p + 1 laid out for 32-byte vectors.
    struct WideHalf {
        std::array<uint8_t, 32> fromLow {}, fromHigh {};
        std::array<int8_t, 32> weights {};
    };
    struct Pair {
        std::array<int32_t, 2> start { -1, -1 };
        WideHalf lowHalf, highHalf;
    };
    std::vector<Pair> blockPairs_;
    std::vector<uint8_t> line_; // one blended source row, room for the window reads
    std::vector<uint8_t> half_;
    std::vector<uint8_t> pairs_; // two rows of row-pair means
    bool shuffles_ = false;
    int vectors_ = 0; // row blends: 0 plain, 1 with byte multiply-adds, 2 also 32 bytes wide
};

} // namespace kernel::decode
