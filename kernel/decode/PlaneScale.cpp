#include "kernel/decode/PlaneScale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#include <tmmintrin.h>
#define DV_PLANE_SCALE_X86 1
#endif

namespace kernel::decode {

namespace {

constexpr int kWeightOne = 256;
constexpr int kBlock = 16;
constexpr int kWindow = 32;
constexpr uint8_t kZero = 0x80; // a shuffle index that gives 0

// out[x] = (a[x] * (256 - w) + b[x] * w + 128) >> 8 over a whole row.
void blendRows(const uint8_t* a, const uint8_t* b, unsigned w, uint8_t* out, int n)
{
    int x = 0;
#if DV_PLANE_SCALE_X86
    const __m128i zero = _mm_setzero_si128();
    const __m128i wb = _mm_set1_epi16(static_cast<short>(w));
    const __m128i wa = _mm_set1_epi16(static_cast<short>(kWeightOne - w));
    const __m128i round = _mm_set1_epi16(128);
    for (; x + kBlock <= n; x += kBlock) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), wa),
                                             _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), wb)),
            round);
        const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), wa),
                                             _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), wb)),
            round);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
            _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
    }
#endif
    for (; x < n; ++x)
        out[x] = static_cast<uint8_t>((a[x] * (kWeightOne - w) + b[x] * w + 128) >> 8);
}

// out[x] = the rounded mean of a[x] and b[x].
void averageRows(const uint8_t* a, const uint8_t* b, uint8_t* out, int n)
{
    int x = 0;
#if DV_PLANE_SCALE_X86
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
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * x + kBlock));
        const __m128i even = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
        const __m128i odd = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_avg_epu8(even, odd));
    }
#endif
    for (; x < n; ++x)
        out[x] = static_cast<uint8_t>((in[2 * x] + in[2 * x + 1] + 1) >> 1);
}

#if DV_PLANE_SCALE_X86
bool haveShuffles()
{
    return __builtin_cpu_supports("ssse3");
}

__attribute__((target("ssse3"))) __m128i pick(
    __m128i low, __m128i high, const uint8_t* maskLow, const uint8_t* maskHigh)
{
    return _mm_or_si128(_mm_shuffle_epi8(low, _mm_loadu_si128(reinterpret_cast<const __m128i*>(maskLow))),
        _mm_shuffle_epi8(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(maskHigh))));
}
#else
bool haveShuffles()
{
    return false;
}
#endif

} // namespace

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
        if (w >= kWeightOne) {
            ++first;
            w = 0;
        }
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
    blocks_.assign(std::size_t(dstW / kBlock), Block {});
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        Block& k = blocks_[b];
        const std::size_t first = b * kBlock;
        const int start = columns_.index[first];
        // The next sample of the block's last one must lie in the window.
        if (columns_.index[first + kBlock - 1] + 1 - start >= kWindow)
            continue;
        k.start = start;
        for (std::size_t i = 0; i < std::size_t(kBlock); ++i) {
            const int at = columns_.index[first + i] - start;
            const int next = at + 1;
            k.firstLow[i] = at < kBlock ? uint8_t(at) : kZero;
            k.firstHigh[i] = at >= kBlock ? uint8_t(at - kBlock) : kZero;
            k.nextLow[i] = next < kBlock ? uint8_t(next) : kZero;
            k.nextHigh[i] = next >= kBlock ? uint8_t(next - kBlock) : kZero;
            k.weight[i] = columns_.weight[first + i];
        }
    }
}

#if DV_PLANE_SCALE_X86
__attribute__((target("ssse3"))) void PlaneScale::scaleBlocks(const uint8_t* line, uint8_t* out) const
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(kWeightOne);
    const __m128i round = _mm_set1_epi16(128);
    int x = 0;
    for (const Block& k : blocks_) {
        if (k.start < 0) {
            scaleSamples(line, out, x, x + kBlock);
        } else {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + k.start));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + k.start + kBlock));
            const __m128i a = pick(low, high, k.firstLow.data(), k.firstHigh.data());
            const __m128i b = pick(low, high, k.nextLow.data(), k.nextHigh.data());
            const __m128i wLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k.weight.data()));
            const __m128i wHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k.weight.data() + 8));
            const __m128i lo = _mm_add_epi16(
                _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_sub_epi16(one, wLo)),
                    _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wLo)),
                round);
            const __m128i hi = _mm_add_epi16(
                _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_sub_epi16(one, wHi)),
                    _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wHi)),
                round);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
        }
        x += kBlock;
    }
}
#endif

void PlaneScale::scaleSamples(const uint8_t* line, uint8_t* out, int from, int to) const
{
    for (int x = from; x < to; ++x) {
        const uint8_t* p = line + columns_.index[std::size_t(x)];
        const unsigned w = columns_.weight[std::size_t(x)];
        out[x] = static_cast<uint8_t>((p[0] * (kWeightOne - w) + p[1] * w + 128) >> 8);
    }
}

void PlaneScale::scaleRow(const uint8_t* line, uint8_t* out) const
{
    int done = 0;
#if DV_PLANE_SCALE_X86
    if (shuffles_) {
        scaleBlocks(line, out);
        done = static_cast<int>(blocks_.size()) * kBlock;
    }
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
        line_.assign(std::size_t(srcW) + kWindow + 1, 0);
        half_.assign(std::size_t(lineW_) + kWindow + 1, 0);
        shuffles_ = haveShuffles();
    }
    if (srcH != srcH_ || dstH != dstH_) {
        // Likewise rows: a shrink to less than half blends means of row pairs.
        halveRows_ = srcH >= 2 * dstH && srcH >= 2;
        rows_ = axis(halveRows_ ? srcH / 2 : srcH, dstH);
    }
    if (halveRows_ && pairs_.size() < 2 * (std::size_t(srcW) + kWindow + 1))
        pairs_.assign(2 * (std::size_t(srcW) + kWindow + 1), 0);
    srcW_ = srcW;
    srcH_ = srcH;
    dstW_ = dstW;
    dstH_ = dstH;

    uint8_t* line = line_.data();
    uint8_t* pairA = pairs_.data();
    uint8_t* pairB = pairs_.data() + pairs_.size() / 2;
    for (int y = 0; y < dstH; ++y) {
        const int first = rows_.index[std::size_t(y)];
        const unsigned w = rows_.weight[std::size_t(y)];
        if (halveRows_) {
            const uint8_t* r0 = src + std::ptrdiff_t(2 * first) * srcStride;
            if (w == 0) {
                averageRows(r0, r0 + srcStride, line, srcW);
            } else {
                averageRows(r0, r0 + srcStride, pairA, srcW);
                averageRows(r0 + 2 * srcStride, r0 + 3 * srcStride, pairB, srcW);
                blendRows(pairA, pairB, w, line, srcW);
            }
        } else {
            const uint8_t* r0 = src + std::ptrdiff_t(first) * srcStride;
            if (w == 0)
                std::memcpy(line, r0, std::size_t(srcW));
            else
                blendRows(r0, r0 + srcStride, w, line, srcW);
        }
        const uint8_t* row = line;
        if (halve_) {
            halveRow(line, half_.data(), lineW_);
            row = half_.data();
        }
        // The last sample repeats, for the next-sample reads at the right edge.
        std::memset(const_cast<uint8_t*>(row) + lineW_, row[lineW_ - 1], kWindow + 1);
        scaleRow(row, dst + std::ptrdiff_t(y) * dstStride);
    }
}

} // namespace kernel::decode
