/*
 * Builds a 24-bit uncompressed BMP in memory and writes it to a file. The file is a 54-byte header
 * followed by the picture's rows in reverse order, each padded with zeros to a 4-byte stride. When
 * writing fails, the file is removed.
 */
#include "kernel/stream/pictures/BmpFile.h"

#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

namespace kernel::stream::pictures {
namespace {

void put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

std::vector<uint8_t> encodeBmp24(std::span<const uint8_t> picture, uint32_t width, uint32_t height)
{
    // The 65535 limit keeps bmpStride's 32-bit arithmetic from overflowing.
    if (width == 0 || height == 0 || width > 65535 || height > 65535)
        return {};
    const uint64_t row = uint64_t { width } * 3;
    // Bytes beyond width x 3 x height are ignored; a 2x2 picture needs 12.
    if (picture.size() < row * height)
        return {};
    const uint32_t stride = bmpStride(width);
    // Example: width 2 gives a 6-byte row and a stride of 8, so height 2 gives 54 + 16 = 70 bytes.
    const uint64_t total = kBmpHeaderBytes + uint64_t { stride } * height;
    if (total > std::numeric_limits<uint32_t>::max())
        return {};
    std::vector<uint8_t> out(static_cast<std::size_t>(total), 0);
    uint8_t* h = out.data();
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, static_cast<uint32_t>(total));
    put32(h + 10, kBmpHeaderBytes);
    put32(h + 14, 40);
    put32(h + 18, width);
    put32(h + 22, height); // positive: rows run bottom-up
    put16(h + 26, 1);
    put16(h + 28, 24);
    // compression, image size, resolutions and colour counts stay 0
    for (uint32_t y = 0; y < height; ++y) {
        // File row y takes picture row height-1-y; the padding bytes keep the zeros the vector
        // started with.
        const uint8_t* src = picture.data() + row * (height - 1 - y);
        std::memcpy(out.data() + kBmpHeaderBytes + uint64_t { stride } * y, src, row);
    }
    return out;
}

bool writeBmpFile(
    const std::filesystem::path& file, std::span<const uint8_t> picture, uint32_t width, uint32_t height)
{
    const std::vector<uint8_t> bytes = encodeBmp24(picture, width, height);
    if (bytes.empty())
        return false;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (out.flush())
            return true;
    }
    // The stream is closed at the end of its scope, so the partial file can be removed.
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return false;
}

} // namespace kernel::stream::pictures
