/*
 * Scales one 8-bit plane bilinearly. When the widths or heights change, Run rebuilds per-output
 * index and weight tables for rows and columns, and the precomputed shuffle blocks for columns;
 * otherwise it reuses them. For each output row it forms one source-width line, by copying a row,
 * blending two rows, or first averaging row pairs when shrinking below half. It then optionally
 * halves that line's columns, pads its end with the last sample, and scales it across. The column
 * pass uses SSSE3 or AVX2 shuffles where the CPU has them. Leftover columns, and blocks whose
 * sources exceed a 32-byte window, are blended one sample at a time.
 */
#include "kernel/decode/PlaneScale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#define DV_PLANE_SCALE_X86 1
#endif

namespace kernel::decode {

namespace {

// Weights in 64ths: a pair of them and a pair of samples make one multiply-add of bytes
// (the sum stays below 2^15), and a sixty-fourth of a sample is finer than a pane shows.
constexpr int kWeightBits = 6;
// Weights run from 0 to 63 for the next sample; 64 is the whole of one sample.
constexpr int kWeightOne = 1 << kWeightBits;
// Half the divisor: adding it before the shift rounds to nearest instead of down.
constexpr int kRound = kWeightOne / 2;
// Output samples per block, and bytes per 128-bit vector.
constexpr int kBlock = 16;
// Source bytes loaded per block (two 16-byte vectors). It is also the padding, beyond one byte,
// after each line.
constexpr int kWindow = 32;
constexpr uint8_t kZero = 0x80; // a shuffle index that gives 0
constexpr int kAhead = 3; // output rows whose source rows are fetched ahead

// Example: a=100, b=200, w=16 gives (100*48 + 200*16 + 32) >> 6 = 8032 >> 6 = 125.
uint8_t blend(unsigned a, unsigned b, unsigned w)
{
    return static_cast<uint8_t>((a * (kWeightOne - w) + b * w + kRound) >> kWeightBits);
}

#if DV_PLANE_SCALE_X86
bool haveShuffles()
{
    return __builtin_cpu_supports("ssse3");
}

bool haveWideVectors()
{
    return __builtin_cpu_supports("avx2");
}

// Two bytes of weights for one multiply-add: the first sample's, then the next one's.
int16_t weightPair(unsigned w)
{
    // The low byte pairs with a[x] and the high byte with b[x], matching the interleave order.
    // maddubs reads the weights as signed bytes, and 64 still fits. The largest sum, 255*64 =
    // 16320, stays below the 16-bit saturation limit.
    return static_cast<int16_t>((kWeightOne - w) | (w << 8));
}

// Returns how many leading bytes it blended; the caller finishes the rest one by one.
__attribute__((target("avx2"))) int blendRowsWide(
    const uint8_t* a, const uint8_t* b, unsigned w, uint8_t* out, int n)
{
    const __m256i weights = _mm256_set1_epi16(weightPair(w));
    const __m256i round = _mm256_set1_epi16(kRound);
    int x = 0;
    // For n=100 this runs three times, returns 96, and leaves 4 bytes for the scalar tail.
    for (; x + 2 * kBlock <= n; x += 2 * kBlock) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
        // Interleaving va and vb puts each a[x], b[x] pair side by side, so one multiply-add gives
        // a*(64-w) + b*w per 16-bit lane.
        const __m256i lo = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(va, vb), weights), round),
            kWeightBits);
        const __m256i hi = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(va, vb), weights), round),
            kWeightBits);
        // Unpacking and packing both work within 128-bit lanes: the order comes back.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(lo, hi));
    }
    return x;
}

__attribute__((target("ssse3"))) int blendRowsShuffled(
    const uint8_t* a, const uint8_t* b, unsigned w, uint8_t* out, int n)
{
    const __m128i weights = _mm_set1_epi16(weightPair(w));
    const __m128i round = _mm_set1_epi16(kRound);
    int x = 0;
    for (; x + kBlock <= n; x += kBlock) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        const __m128i lo = _mm_srli_epi16(
            _mm_add_epi16(_mm_maddubs_epi16(_mm_unpacklo_epi8(va, vb), weights), round), kWeightBits);
        const __m128i hi = _mm_srli_epi16(
            _mm_add_epi16(_mm_maddubs_epi16(_mm_unpackhi_epi8(va, vb), weights), round), kWeightBits);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
    }
    return x;
}
#else
bool haveShuffles()
{
    return false;
}

bool haveWideVectors()
{
    return false;
}
#endif

// out[x] = a[x] and b[x] weighted (64 - w) : w over a whole row.
void blendRows(const uint8_t* a, const uint8_t* b, unsigned w, uint8_t* out, int n, int vectors)
{
    int x = 0;
#if DV_PLANE_SCALE_X86
    // 2 uses 32-byte AVX2 blocks, 1 uses 16-byte SSSE3 blocks, 0 uses scalar only. The tail loop
    // below finishes whatever the vector code returned short of n.
    if (vectors >= 2)
        x = blendRowsWide(a, b, w, out, n);
    else if (vectors == 1)
        x = blendRowsShuffled(a, b, w, out, n);
#else
    (void)vectors;
#endif
    for (; x < n; ++x)
        out[x] = blend(a[x], b[x], w);
}

// out[x] = the rounded mean of a[x] and b[x].
void averageRows(const uint8_t* a, const uint8_t* b, uint8_t* out, int n)
{
    int x = 0;
#if DV_PLANE_SCALE_X86
    // _mm_avg_epu8 computes (a+b+1)>>1, the same as the scalar tail. It is SSE2, which every
    // x86-64 processor has, so no target attribute or CPU check is needed.
    for (; x + kBlock <= n; x += kBlock)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
            _mm_avg_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x)),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x))));
#endif
    for (; x < n; ++x)
        out[x] = static_cast<uint8_t>((a[x] + b[x] + 1) >> 1);
}

// out[x] = the rounded mean of in[2x] and in[2x + 1].
void halveRow(const uint8_t* in, uint8_t* out, int n)
{
    int x = 0;
#if DV_PLANE_SCALE_X86
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (; x + kBlock <= n; x += kBlock) {
        // Each 16 outputs read 32 input bytes: in[2x] through in[2x+31].
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * x + kBlock));
        // Masking with 0x00FF keeps the even bytes of each 16-bit lane, and the shift below keeps
        // the odd ones. Both stay at or below 255, so packus loses nothing.
        const __m128i even = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
        const __m128i odd = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_avg_epu8(even, odd));
    }
#endif
    for (; x < n; ++x)
        out[x] = static_cast<uint8_t>((in[2 * x] + in[2 * x + 1] + 1) >> 1);
}

#if DV_PLANE_SCALE_X86
__attribute__((target("ssse3"))) __m128i pick(
    __m128i low, __m128i high, const uint8_t* maskLow, const uint8_t* maskHigh)
{
    // Every output byte takes its value from one vector, while the other's mask byte 0x80 yields
    // zero there, so the OR merges them.
    return _mm_or_si128(_mm_shuffle_epi8(low, _mm_loadu_si128(reinterpret_cast<const __m128i*>(maskLow))),
        _mm_shuffle_epi8(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(maskHigh))));
}
#endif

} // namespace

// Example, from=10, to=4. Sample 0 gives s=0.75, so index 0 and weight 48. Sample 3 gives s=8.25,
// so index 8 and weight 16. Indices never decrease as i grows.
PlaneScale::Axis PlaneScale::axis(int from, int to)
{
    Axis a;
    a.index.resize(std::size_t(to));
    a.weight.resize(std::size_t(to));
    for (int i = 0; i < to; ++i) {
        // Sample centres line up: output sample i sits at source (i + 0.5) * from / to.
        const double s = std::max(0.0, (i + 0.5) * from / to - 0.5);
        int first = static_cast<int>(s);
        int w = static_cast<int>(std::lround((s - first) * kWeightOne));
        // A fraction that rounds up to a whole sample moves on to the next sample.
        if (w >= kWeightOne) {
            ++first;
            w = 0;
        }
        // At or past the last sample, the weight is 0, so the next sample, read from the line's
        // padding, never counts.
        if (first >= from - 1) {
            first = from - 1;
            w = 0;
        }
        a.index[std::size_t(i)] = first;
        a.weight[std::size_t(i)] = static_cast<uint16_t>(w);
    }
    return a;
}

void PlaneScale::prepareColumns(int lineW, int dstW)
{
    columns_ = axis(lineW, dstW);
    // Columns beyond the last whole block of 16 are left to scaleSamples. Blocks start at -1 until
    // they pass the window test.
    blocks_.assign(std::size_t(dstW / kBlock), Block {});
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        Block& k = blocks_[b];
        const std::size_t first = b * kBlock;
        const int start = columns_.index[first];
        // The next sample of the block's last one must lie in the window.
        if (columns_.index[first + kBlock - 1] + 1 - start >= kWindow)
            continue;
        k.start = start;
        // Byte 2i of a half picks sample i's first source sample, byte 2i + 1 the next one:
        // one multiply-add with the weight pairs then blends eight samples.
        for (std::size_t i = 0; i < std::size_t(kBlock); ++i) {
            // Offset within the window, 0 to 30. Its next sample, at+1, is at most 31.
            const int at = columns_.index[first + i] - start;
            auto& half = i < 8 ? k.lowHalf : k.highHalf;
            const std::size_t j = 2 * (i % 8);
            for (const auto& [byte, sample] : { std::pair { j, at }, std::pair { j + 1, at + 1 } }) {
                // Offsets 0 to 15 come from the window's low vector and 16 to 31 from its high
                // one. In each mask, the other side gets 0x80 and reads as zero.
                half.fromLow[byte] = sample < kBlock ? uint8_t(sample) : kZero;
                half.fromHigh[byte] = sample >= kBlock ? uint8_t(sample - kBlock) : kZero;
            }
            const unsigned w = columns_.weight[first + i];
            // These are signed bytes because maddubs takes its second operand as signed. 64 fits.
            half.weights[j] = static_cast<int8_t>(kWeightOne - w);
            half.weights[j + 1] = static_cast<int8_t>(w);
        }
    }
    // Two neighbouring blocks side by side, for 32-byte vectors: each keeps its own window.
    blockPairs_.assign(blocks_.size() / 2, Pair {});
    for (std::size_t p = 0; p < blockPairs_.size(); ++p) {
        Pair& pair = blockPairs_[p];
        for (std::size_t b = 0; b < 2; ++b) {
            const Block& k = blocks_[2 * p + b];
            pair.start[b] = k.start;
            // Block b goes into bytes 16b to 16b+15, its own 128-bit lane. The AVX2 byte shuffle
            // indexes within each lane, so the 0-15 indices work unchanged.
            const auto place = [b](auto& to, const auto& from) {
                std::copy(from.begin(), from.end(), to.begin() + std::ptrdiff_t(b * from.size()));
            };
            place(pair.lowHalf.fromLow, k.lowHalf.fromLow);
            place(pair.lowHalf.fromHigh, k.lowHalf.fromHigh);
            place(pair.lowHalf.weights, k.lowHalf.weights);
            place(pair.highHalf.fromLow, k.highHalf.fromLow);
            place(pair.highHalf.fromHigh, k.highHalf.fromHigh);
            place(pair.highHalf.weights, k.highHalf.weights);
        }
    }
}

#if DV_PLANE_SCALE_X86
namespace {

__attribute__((target("ssse3"))) __m128i blendHalf(__m128i low, __m128i high, const auto& half)
{
    const __m128i pairs = pick(low, high, half.fromLow.data(), half.fromHigh.data());
    const __m128i weights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(half.weights.data()));
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_maddubs_epi16(pairs, weights), _mm_set1_epi16(kRound)), kWeightBits);
}

__attribute__((target("avx2"))) __m256i loadWide(const void* bytes)
{
    return _mm256_loadu_si256(static_cast<const __m256i*>(bytes));
}

__attribute__((target("avx2"))) __m256i blendHalfWide(__m256i low, __m256i high, const auto& half)
{
    const __m256i pairs = _mm256_or_si256(_mm256_shuffle_epi8(low, loadWide(half.fromLow.data())),
        _mm256_shuffle_epi8(high, loadWide(half.fromHigh.data())));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(pairs, loadWide(half.weights.data())),
                                 _mm256_set1_epi16(kRound)),
        kWeightBits);
}

__attribute__((target("avx2"))) __m256i windows(const uint8_t* first, const uint8_t* second)
{
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)), 1);
}

} // namespace

__attribute__((target("ssse3"))) void PlaneScale::scaleBlock(
    const uint8_t* line, uint8_t* out, std::size_t b) const
{
    const Block& k = blocks_[b];
    const int x = int(b) * kBlock;
    // The block failed the window test in prepareColumns.
    if (k.start < 0) {
        scaleSamples(line, out, x, x + kBlock);
        return;
    }
    // The window reads line[start] through line[start+31]. start is at most lineW_-1, so the reads
    // stay within the 33 padding bytes Run writes after the line.
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + k.start));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + k.start + kBlock));
    // lowHalf yields outputs 0-7 and highHalf yields outputs 8-15 as 16-bit values. packus
    // concatenates them into the block's 16 bytes in order.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
        _mm_packus_epi16(blendHalf(low, high, k.lowHalf), blendHalf(low, high, k.highHalf)));
}

__attribute__((target("ssse3"))) void PlaneScale::scaleBlocks(const uint8_t* line, uint8_t* out) const
{
    for (std::size_t b = 0; b < blocks_.size(); ++b)
        scaleBlock(line, out, b);
}

__attribute__((target("avx2"))) void PlaneScale::scaleBlocksWide(const uint8_t* line, uint8_t* out) const
{
    for (std::size_t p = 0; p < blockPairs_.size(); ++p) {
        const Pair& pair = blockPairs_[p];
        // scaleBlock itself falls back to per-sample blending for whichever block failed the
        // window test.
        if (pair.start[0] < 0 || pair.start[1] < 0) {
            scaleBlock(line, out, 2 * p);
            scaleBlock(line, out, 2 * p + 1);
            continue;
        }
        // Lane 0 holds block 2p's window and lane 1 holds block 2p+1's.
        const __m256i low = windows(line + pair.start[0], line + pair.start[1]);
        const __m256i high = windows(line + pair.start[0] + kBlock, line + pair.start[1] + kBlock);
        // Packing works within each 128-bit lane: a lane holds one block's 16 samples.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + p * 2 * kBlock),
            _mm256_packus_epi16(
                blendHalfWide(low, high, pair.lowHalf), blendHalfWide(low, high, pair.highHalf)));
    }
    if (blocks_.size() % 2 != 0)
        scaleBlock(line, out, blocks_.size() - 1);
}
#endif

void PlaneScale::scaleSamples(const uint8_t* line, uint8_t* out, int from, int to) const
{
    for (int x = from; x < to; ++x) {
        const uint8_t* p = line + columns_.index[std::size_t(x)];
        out[x] = blend(p[0], p[1], columns_.weight[std::size_t(x)]);
    }
}

void PlaneScale::scaleRow(const uint8_t* line, uint8_t* out) const
{
    int done = 0;
#if DV_PLANE_SCALE_X86
    // shuffles_ marks the first blocks*16 columns done. The remaining columns, or all of them
    // without shuffles, go through scaleSamples.
    if (vectors_ >= 2)
        scaleBlocksWide(line, out);
    else if (shuffles_)
        scaleBlocks(line, out);
    if (shuffles_)
        done = static_cast<int>(blocks_.size()) * kBlock;
#endif
    scaleSamples(line, out, done, dstW_);
}

void PlaneScale::Run(
    const uint8_t* src, int srcStride, int srcW, int srcH, uint8_t* dst, int dstStride, int dstW, int dstH)
{
    if (srcW != srcW_ || dstW != dstW_) {
        // A shrink to less than half first averages column pairs, so that every source
        // column counts and the blocks' windows hold their samples.
        halve_ = srcW >= 2 * dstW && srcW >= 2;
        lineW_ = halve_ ? srcW / 2 : srcW;
        prepareColumns(lineW_, dstW);
        // Both line_ and half_ hold 33 bytes more than the line they receive, for the end padding
        // and the window reads.
        line_.assign(std::size_t(srcW) + kWindow + 1, 0);
        half_.assign(std::size_t(lineW_) + kWindow + 1, 0);
        // The CPU is only queried when the widths change.
        shuffles_ = haveShuffles();
        vectors_ = haveWideVectors() ? 2 : shuffles_ ? 1 : 0;
    }
    if (srcH != srcH_ || dstH != dstH_) {
        // Likewise rows: a shrink to less than half blends means of row pairs.
        halveRows_ = srcH >= 2 * dstH && srcH >= 2;
        // When halved, the row indices count row pairs. The loop turns them into source rows by
        // multiplying by 2.
        rows_ = axis(halveRows_ ? srcH / 2 : srcH, dstH);
    }
    // Grows but never shrinks. Its first half receives one pair's means and its second half the
    // next pair's.
    if (halveRows_ && pairs_.size() < 2 * (std::size_t(srcW) + kWindow + 1))
        pairs_.assign(2 * (std::size_t(srcW) + kWindow + 1), 0);
    srcW_ = srcW;
    srcH_ = srcH;
    dstW_ = dstW;
    dstH_ = dstH;

    uint8_t* line = line_.data();
    uint8_t* pairA = pairs_.data();
    uint8_t* pairB = pairs_.data() + pairs_.size() / 2;
    const int step = halveRows_ ? 2 : 1;
    for (int y = 0; y < dstH; ++y) {
        const int first = rows_.index[std::size_t(y)];
        const unsigned w = rows_.weight[std::size_t(y)];
#if DV_PLANE_SCALE_X86
        // The picture comes from another core's cache or memory: the rows a few output
        // rows ahead are asked for now, so the blends below do not wait for them.
        if (y + kAhead < dstH) {
            // The rows this output row will read a few rows on: 2 rows without halving, 4 with it.
            // They are clamped to the last row, and one prefetch covers each 64-byte cache line.
            const int ahead = rows_.index[std::size_t(y + kAhead)] * step;
            for (int r = 0; r < 2 * step; ++r) {
                const uint8_t* row = src + std::ptrdiff_t(std::min(ahead + r, srcH - 1)) * srcStride;
                for (int x = 0; x < srcW; x += 64)
                    _mm_prefetch(reinterpret_cast<const char*>(row + x), _MM_HINT_T0);
            }
        }
#endif
        if (halveRows_) {
            const uint8_t* r0 = src + std::ptrdiff_t(2 * first) * srcStride;
            // With a zero weight only one pair counts, so its mean goes straight into line. The
            // axis gives a nonzero weight only when the next pair exists, so reading rows up to
            // 2*first+3 stays inside the picture.
            if (w == 0) {
                averageRows(r0, r0 + srcStride, line, srcW);
            } else {
                averageRows(r0, r0 + srcStride, pairA, srcW);
                averageRows(r0 + 2 * srcStride, r0 + 3 * srcStride, pairB, srcW);
                blendRows(pairA, pairB, w, line, srcW, vectors_);
            }
        } else {
            const uint8_t* r0 = src + std::ptrdiff_t(first) * srcStride;
            // A zero weight copies the row. This also avoids reading the row below, which does not
            // exist when first is the last row.
            if (w == 0)
                std::memcpy(line, r0, std::size_t(srcW));
            else
                blendRows(r0, r0 + srcStride, w, line, srcW, vectors_);
        }
        const uint8_t* row = line;
        if (halve_) {
            halveRow(line, half_.data(), lineW_);
            row = half_.data();
        }
        // The last sample repeats, for the next-sample reads at the right edge.
        std::memset(const_cast<uint8_t*>(row) + lineW_, row[lineW_ - 1], kWindow + 1);
        // The scaled row goes into output row y of dst.
        scaleRow(row, dst + std::ptrdiff_t(y) * dstStride);
    }
}

} // namespace kernel::decode
