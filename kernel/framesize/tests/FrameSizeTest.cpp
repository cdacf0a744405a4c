/*
 * Checks the three frame-size parsers and their dispatcher against inputs built in the test
 * itself. BitWriter writes H.264 sequence parameter sets and MPEG-4 video object layer headers bit
 * by bit from field structs, while the JPEG headers are spelled out as bytes. Each case is also
 * cut short, to check that a size found early survives and that a failure leaves the outputs as
 * they were. Random bytes and encoded clips checked against a probe complete the set.
 */
#include "kernel/framesize/FrameSize.h"

#include "tests/support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace kernel::framesize;

namespace {

// Writes bit fields most significant first, with the Exp-Golomb codes of H.264.
class BitWriter {
public:
    // Writes the low `bits` bits of value, highest first; put(5, 3) gives 101.
    void put(uint32_t value, unsigned bits)
    {
        for (unsigned i = bits; i-- > 0;)
            bit((value >> i) & 1u);
    }
    void ue(uint32_t v)
    {
        // Exp-Golomb: x = v + 1, then len zeros, then x in len + 1 bits, so v = 3 gives x = 4 and
        // 00100. The 64-bit sum keeps v = 0xFFFFFFFF from wrapping to 0.
        const uint64_t x = static_cast<uint64_t>(v) + 1;
        unsigned len = 0;
        while ((x >> len) > 1)
            ++len;
        put(0, len);
        for (unsigned i = len + 1; i-- > 0;)
            bit(static_cast<uint32_t>((x >> i) & 1u));
    }
    // Positive v maps to 2v - 1 and the rest to -2v, so 5 becomes 9 and -10 becomes 20.
    void se(int32_t v) { ue(v > 0 ? static_cast<uint32_t>(2 * v - 1) : static_cast<uint32_t>(-2 * v)); }
    // Stop bit and byte alignment.
    std::vector<uint8_t> finish()
    {
        // The stop bit makes the last byte non-zero.
        bit(1);
        while (n_ % 8)
            bit(0);
        return bytes_;
    }

private:
    void bit(uint32_t b)
    {
        if (n_ % 8 == 0)
            bytes_.push_back(0);
        if (b)
            bytes_.back() |= static_cast<uint8_t>(0x80u >> (n_ % 8));
        ++n_;
    }
    std::vector<uint8_t> bytes_;
    std::size_t n_ = 0;
};

// Inserts emulation-prevention bytes as an encoder does.
std::vector<uint8_t> escape(const std::vector<uint8_t>& rbsp)
{
    std::vector<uint8_t> out;
    int zeros = 0;
    for (uint8_t b : rbsp) {
        // After two zero bytes, a byte of 0 to 3 gets a 03 in front and the count restarts: 00 00
        // 01 becomes 00 00 03 01, and 00 00 00 00 becomes 00 00 03 00 00.
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

struct SpsFields {
    // By default there are no high-profile fields (66 is below 100) and no picture order fields
    // (type 2). The picture is 120 x 68 macroblocks, frame-only, that is 1920 x 1088, with no
    // crop.
    uint32_t profile = 66;
    uint32_t level = 40;
    uint32_t spsId = 0;
    uint32_t pocType = 2;
    uint32_t widthMbsMinus1 = 119;
    uint32_t heightUnitsMinus1 = 67;
    bool frameMbsOnly = true;
    bool scalingMatrix = false;
    uint32_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
};

// Writes the fields in the order walkSps reads them, ending with a VUI flag the walk never
// reaches.
std::vector<uint8_t> spsUnit(const SpsFields& f)
{
    BitWriter w;
    w.put(f.profile, 8);
    w.put(0, 8); // constraint flags and reserved bits
    w.put(f.level, 8);
    w.ue(f.spsId);
    if (f.profile >= 100) {
        w.ue(1); // chroma_format_idc 4:2:0
        w.ue(0);
        w.ue(0);
        w.put(0, 1);
        w.put(f.scalingMatrix ? 1 : 0, 1);
        if (f.scalingMatrix) {
            for (int list = 0; list < 8; ++list) {
                // Lists 0, 2, 4 and 6 are sent and the others are absent; each sent list ends
                // after three deltas, whether it has 16 or 64 entries.
                w.put(list % 2 == 0 ? 1 : 0, 1);
                if (list % 2 == 0) {
                    // A few deltas then one that brings the running value to 0 (ends the list).
                    w.se(5);
                    w.se(-3);
                    w.se(-10); // 8 + 5 - 3 - 10 = 0
                }
            }
        }
    }
    w.ue(0); // log2_max_frame_num_minus4
    w.ue(f.pocType);
    if (f.pocType == 0) {
        w.ue(2);
    } else if (f.pocType == 1) {
        // A flag of 0, two offsets, a cycle of 3, then exactly three offsets for the reader's
        // loop.
        w.put(0, 1);
        w.se(-1);
        w.se(2);
        w.ue(3);
        w.se(1);
        w.se(-4);
        w.se(7);
    }
    w.ue(1); // num_ref_frames
    w.put(0, 1);
    w.ue(f.widthMbsMinus1);
    w.ue(f.heightUnitsMinus1);
    w.put(f.frameMbsOnly ? 1 : 0, 1);
    if (!f.frameMbsOnly)
        w.put(0, 1);
    w.put(1, 1); // direct_8x8_inference_flag
    // The flag is set only when some offset is non-zero, so the default set carries no crop
    // fields.
    const bool crop = f.cropLeft || f.cropRight || f.cropTop || f.cropBottom;
    w.put(crop ? 1 : 0, 1);
    if (crop) {
        w.ue(f.cropLeft);
        w.ue(f.cropRight);
        w.ue(f.cropTop);
        w.ue(f.cropBottom);
    }
    w.put(0, 1); // vui_parameters_present_flag
    // The start code has four bytes and the header 0x67 has 7 in its low five bits; only the
    // payload after them is escaped.
    std::vector<uint8_t> unit { 0x00, 0x00, 0x00, 0x01, 0x67 };
    const auto payload = escape(w.finish());
    unit.insert(unit.end(), payload.begin(), payload.end());
    return unit;
}

// By default the size is 704 x 576, no optional field is present, the resolution is 25 and the
// rate is not fixed.
struct VolFields {
    uint32_t width = 704;
    uint32_t height = 576;
    bool layerId = false;
    bool extendedPar = false;
    bool vbv = false;
    uint32_t resolution = 25;
    bool fixedRate = false;
};

// Writes a VOL header behind start code 00 00 01 20 in the order readVolHeader reads it, then
// three bits the reader never takes.
std::vector<uint8_t> volHeader(const VolFields& f)
{
    BitWriter w;
    w.put(0, 1);
    w.put(1, 8); // simple object
    w.put(f.layerId ? 1 : 0, 1);
    if (f.layerId) {
        w.put(2, 4);
        w.put(1, 3);
    }
    w.put(f.extendedPar ? 15 : 1, 4);
    if (f.extendedPar) {
        w.put(12, 8);
        w.put(11, 8);
    }
    w.put(f.vbv ? 1 : 0, 1); // vol_control_parameters
    if (f.vbv) {
        // Eleven fields of 79 bits in all, the count the reader skips; one-bit fields are 1 and
        // the rest are 5.
        w.put(1, 2);
        w.put(1, 1);
        w.put(1, 1);
        for (unsigned bits : { 15u, 1u, 15u, 1u, 15u, 1u, 3u, 11u, 1u, 15u, 1u })
            w.put(bits == 1 ? 1 : 5, bits);
    }
    w.put(0, 2); // rectangular
    w.put(1, 1);
    w.put(f.resolution, 16);
    w.put(1, 1);
    w.put(f.fixedRate ? 1 : 0, 1);
    if (f.fixedRate) {
        // The smallest count with 2^bits at least the resolution: 30000 gives 15, the same count
        // the reader derives from 30000 - 1.
        unsigned bits = 1;
        while ((1u << bits) < f.resolution)
            ++bits;
        w.put(1, bits); // as many bits as resolution - 1 needs
    }
    w.put(1, 1);
    w.put(f.width, 13);
    w.put(1, 1);
    w.put(f.height, 13);
    w.put(1, 1);
    w.put(0, 1); // interlaced
    w.put(1, 1); // obmc_disable
    std::vector<uint8_t> out { 0x00, 0x00, 0x01, 0x20 };
    const auto body = w.finish();
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

TEST(FrameSizeJpeg, HeaderCases)
{
    // SOI, then an APP0 segment of length 16, then the frame header at byte 20: FF C0, length 17,
    // precision 8, height 01E0 = 480, width 0280 = 640.
    const std::vector<uint8_t> baseline { 0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0,
        0, 1, 0, 1, 0, 0, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x03 };
    int32_t w = -1, h = -1;
    EXPECT_EQ(ParseJpegSize(baseline, w, h), kSizeFound);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);

    auto progressive = baseline;
    progressive[21] = 0xC2;
    w = h = -1;
    EXPECT_EQ(ParseJpegSize(progressive, w, h), kSizeFound);
    EXPECT_EQ(w, 640);

    // Lossless (C3) is skipped like any segment; nothing else follows: not found.
    auto lossless = baseline;
    // The walk reads length 17 after C3 and jumps to byte 39, past the 30-byte end.
    lossless[21] = 0xC3;
    w = h = -7;
    EXPECT_EQ(ParseJpegSize(lossless, w, h), kSizeNotFound);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(h, -7);

    // Not a JPEG, and a frame header cut off before its width.
    const std::vector<uint8_t> png { 0x89, 'P', 'N', 'G', 0xFF, 0xC0, 0, 0x11, 8, 1, 0xE0, 2, 0x80 };
    // Rejected for the missing FF D8, even though an FF C0 header follows.
    EXPECT_EQ(ParseJpegSize(png, w, h), kSizeNotFound);
    EXPECT_EQ(w, -7);
    // The longest prefix tried is 28 bytes, but the header at byte 21 needs bytes up to 28, so
    // every prefix fails and w stays -7.
    for (std::size_t cut = 0; cut < baseline.size() - 1; ++cut)
        EXPECT_EQ(ParseJpegSize(std::span(baseline).first(cut), w, h), kSizeNotFound) << cut;
    EXPECT_EQ(w, -7);
}

TEST(FrameSizeMpeg4, VolHeaderCases)
{
    const std::vector<uint8_t> vos { 0x00, 0x00, 0x01, 0xB0, 0x01, 0x00, 0x00, 0x01, 0xB5, 0x09 };
    const std::vector<uint8_t> vo { 0x00, 0x00, 0x01, 0x00 };
    // This user data has no zero byte, so its scan stops at the 00 that begins the next start
    // code.
    const std::vector<uint8_t> userData { 0x00, 0x00, 0x01, 0xB2, 'D', 'i', 'v', 'X', '5', '0', '3' };
    const std::vector<uint8_t> vop { 0x00, 0x00, 0x01, 0xB6, 0x10, 0x20, 0x30, 0x40 };
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int32_t width, height;
    };
    VolFields rich;
    // Every optional field is present, and resolution 30000 makes the fixed rate take 15 bits.
    rich.layerId = rich.extendedPar = rich.vbv = rich.fixedRate = true;
    rich.width = 1280;
    rich.height = 720;
    rich.resolution = 30000;
    VolFields cif;
    cif.width = 352;
    cif.height = 288;
    const std::vector<uint8_t> nullTerminated { 0x00, 0x00, 0x01, 0xB2, 'x', 'y', 0x00 };
    // In the last case no byte follows 00 00 01, so the scan never reads a code and reports 0 x 0.
    const Case cases[] = {
        { "user data then VOL", concat({ vos, vo, userData, volHeader({}), vop }), 704, 576 },
        { "terminated user data", concat({ nullTerminated, volHeader({}) }), 704, 576 },
        { "all optional fields", concat({ vo, volHeader(rich) }), 1280, 720 },
        { "first VOL wins", concat({ volHeader(cif), volHeader({}) }), 352, 288 },
        { "VOP only", vop, 0, 0 },
        { "empty", {}, 0, 0 },
        { "start code at the very end", { 0x00, 0x00, 0x01 }, 0, 0 },
    };
    for (const auto& c : cases) {
        int32_t w = -1, h = -1;
        ParseMpeg4VolSize(c.data, w, h);
        EXPECT_EQ(w, c.width) << c.name;
        EXPECT_EQ(h, c.height) << c.name;
    }
    // Cut inside the height: the width read so far stays, height 0.
    auto cut = volHeader({});
    // The default body has 72 bits, with the width ending at bit 50 and the height at bit 64, so
    // the 56 bits left keep only the width.
    cut.pop_back(); // the last two bytes: inside the height
    cut.pop_back();
    int32_t w = -1, h = -1;
    ParseMpeg4VolSize(cut, w, h);
    EXPECT_EQ(w, 704);
    EXPECT_EQ(h, 0);
}

TEST(FrameSizeH264, SpsCases)
{
    struct Case {
        const char* name;
        SpsFields f;
        int32_t width, height;
    };
    // 120 x 68 macroblocks with 2 * 4 lines cropped at the bottom give 1920 x 1080.
    SpsFields p1080;
    p1080.cropBottom = 4;
    SpsFields i1080 = p1080;
    // Field coding: 34 units of 32 lines make 1088, less 2 * 2 * 2 gives 1080.
    i1080.frameMbsOnly = false;
    i1080.heightUnitsMinus1 = 33;
    i1080.cropBottom = 2;
    SpsFields high;
    high.profile = 100;
    high.scalingMatrix = true;
    high.pocType = 0;
    // 40 x 30 macroblocks give 640 x 480, after the walk passes the scaling lists and picture
    // order type 0.
    high.widthMbsMinus1 = 39;
    high.heightUnitsMinus1 = 29;
    SpsFields poc1;
    poc1.pocType = 1;
    // 22 x 18 macroblocks give 352 - 2 * (1 + 1) = 348 across and 288 down.
    poc1.widthMbsMinus1 = 21;
    poc1.heightUnitsMinus1 = 17;
    poc1.cropLeft = 1;
    poc1.cropRight = 1;
    // Width 1 MB and no crop: the escaped payload holds 00 00 03 sequences.
    SpsFields tiny;
    tiny.widthMbsMinus1 = 0;
    tiny.heightUnitsMinus1 = 0;
    tiny.level = 0;
    tiny.spsId = 63; // 00 00 then 0000001x: needs an escape byte
    const Case cases[] = {
        { "1080p, bottom crop 4", p1080, 1920, 1080 },
        { "1080i, bottom crop 2", i1080, 1920, 1080 },
        { "high profile with scaling lists", high, 640, 480 },
        { "picture order type 1, side crops", poc1, 348, 288 },
        { "emulation prevention", tiny, 16, 16 },
    };
    for (const auto& c : cases) {
        const auto unit = spsUnit(c.f);
        int32_t w = -1, h = -1;
        EXPECT_EQ(ParseH264SpsSize(unit, w, h), kSizeFound) << c.name;
        EXPECT_EQ(w, c.width) << c.name;
        EXPECT_EQ(h, c.height) << c.name;
        // Cut anywhere inside the set: no size, outputs untouched.
        for (std::size_t len = 5; len + 1 < unit.size(); ++len) {
            int32_t cw = -3, ch = -3;
            const int r = ParseH264SpsSize(std::span(unit).first(len), cw, ch);
            if (r == kSizeFound) {
                // Only trailing bits that the walk does not read may be cut.
                EXPECT_EQ(cw, c.width) << c.name << " cut " << len;
            } else {
                EXPECT_EQ(cw, -3) << c.name << " cut " << len;
            }
        }
    }
    const std::vector<uint8_t> escaped = spsUnit(tiny);
    bool hasEscape = false;
    for (std::size_t i = 2; i < escaped.size(); ++i)
        hasEscape |= escaped[i] == 3 && escaped[i - 1] == 0 && escaped[i - 2] == 0;
    EXPECT_TRUE(hasEscape);
}

TEST(FrameSizeH264, OnlyTheFirstUnitCounts)
{
    // An access unit delimiter (type 9) comes first, so the set after it is never examined: found,
    // with size 0 x 0.
    const std::vector<uint8_t> aud { 0x00, 0x00, 0x00, 0x01, 0x09, 0xF0 };
    const auto withAud = concat({ aud, spsUnit({}) });
    int32_t w = -1, h = -1;
    EXPECT_EQ(ParseH264SpsSize(withAud, w, h), kSizeFound);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    w = h = -1;
    const std::vector<uint8_t> noStart { 0x67, 0x42, 0x00, 0x1E, 0xAB };
    EXPECT_EQ(ParseH264SpsSize(noStart, w, h), kSizeNotFound);
    // Two start codes back to back leave the first unit with no bytes.
    const std::vector<uint8_t> emptyUnit { 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x67 };
    EXPECT_EQ(ParseH264SpsSize(emptyUnit, w, h), kSizeNotFound);
    const std::vector<uint8_t> onlyStart { 0x00, 0x00, 0x01 };
    EXPECT_EQ(ParseH264SpsSize(onlyStart, w, h), kSizeNotFound);
    EXPECT_EQ(w, -1);

    // A damaged set whose Exp-Golomb values are near 2^32 gives no negative size.
    SpsFields huge;
    // If the reader decodes these values, (0xFFFFFFF0 + 1) * 16 - 2 * 0x7FFFFFFF is still above
    // the int32 range and clampSize gives 0; the test checks only that the size is not negative.
    huge.widthMbsMinus1 = 0xFFFFFFF0u;
    huge.cropLeft = 0x7FFFFFFFu;
    EXPECT_EQ(ParseH264SpsSize(spsUnit(huge), w, h), kSizeFound);
    EXPECT_GE(w, 0);
    EXPECT_GE(h, 0);
}

TEST(FrameSize, DispatchByStreamType)
{
    // SOI, then FF C0 at once: height 0010 = 16, width 0020 = 32.
    const std::vector<uint8_t> jpeg { 0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x20 };
    int32_t w = 0, h = 0;
    EXPECT_EQ(ParseFrameSize(kStreamJpeg, jpeg, w, h), 0);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    w = h = 5;
    EXPECT_EQ(ParseFrameSize(258, jpeg, w, h), 1);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 5);
    // These bytes hold no MPEG-4 start code, so the parser writes 0 x 0.
    EXPECT_EQ(ParseFrameSize(kStreamMpeg4, jpeg, w, h), 0);
    EXPECT_EQ(w, 0);
    w = h = 5;
    EXPECT_EQ(ParseFrameSize(kStreamH264, jpeg, w, h), 0); // no start code: untouched
    EXPECT_EQ(w, 5);
}

TEST(FrameSize, GarbageNeverReadsPastTheEnd)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> data(rng() % 64);
        for (auto& b : data)
            b = static_cast<uint8_t>(rng() % 4 == 0 ? rng() % 4 : rng());
        // Every third round with more than four bytes starts a unit, with SPS header 0x67 on odd
        // rounds and VOL code 0x20 on even ones.
        if (round % 3 == 0 && data.size() > 4) {
            data[0] = 0;
            data[1] = 0;
            data[2] = 1;
            data[3] = static_cast<uint8_t>(round % 2 ? 0x67 : 0x20);
        }
        int32_t w = 0, h = 0;
        for (int32_t type : { kStreamJpeg, kStreamMpeg4, kStreamH264 })
            EXPECT_EQ(ParseFrameSize(type, data, w, h), 0);
        EXPECT_GE(w, 0);
        EXPECT_GE(h, 0);
    }
}

// Real streams made by ffmpeg: the parsers agree with ffprobe.
TEST(FrameSize, AgreesWithFfprobe)
{
    struct Clip {
        const char* codec;
        int width, height;
        std::vector<std::string> extra;
        int32_t type;
    };
    // 330 x 250 and 200 x 120 are not multiples of 16, so the H.264 sizes can only come out
    // through cropping.
    const Clip clips[] = {
        { "libx264", 1920, 1080, {}, kStreamH264 },
        { "libx264", 352, 288, { "-bf", "0" }, kStreamH264 },
        { "libx264", 1280, 720, { "-bf", "3", "-profile:v", "high" }, kStreamH264 },
        { "libx264", 200, 120, { "-profile:v", "baseline" }, kStreamH264 },
        { "libx264", 720, 576, { "-flags", "+ildct+ilme", "-x264-params", "interlaced=1" }, kStreamH264 },
        { "libx264", 640, 480, { "-x264-params", "cqm=jvt" }, kStreamH264 },
        { "libx264", 330, 250, {}, kStreamH264 },
        { "mpeg4", 704, 576, {}, kStreamMpeg4 },
        { "mpeg4", 176, 144, {}, kStreamMpeg4 },
        { "mpeg4", 640, 360, { "-bf", "2" }, kStreamMpeg4 },
        { "mpeg4", 320, 240, { "-bf", "1", "-g", "5" }, kStreamMpeg4 },
        { "mjpeg", 640, 480, {}, kStreamJpeg },
        { "mjpeg", 1280, 720, {}, kStreamJpeg },
        { "mjpeg", 100, 60, {}, kStreamJpeg },
        { "mjpeg", 1920, 1080, { "-q:v", "2" }, kStreamJpeg },
    };
    for (const auto& c : clips) {
        const auto clip = dv::test::makeVideo(c.codec, c.width, c.height, 25, 3, c.extra);
        // When a clip cannot be made, the test stops and shows the encoder log.
        ASSERT_FALSE(clip.file.empty()) << clip.log;
        const auto probed = dv::test::probeVideoSize(clip.file);
        // The probe must report the requested size before the parser is compared with it.
        ASSERT_EQ(probed.width, c.width) << probed.log;
        ASSERT_EQ(probed.height, c.height) << probed.log;
        const auto bytes = dv::test::readBytes(clip.file);
        int32_t w = 0, h = 0;
        // The whole file goes in: the JPEG and MPEG-4 parsers take the first header of their kind,
        // and H.264 takes only the first unit.
        EXPECT_EQ(ParseFrameSize(c.type, bytes, w, h), 0);
        EXPECT_EQ(w, probed.width) << c.codec << " " << c.width << "x" << c.height;
        EXPECT_EQ(h, probed.height) << c.codec << " " << c.width << "x" << c.height;
    }
}
