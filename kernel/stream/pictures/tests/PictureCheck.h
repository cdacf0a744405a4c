/*
 * Decodes a picture file with an external ffmpeg run so tests can check pixels without using the
 * code under test. Zero width and height mark any failure.
 */
#pragma once
// Pictures read back by an independent decoder (the real ffmpeg) for the tests.
#include "tests/support/ProcessRunner.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/PictureFile.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kernel::stream::pictures::test {

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // top row first
    std::string log;
    std::array<int, 3> pixel(int x, int y) const
    {
        // Pixels are stored row by row with three bytes each; for example, x=2 and y=1 in a
        // picture 4 wide start at (1*4+2)*3 = 18.
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }
};

inline DecodedPicture decodeWithFfmpeg(const std::filesystem::path& file)
{
    DecodedPicture out;
    // The size is probed first, and a non-positive width ends the decode early with only the
    // probe's log.
    const auto size = dv::test::probeVideoSize(file);
    out.width = size.width;
    out.height = size.height;
    out.log = size.log;
    if (out.width <= 0)
        return out;
    // ffmpeg writes raw rgb24 to a file beside the input, which is read back and then deleted.
    const std::filesystem::path raw = file.string() + ".rgb";
    const auto run = dv::test::runProcess(
        {"ffmpeg", "-v", "error", "-y", "-i", file.string(), "-f", "rawvideo", "-pix_fmt", "rgb24", raw.string()});
    out.log += run.output;
    out.rgb = dv::test::readBytes(raw);
    std::filesystem::remove(raw);
    // If the raw size differs from width*height*3, width and height are zeroed so callers treat
    // the decode as failed.
    if (out.rgb.size() != static_cast<std::size_t>(out.width) * out.height * 3)
        out.width = out.height = 0;
    return out;
}

using dv::test::near;

} // namespace kernel::stream::pictures::test
