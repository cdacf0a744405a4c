/*
 * Reads a picture through an external Python script that prints one summary line and writes the
 * pixels as packed 8-bit RGB to a scratch file. openPicture parses that line, loads the pixel
 * bytes and checks that their count matches the size. pixel and meanColour query the result, and
 * near compares two colours channel by channel.
 */
#include "tests/support/PictureFile.h"

#include "tests/support/MediaFixtures.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempDir.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace dv::test {

std::array<int, 3> PictureFile::pixel(int x, int y) const
{
    // Out-of-range coordinates give { -1, -1, -1 } instead of a colour.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return { -1, -1, -1 };
    // Rows are packed with no padding: in a picture 4 pixels wide, (1, 2) starts at (2 * 4 + 1) *
    // 3 = 27.
    const std::size_t at
        = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    // Guards a pixel buffer shorter than the size claims, such as a default or failed PictureFile.
    if (at + 2 >= rgb.size())
        return { -1, -1, -1 };
    return { rgb[at], rgb[at + 1], rgb[at + 2] };
}

std::array<int, 3> PictureFile::meanColour() const
{
    return { static_cast<int>(std::lround(mean[0])), static_cast<int>(std::lround(mean[1])),
        static_cast<int>(std::lround(mean[2])) };
}

PictureFile openPicture(const std::filesystem::path& file)
{
    PictureFile out;
    const std::filesystem::path script
        = std::filesystem::path(sourceDir()) / "tests" / "support" / "picture_info.py";
    if (!std::filesystem::exists(script)) {
        out.error = "picture reader not found at " + script.string() + " (is DV_SOURCE_DIR set?)";
        return out;
    }
    const TempDir scratch;
    const std::filesystem::path raw = scratch / "pixels.rgb";
    // The system's interpreter: Pillow comes from the Debian package (python3-pil), which
    // another python3 earlier on the PATH would not see.
    const auto run = runProcess({ "/usr/bin/python3", script.string(), file.string(), raw.string() });
    if (run.exitCode != 0) {
        out.error = "exit " + std::to_string(run.exitCode) + ": " + run.output;
        return out;
    }
    std::istringstream line(run.output);
    PictureFile read;
    // The answer must be, separated by whitespace: format, width, height, mode and the three mean
    // channels.
    if (!(line >> read.format >> read.width >> read.height >> read.mode >> read.mean[0] >> read.mean[1]
            >> read.mean[2])
        || read.width <= 0 || read.height <= 0) {
        out.error = "unexpected answer from the picture reader: " + run.output;
        return out;
    }
    read.rgb = readBytes(raw);
    // Exactly width * height * 3 bytes are required.
    if (read.rgb.size() != static_cast<std::size_t>(read.width) * static_cast<std::size_t>(read.height) * 3) {
        out.error = "the picture reader wrote " + std::to_string(read.rgb.size()) + " bytes of pixels for "
            + std::to_string(read.width) + " x " + std::to_string(read.height);
        return out;
    }
    // On success the fresh object is returned with its error empty; the failure paths return out,
    // which carries only the error.
    return read;
}

bool near(const std::array<int, 3>& a, const std::array<int, 3>& b, int tolerance)
{
    // Every channel must be within the tolerance, and the bound itself counts as near.
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

} // namespace dv::test
