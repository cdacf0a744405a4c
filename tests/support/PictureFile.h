#pragma once
// Picture files the code under test wrote, opened by an independent decoder (Pillow,
// through tests/support/picture_info.py) so that a test never reads them back with the
// code that wrote them.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dv::test {

struct PictureFile {
    std::string format; // as Pillow names it: "BMP", "JPEG", ...
    int width = 0;
    int height = 0;
    std::string mode; // the file's pixel mode: "RGB", "L", "P", ...
    std::array<double, 3> mean {}; // mean red, green and blue over the whole picture
    std::vector<uint8_t> rgb; // every pixel as red, green, blue; top row first
    std::string error; // why the file could not be read; empty when it was

    bool ok() const { return error.empty(); }
    // The pixel at (x, y) as {red, green, blue}; {-1, -1, -1} outside the picture.
    std::array<int, 3> pixel(int x, int y) const;
    // The mean colour rounded to whole values.
    std::array<int, 3> meanColour() const;
};

// Opens `file` with Pillow. On failure `error` says why (Pillow's own message, or that
// /usr/bin/python3 or the script could not run) and the other fields are empty.
PictureFile openPicture(const std::filesystem::path& file);

// Each channel within `tolerance` of the other's.
bool near(const std::array<int, 3>& a, const std::array<int, 3>& b, int tolerance = 8);

} // namespace dv::test
