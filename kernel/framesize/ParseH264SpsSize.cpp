/*
 * Finds the first NAL unit after a start code, checks its type byte, and walks an H.264 sequence
 * parameter set bit by bit with BitReader up to the frame cropping fields. The walk writes local
 * width and height, which are copied to the caller only on success, so a set cut short leaves the
 * outputs untouched. Fields after cropping, such as the VUI, are never read, so losing them does
 * not matter.
 */
#include "kernel/framesize/BitReader.h"
#include "kernel/framesize/FrameSize.h"

#include <cstddef>
#include <limits>

namespace kernel::framesize {

namespace {

constexpr uint32_t kNalSps = 7;
constexpr uint32_t kHighProfileFirst = 100;
constexpr unsigned kScalingLists = 8;

// Index of the first 00 00 01 at or after `from`, or data.size().
std::size_t findStartCode(std::span<const uint8_t> data, std::size_t from)
{
    // Only three bytes are matched, so a four-byte code 00 00 00 01 is found at its second byte.
    for (std::size_t i = from; i + 3 <= data.size(); ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
            return i;
    return data.size();
}

bool skipScalingList(BitReader& r, unsigned entries)
{
    // Running scale value: the double modulo brings a negative sum into 0..255, so 8 - 10 gives
    // 254; reaching 0 ends the list before its last entry.
    int64_t last = 8;
    for (unsigned j = 0; j < entries; ++j) {
        int64_t delta = 0;
        if (!r.readSe(delta))
            return false;
        last = ((last + delta) % 256 + 256) % 256;
        if (last == 0)
            break;
    }
    return true;
}

// Widens the 32-bit Exp-Golomb value so the size sums below cannot wrap.
bool readUe(BitReader& r, uint64_t& out)
{
    uint32_t v = 0;
    if (!r.readUe(v))
        return false;
    out = v;
    return true;
}

int32_t clampSize(int64_t v)
{
    // Sizes that are negative or too large become 0, so a caller never sees a negative size.
    return (v < 0 || v > std::numeric_limits<int32_t>::max()) ? 0 : static_cast<int32_t>(v);
}

// The sequence parameter set up to its cropping (ITU-T H.264, 7.3.2.1.1).
bool walkSps(BitReader& r, int32_t& width, int32_t& height)
{
    uint32_t profile = 0;
    uint32_t flag = 0;
    uint64_t v = 0;
    int64_t s = 0;
    if (!r.read(8, profile) || !r.skip(16) || !readUe(r, v)) // constraint flags, level, id
        return false;
    // High profiles carry the chroma format, two bit depths, the bypass flag and optional scaling
    // lists: six lists of 16 entries, then two of 64.
    if (profile >= kHighProfileFirst) {
        uint64_t chromaFormat = 0;
        if (!readUe(r, chromaFormat) || !readUe(r, v) || !readUe(r, v) || !r.skip(1) || !r.read(1, flag))
            return false;
        if (flag == 1) {
            for (unsigned i = 0; i < kScalingLists; ++i) {
                uint32_t present = 0;
                if (!r.read(1, present))
                    return false;
                if (present && !skipScalingList(r, i < 6 ? 16 : 64))
                    return false;
            }
        }
    }
    uint64_t pocType = 0;
    if (!readUe(r, v) || !readUe(r, pocType)) // log2_max_frame_num_minus4
        return false;
    if (pocType == 0) {
        if (!readUe(r, v))
            return false;
    } else if (pocType == 1) {
        uint64_t cycle = 0;
        if (!r.skip(1) || !r.readSe(s) || !r.readSe(s) || !readUe(r, cycle))
            return false;
        for (uint64_t i = 0; i < cycle; ++i)
            if (!r.readSe(s))
                return false; // a long cycle ends at the end of the data
    }
    uint64_t widthMbsMinus1 = 0;
    uint64_t heightUnitsMinus1 = 0;
    uint32_t frameMbsOnly = 0;
    if (!readUe(r, v) || !r.skip(1) || !readUe(r, widthMbsMinus1) || !readUe(r, heightUnitsMinus1)
        || !r.read(1, frameMbsOnly))
        return false;
    if (frameMbsOnly == 0 && !r.skip(1))
        return false;
    uint32_t cropping = 0;
    if (!r.skip(1) || !r.read(1, cropping))
        return false;
    uint64_t left = 0, right = 0, top = 0, bottom = 0;
    if (cropping && (!readUe(r, left) || !readUe(r, right) || !readUe(r, top) || !readUe(r, bottom)))
        return false;
    // f is 1 for frame-only coding and 2 when the height counts field pairs; crop offsets count 2
    // pixels across and 2 * f down, so 68 units with a bottom crop of 4 give 1088 - 8 = 1080.
    const int64_t f = 2 - static_cast<int64_t>(frameMbsOnly);
    // 64-bit arithmetic: the Exp-Golomb values of a damaged set may be near 2^32.
    width = clampSize(static_cast<int64_t>(widthMbsMinus1 + 1) * 16 - 2 * static_cast<int64_t>(left + right));
    height = clampSize(
        static_cast<int64_t>(heightUnitsMinus1 + 1) * 16 * f - 2 * f * static_cast<int64_t>(top + bottom));
    return true;
}

} // namespace

int ParseH264SpsSize(std::span<const uint8_t> data, int32_t& width, int32_t& height)
{
    const std::size_t start = findStartCode(data, 0);
    if (start == data.size())
        return kSizeNotFound;
    const std::size_t begin = start + 3;
    const std::size_t end = findStartCode(data, begin);
    if (begin >= end)
        return kSizeNotFound;
    // The low five bits of the header byte are the unit type; any type but 7 is reported as found
    // with size 0 x 0.
    const uint8_t header = data[begin];
    if ((header & 0x1Fu) != kNalSps) {
        width = 0;
        height = 0;
        return kSizeFound;
    }
    // The payload from after the header byte to the next start code, read with
    // emulation-prevention bytes skipped.
    BitReader r(data.subspan(begin + 1, end - begin - 1), BitReader::Escapes::SkipEmulationPrevention);
    int32_t w = 0;
    int32_t h = 0;
    if (!walkSps(r, w, h))
        return kSizeNotFound;
    width = w;
    height = h;
    return kSizeFound;
}

} // namespace kernel::framesize
