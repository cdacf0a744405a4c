#pragma once
// A video wall's panel on the console: left, top, width and height as fractions of the
// console's wall area, joined with ",".
#include <string>
#include <string_view>

namespace common::viewformats {

struct ScreenPosition {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
    bool operator==(const ScreenPosition&) const = default;
};

struct ScreenPositionParse {
    ScreenPosition value; // the entries that could be read; the others 0
    std::string problem; // empty when all four were read
    bool ok() const { return problem.empty(); }
};

// Entries past the fourth are ignored. An empty text is an error like any other short text.
ScreenPositionParse ParseScreenPosition(std::string_view text);
// Shortest decimal form that reads back to the same numbers, independent of the locale.
std::string WriteScreenPosition(const ScreenPosition& position);

} // namespace common::viewformats
