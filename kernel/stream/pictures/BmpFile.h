#pragma once
// 24-bit uncompressed BMP files of decoded pictures (snapshots and event pictures).
// The picture comes top row first in device-independent byte order (blue, green, red),
// rows of exactly width x 3 bytes; the file stores rows bottom-up, each padded to 4 bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace kernel::stream::pictures {

inline constexpr uint32_t kBmpHeaderBytes = 54;

// width x 3 rounded up to a multiple of 4.
constexpr uint32_t bmpStride(uint32_t width)
{
    return (width * 3 + 3) & ~3u;
}

// The whole file in memory; empty when the size is 0 or the picture is too short.
std::vector<uint8_t> encodeBmp24(std::span<const uint8_t> picture, uint32_t width, uint32_t height);

// Creates (or replaces) the file and writes the picture; false when the picture is
// unusable or the file cannot be created or written (a partial file is removed).
bool writeBmpFile(
    const std::filesystem::path& file, std::span<const uint8_t> picture, uint32_t width, uint32_t height);

} // namespace kernel::stream::pictures
