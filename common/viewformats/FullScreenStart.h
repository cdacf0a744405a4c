#pragma once
// Which full-screen windows open at start-up and with which sequence mode: one entry per
// monitor, "a:b" (a nonzero opens the window, b the sequence mode) or "a" (mode 0),
// joined with ",".
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common::viewformats {

struct FullScreenStartParse {
    std::vector<int16_t> start; // one entry per monitor; missing entries 0
    std::vector<int16_t> seq;
    std::vector<size_t> unreadable; // monitor indexes whose entry is not "a" or "a:b" numbers
    bool ok() const { return unreadable.empty(); }
    std::string problem() const;
};

// An entry whose parts are not numbers leaves both values of that monitor 0.
FullScreenStartParse ParseFullScreenStart(std::string_view text, size_t monitors);
// "a:b" for each index of the shorter list.
std::string WriteFullScreenStart(std::span<const int16_t> start, std::span<const int16_t> seq);

} // namespace common::viewformats
