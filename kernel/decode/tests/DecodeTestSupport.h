#pragma once
// Shared checks of the decode tests: pictures against ffmpeg's own raw output.
#include "kernel/decode/DecoderPool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace kernel::decode::testing {

// Largest absolute difference of two equally long byte runs (256 when the lengths differ).
inline int maxDifference(std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// A frame copied into a buffer with the codec library's padding behind it.
inline std::vector<uint8_t> padded(std::span<const uint8_t> bytes)
{
    std::vector<uint8_t> v(bytes.begin(), bytes.end());
    v.resize(bytes.size() + kInputPadding, 0xAA);
    return v;
}

} // namespace kernel::decode::testing
