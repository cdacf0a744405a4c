/*
 * Runs the G.726 ADPCM coder at 2 to 5 bits per code over one G726State. Each call estimates the
 * signal from six past quantized differences and two past reconstructed values, and takes a step
 * size from the fast and slow scale factors. The encoder quantizes the sample's difference from
 * the estimate in a log domain, while the decoder takes the code as given. Both then run adapt,
 * which reconstructs the difference and calls update to move scale factors, coefficients,
 * histories and speed control. Encoder and decoder states stay equal only while both see the same
 * codes from the same starting state.
 */
#include "kernel/audio/codecs/G726.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>

namespace kernel::audio::codecs {

namespace {

// Tables of the standard per rate: quantizer decision levels, inverse quantizer
// log magnitudes, scale-factor multipliers (already scaled by 32) and speed-control values.
struct RateTables {
    std::span<const int> decision; // levels of the positive half
    std::span<const int> dqln;
    std::span<const int> wi;
    std::span<const int> fi;
};

constexpr int kQ16[] = { 261 };
constexpr int kDqln16[] = { 116, 365, 365, 116 };
constexpr int kWi16[] = { -704, 14048, 14048, -704 };
constexpr int kFi16[] = { 0, 0xE00, 0xE00, 0 };

constexpr int kQ24[] = { 8, 218, 331 };
constexpr int kDqln24[] = { -2048, 135, 273, 373, 373, 273, 135, -2048 };
constexpr int kWi24[] = { -128, 960, 4384, 18624, 18624, 4384, 960, -128 };
constexpr int kFi24[] = { 0, 0x200, 0x400, 0xE00, 0xE00, 0x400, 0x200, 0 };

constexpr int kQ32[] = { -124, 80, 178, 246, 300, 349, 400 };
constexpr int kDqln32[] = { -2048, 4, 135, 213, 273, 323, 373, 425, 425, 373, 323, 273, 213, 135, 4, -2048 };
constexpr int kWi32[]
    = { -384, 576, 1312, 2048, 3584, 6336, 11360, 35904, 35904, 11360, 6336, 3584, 2048, 1312, 576, -384 };
constexpr int kFi32[]
    = { 0, 0, 0, 0x200, 0x200, 0x200, 0x600, 0xE00, 0xE00, 0x600, 0x200, 0x200, 0x200, 0, 0, 0 };

constexpr int kQ40[] = { -122, -16, 68, 139, 198, 250, 298, 339, 378, 413, 445, 475, 502, 526, 548 };
constexpr int kDqln40[] = { -2048, -66, 28, 104, 169, 224, 274, 318, 358, 395, 429, 459, 488, 514, 539, 566,
    566, 539, 514, 488, 459, 429, 395, 358, 318, 274, 224, 169, 104, 28, -66, -2048 };
constexpr int kWi40[]
    = { 448, 448, 768, 1248, 1280, 1312, 1856, 3200, 4512, 5728, 7008, 8960, 11456, 14080, 16928, 22272,
          22272, 16928, 14080, 11456, 8960, 7008, 5728, 4512, 3200, 1856, 1312, 1280, 1248, 768, 448, 448 };
constexpr int kFi40[] = { 0, 0, 0, 0, 0, 0x200, 0x200, 0x200, 0x200, 0x200, 0x400, 0x600, 0x800, 0xA00, 0xC00,
    0xC00, 0xC00, 0xC00, 0xA00, 0x800, 0x600, 0x400, 0x200, 0x200, 0x200, 0x200, 0x200, 0, 0, 0, 0, 0 };

// Bit counts other than 2, 3 and 5 fall to the 32 kbit/s tables; the public entry points clamp
// bits to 2..5, so 4 lands there.
const RateTables& tablesFor(int bits)
{
    static const RateTables t16 { kQ16, kDqln16, kWi16, kFi16 };
    static const RateTables t24 { kQ24, kDqln24, kWi24, kFi24 };
    static const RateTables t32 { kQ32, kDqln32, kWi32, kFi32 };
    static const RateTables t40 { kQ40, kDqln40, kWi40, kFi40 };
    switch (bits) {
    case 2:
        return t16;
    case 3:
        return t24;
    case 5:
        return t40;
    default:
        return t32;
    }
}

constexpr std::array<int, 15> kPower2
    = { 1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000 };

// Index of the first table entry above `value` (the size when none is).
int quan(int value, std::span<const int> table)
{
    int i = 0;
    for (; i < static_cast<int>(table.size()); ++i)
        if (value < table[i])
            break;
    return i;
}

// Product of a predictor coefficient and a value in the floating format (FMULT).
int fmult(int an, int srn)
{
    // an is taken as a 13-bit magnitude normalized to a 6-bit mantissa, with zero given mantissa
    // 32. srn is read in toFloat's form: bits 6-9 hold the exponent, the low six bits the
    // mantissa, and the int's sign the sign.
    const int anmag = (an > 0) ? an : ((-an) & 0x1FFF);
    const int anexp = quan(anmag, kPower2) - 6;
    const int anmant = (anmag == 0) ? 32 : (anexp >= 0) ? (anmag >> anexp) : (anmag << -anexp);
    const int wanexp = anexp + ((srn >> 6) & 0xF) - 13;
    const int wanmant = (anmant * (srn & 077) + 0x30) >> 4;
    const int retval = (wanexp >= 0) ? ((wanmant << wanexp) & 0x7FFF) : (wanmant >> -wanexp);
    // The product's sign is the XOR of both operands' signs.
    return ((an ^ srn) < 0) ? -retval : retval;
}

int predictorZero(const G726State& s)
{
    int sezi = 0;
    for (int i = 0; i < 6; ++i)
        sezi += fmult(s.b[i] >> 2, s.dq[i]);
    return sezi;
}

int predictorPole(const G726State& s)
{
    return fmult(s.a[1] >> 2, s.sr[1]) + fmult(s.a[0] >> 2, s.sr[0]);
}

int stepSize(const G726State& s)
{
    // With ap at 256 or more, the fast factor yu is used alone. Otherwise y moves from yl >> 6
    // toward yu by al/64. Example: yl >> 6 = 1000, yu = 1200 and ap = 128 give al 32 and y = 1000
    // + 200 * 32 / 64 = 1100.
    if (s.ap >= 256)
        return s.yu;
    int y = s.yl >> 6;
    const int dif = s.yu - y;
    const int al = s.ap >> 2;
    if (dif > 0)
        y += (dif * al) >> 6;
    else if (dif < 0)
        y += (dif * al + 0x3F) >> 6;
    return y;
}

int quantize(int d, int y, std::span<const int> table)
{
    const int size = static_cast<int>(table.size());
    const int dqm = std::abs(d);
    // The magnitude goes to a log form: exp is its bit length and mant the seven bits below the
    // leading one. y >> 2 is subtracted so that the table levels are relative to the step size.
    const int exp = quan(dqm >> 1, kPower2);
    const int mant = ((dqm << 7) >> exp) & 0x7F;
    const int dl = (exp << 7) + mant;
    const int dln = dl - (y >> 2);
    const int i = quan(dln, table);
    // A negative difference mirrors the index into the upper codes, and index 0 gives the top code
    // 2 * size + 1 for either sign. At 32 kbit/s (size 7), positive index 3 is code 3 and negative
    // index 3 is code 12.
    if (d < 0)
        return (size << 1) + 1 - i;
    if (i == 0)
        return (size << 1) + 1;
    return i;
}

int reconstruct(bool negative, int dqln, int y)
{
    // Adds the step size back to the log magnitude; a result below zero reconstructs as zero
    // magnitude.
    const int dql = dqln + (y >> 2);
    if (dql < 0)
        return negative ? -0x8000 : 0;
    const int dex = (dql >> 7) & 15;
    const int dqt = 128 + (dql & 127);
    // The exponent dex and the mantissa with its implicit 128 are turned back to linear. A
    // negative value is returned as magnitude minus 0x8000, which adapt unpacks with dqMask.
    const int dq = (dqt << 7) >> (14 - dex);
    return negative ? (dq - 0x8000) : dq;
}

// The 10-bit floating format of a 16-bit magnitude with sign.
int16_t toFloat(int value)
{
    // Zero becomes 0x20, mantissa 32 with exponent 0. Example: 100 has bit length 7 and mantissa
    // 6400 >> 7 = 50, giving 7 * 64 + 50 = 498. -100 gives 498 - 0x400 = -526, whose low ten bits
    // still read exponent 7 and mantissa 50.
    if (value == 0)
        return 0x20;
    const int mag = value < 0 ? -value : value;
    const int exp = quan(mag, kPower2);
    const int f = (exp << 6) + ((mag << 6) >> exp);
    return static_cast<int16_t>(value < 0 ? f - 0x400 : f);
}

void update(int bits, int y, int wi, int fi, int dq, int sr, int dqsez, G726State& s)
{
    const int pk0 = (dqsez < 0) ? 1 : 0;
    const int mag = dq & 0x7FFF;

    // Tone and transition detection.
    const int ylint = s.yl >> 15;
    const int ylfrac = (s.yl >> 10) & 0x1F;
    const int thr1 = (32 + ylfrac) << std::min(ylint, 15);
    const int thr2 = (ylint > 9) ? (31 << 10) : thr1;
    const int dqthr = (thr2 + (thr2 >> 1)) >> 1;
    // A transition is declared only when the previous call set td and this magnitude passes three
    // quarters of a threshold built from yl's integer and fraction parts. That threshold is fixed
    // at 31 << 10 once the integer part passes 9.
    const bool tr = s.td != 0 && mag > dqthr;

    // Quantizer scale factor adaptation.
    const int yu = std::clamp(y + ((wi - y) >> 5), 544, 5120);
    s.yu = static_cast<int16_t>(yu);
    s.yl += yu + ((-s.yl) >> 6);

    int a2p = 0;
    // On a transition all eight coefficients are cleared and a2p stays 0.
    if (tr) {
        s.a[0] = s.a[1] = 0;
        for (auto& b : s.b)
            b = 0;
    } else {
        const int pks1 = pk0 ^ s.pk[0];
        // a2 leaks by 1/128 and, when the partial signal is nonzero, moves with the sign agreement
        // of the last partial signals, ending within +-12288.
        a2p = s.a[1] - (s.a[1] >> 7);
        if (dqsez != 0) {
            const int fa1 = pks1 ? s.a[0] : -s.a[0];
            if (fa1 < -8191)
                a2p -= 0x100;
            else if (fa1 > 8191)
                a2p += 0xFF;
            else
                a2p += fa1 >> 5;
            if (pk0 ^ s.pk[1]) {
                if (a2p <= -12160)
                    a2p = -12288;
                else if (a2p >= 12416)
                    a2p = 12288;
                else
                    a2p -= 0x80;
            } else if (a2p <= -12416)
                a2p = -12288;
            else if (a2p >= 12160)
                a2p = 12288;
            else
                a2p += 0x80;
        }
        s.a[1] = static_cast<int16_t>(a2p);

        int a1 = s.a[0] - (s.a[0] >> 8);
        if (dqsez != 0)
            a1 += (pks1 == 0) ? 192 : -192;
        // a1 leaks by 1/256, steps by 192, and is held within +-(15360 - a2) using the new a2.
        const int a1ul = 15360 - a2p;
        s.a[0] = static_cast<int16_t>(std::clamp(a1, -a1ul, a1ul));

        for (int i = 0; i < 6; ++i) {
            int b = s.b[i];
            b -= (bits == 5) ? (b >> 9) : (b >> 8); // the 40 kbit/s coder leaks more slowly
            if (mag != 0)
                b += ((dq ^ s.dq[i]) >= 0) ? 128 : -128;
            s.b[i] = static_cast<int16_t>(b);
        }
    }

    for (int i = 5; i > 0; --i)
        s.dq[i] = s.dq[i - 1];
    // Both histories hold toFloat's form, in which 0xFC20 is the negative zero, 0x20 - 0x400.
    if (mag == 0)
        s.dq[0] = static_cast<int16_t>((dq >= 0) ? 0x20 : 0xFC20);
    else
        s.dq[0] = toFloat((dq >= 0) ? mag : -mag);

    s.sr[1] = s.sr[0];
    // For magnitude 32768, toFloat would give exponent 15 and mantissa 64, which do not fit ten
    // bits, so it is stored as negative zero.
    if (sr <= -32768)
        s.sr[0] = static_cast<int16_t>(0xFC20);
    else
        s.sr[0] = toFloat(sr);

    s.pk[1] = s.pk[0];
    s.pk[0] = static_cast<int16_t>(pk0);

    if (tr)
        s.td = 0;
    else
        s.td = (a2p < -11776) ? 1 : 0;

    // Adaptation speed control.
    s.dms = static_cast<int16_t>(s.dms + ((fi - s.dms) >> 5));
    // dms and dml are short and long running averages of fi, with dml kept at four times the
    // scale.
    s.dml = static_cast<int16_t>(s.dml + (((fi << 2) - s.dml) >> 7));
    // ap jumps to 256 on a transition. It rises toward 512 when the step is small, td is set or
    // the averages differ by an eighth of dml, and otherwise decays toward 0.
    if (tr)
        s.ap = 256;
    else if (y < 1536 || s.td == 1 || std::abs((s.dms << 2) - s.dml) >= (s.dml >> 3))
        s.ap = static_cast<int16_t>(s.ap + ((0x200 - s.ap) >> 4));
    else
        s.ap = static_cast<int16_t>(s.ap + ((-s.ap) >> 4));
}

// Shared tail of encoder and decoder: reconstruct, adapt, return the reconstructed signal.
int adapt(int code, int bits, int y, int se, int sez, G726State& s)
{
    const RateTables& t = tablesFor(bits);
    const int signBit = 1 << (bits - 1);
    const int dq = reconstruct((code & signBit) != 0, t.dqln[code], y);
    const int dqMask = (bits == 5) ? 0x7FFF : 0x3FFF;
    // Negative dq is sign-magnitude, so its magnitude is masked out, with one more bit at 40
    // kbit/s. Example: magnitude 100 gives -32668, and -32668 & 0x3FFF = 100.
    const int sr = static_cast<int16_t>((dq < 0) ? se - (dq & dqMask) : se + dq);
    // dqsez works out to dq + sez, the partial signal whose sign drives the a coefficients.
    const int dqsez = sr + sez - se;
    update(bits, y, t.wi[code], t.fi[code], dq, sr, dqsez, s);
    return sr;
}

} // namespace

uint8_t G726_Encode(int16_t sample, int bits, G726State& s)
{
    bits = std::clamp(bits, 2, 5);
    const RateTables& t = tablesFor(bits);
    // The estimates come from the state before this sample, and adapt runs after quantize so that
    // encoder and decoder update from the same code.
    const int sl = sample >> 2;
    const int sezi = predictorZero(s);
    const int sez = sezi >> 1;
    const int se = (sezi + predictorPole(s)) >> 1;
    const int d = sl - se;
    const int y = stepSize(s);
    int code = quantize(d, y, t.decision);
    // At 16 kbit/s a small positive difference gets code 0 rather than 3, so the sign bit 2 stays
    // clear for positive differences.
    if (bits == 2 && code == 3 && d >= 0)
        code = 0;
    adapt(code, bits, y, se, sez, s);
    return static_cast<uint8_t>(code);
}

int16_t G726_Decode(uint8_t code, int bits, G726State& s)
{
    bits = std::clamp(bits, 2, 5);
    // Bits above the code width are ignored; the output is sr times 4, saturated to 16 bits.
    const int c = code & ((1 << bits) - 1);
    const int sezi = predictorZero(s);
    const int sez = sezi >> 1;
    const int se = (sezi + predictorPole(s)) >> 1;
    const int y = stepSize(s);
    const int sr = adapt(c, bits, y, se, sez, s);
    return static_cast<int16_t>(std::clamp(sr * 4, -32768, 32767));
}

} // namespace kernel::audio::codecs
