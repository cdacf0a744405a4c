/*
 * Converts 8-bit 4:2:0 YUV to B, G, R, 255 pixels with BT.601 fixed-point math. YuvToBgrx picks
 * the limited- or full-range coefficients and, on x86-64 when the processor has AVX2, walks the
 * rows. Each output row gets its own luma row and the chroma row at half its index. A row is
 * converted 16 pixels per vector step, and the remainder goes through convertPixel. Without AVX2,
 * or on other platforms, it returns false and leaves the target untouched.
 */
#include "kernel/decode/YuvToBgrx.h"

#include <algorithm>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#define DV_YUV_X86 1
#endif

namespace kernel::decode {

namespace {

// BT.601 in 13-bit fixed point; outputs carry 4 fraction bits until the last rounding.
struct Coefficients {
    int16_t luma, offset, rv, gu, gv, bu;
};
constexpr Coefficients kLimited { 9535, 16, 13074, 3209, 6660, 16525 }; // 1.164, 1.596, .392, .813, 2.017
constexpr Coefficients kFull { 8192, 0, 11485, 2819, 5850, 14516 }; // 1, 1.402, .344, .714, 1.772

uint8_t clampByte(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// The same arithmetic for one pixel, for the end of a row.
void convertPixel(const Coefficients& k, int y, int u, int v, uint8_t* out)
{
    // The product carries 16 times the value. With limited range, y=235 gives (219*128*9535)>>16 =
    // 4078, and (4078+8)>>4 = 255; y=16 gives 0.
    const int yy = ((y - k.offset) * 128 * k.luma) >> 16;
    const int uu = (u - 128) * 128, vv = (v - 128) * 128;
    out[0] = clampByte((yy + ((uu * k.bu) >> 16) + 8) >> 4);
    out[1] = clampByte((yy - ((uu * k.gu) >> 16) - ((vv * k.gv) >> 16) + 8) >> 4);
    out[2] = clampByte((yy + ((vv * k.rv) >> 16) + 8) >> 4);
    out[3] = 255;
}

#if DV_YUV_X86
__attribute__((target("avx2"))) void convertRow(
    const Coefficients& k, const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out, int width)
{
    const __m256i luma = _mm256_set1_epi16(k.luma), offset = _mm256_set1_epi16(k.offset);
    const __m256i rv = _mm256_set1_epi16(k.rv), gu = _mm256_set1_epi16(k.gu), gv = _mm256_set1_epi16(k.gv);
    const __m256i bu = _mm256_set1_epi16(k.bu), half = _mm256_set1_epi16(128), round = _mm256_set1_epi16(8);
    const __m256i alpha = _mm256_set1_epi16(255);
    // Rows that start on 32 bytes go out with streaming stores.
    const bool stream = (reinterpret_cast<std::uintptr_t>(out) & 31) == 0;
    int x = 0;
    // A width of 20 takes one vector step and four scalar pixels; widths under 16 go entirely
    // through convertPixel. Each step reads 16 luma bytes and 8 bytes of each chroma plane.
    for (; x + 16 <= width; x += 16) {
        const __m256i ys = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x)));
        const __m128i u8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2));
        const __m128i v8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2));
        // Each chroma sample serves two pixels.
        const __m256i us = _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(u8, u8));
        const __m256i vs = _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(v8, v8));
        // mulhi keeps the high 16 bits of the product, the same >>16 as convertPixel. Values fit
        // int16 because (y - offset) * 128 is at most 255 * 128 = 32640.
        const __m256i yy = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(ys, offset), 7), luma);
        const __m256i uu = _mm256_slli_epi16(_mm256_sub_epi16(us, half), 7);
        const __m256i vv = _mm256_slli_epi16(_mm256_sub_epi16(vs, half), 7);
        const __m256i bSum = _mm256_add_epi16(yy, _mm256_mulhi_epi16(uu, bu));
        const __m256i gSum
            = _mm256_sub_epi16(_mm256_sub_epi16(yy, _mm256_mulhi_epi16(uu, gu)), _mm256_mulhi_epi16(vv, gv));
        const __m256i rSum = _mm256_add_epi16(yy, _mm256_mulhi_epi16(vv, rv));
        const __m256i b = _mm256_srai_epi16(_mm256_add_epi16(bSum, round), 4);
        const __m256i g = _mm256_srai_epi16(_mm256_add_epi16(gSum, round), 4);
        const __m256i r = _mm256_srai_epi16(_mm256_add_epi16(rSum, round), 4);
        // Packing and unpacking stay within 128-bit lanes: pixels 0-3, 8-11 and 4-7, 12-15.
        const __m256i br = _mm256_packus_epi16(b, r), ga = _mm256_packus_epi16(g, alpha);
        const __m256i bg = _mm256_unpacklo_epi8(br, ga), ra = _mm256_unpackhi_epi8(br, ga);
        const __m256i lo = _mm256_unpacklo_epi16(bg, ra), hi = _mm256_unpackhi_epi16(bg, ra);
        // Taking the low lanes of lo and hi, then their high lanes, puts pixels 0-7 in first and
        // 8-15 in second, in order.
        const __m256i first = _mm256_permute2x128_si256(lo, hi, 0x20);
        const __m256i second = _mm256_permute2x128_si256(lo, hi, 0x31);
        auto* to = reinterpret_cast<__m256i*>(out + std::ptrdiff_t(x) * 4);
        if (stream) {
            _mm256_stream_si256(to, first);
            _mm256_stream_si256(to + 1, second);
        } else {
            _mm256_storeu_si256(to, first);
            _mm256_storeu_si256(to + 1, second);
        }
    }
    for (; x < width; ++x)
        convertPixel(k, y[x], u[x / 2], v[x / 2], out + std::ptrdiff_t(x) * 4);
}

__attribute__((target("avx2"))) void convertRows(
    const Coefficients& k, const YuvPlanes& in, uint8_t* target, int stride, int width, int height)
{
    // Two output rows share each chroma row (row / 2). Offsets are computed in ptrdiff_t, so a row
    // index times a pitch is not limited to int.
    for (int row = 0; row < height; ++row)
        convertRow(k, in.data[0] + std::ptrdiff_t(row) * in.pitch[0],
            in.data[1] + std::ptrdiff_t(row / 2) * in.pitch[1],
            in.data[2] + std::ptrdiff_t(row / 2) * in.pitch[2], target + std::ptrdiff_t(row) * stride, width);
    _mm_sfence(); // the streamed rows are in memory before anyone is told of them
}
#endif

} // namespace

bool YuvToBgrx(const YuvPlanes& in, bool fullRange, uint8_t* target, int stride, int width, int height)
{
#if DV_YUV_X86
    // convertRows is compiled for AVX2, so this run-time check must come before any call to it.
    if (!__builtin_cpu_supports("avx2"))
        return false;
    convertRows(fullRange ? kFull : kLimited, in, target, stride, width, height);
    return true;
#else
    (void)in, (void)fullRange, (void)target, (void)stride, (void)width, (void)height;
    return false;
#endif
}

} // namespace kernel::decode
