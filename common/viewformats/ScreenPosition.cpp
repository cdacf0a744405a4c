/*
 * Reads and writes a panel's four position fractions as comma text. Parsing walks at most four
 * comma entries into left, top, width and height in that order, collecting one message per missing
 * or unreadable entry; fields not read stay 0. Writing uses std::to_chars, which does not depend
 * on the locale.
 */
#include "common/viewformats/ScreenPosition.h"

#include <array>
#include <charconv>
#include <cmath>

namespace common::viewformats {
namespace {

// Trims spaces only, not tabs, and refuses partial reads and non-finite values such as "nan"; out
// is written only on success.
bool parseFloat(std::string_view s, float& out)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    float v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

void append(std::string& out, float v)
{
    std::array<char, 32> buf {};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    // If to_chars fails nothing is appended, leaving that field empty between its commas.
    out.append(buf.data(), ec == std::errc() ? end : buf.data());
}

} // namespace

ScreenPositionParse ParseScreenPosition(std::string_view text)
{
    ScreenPositionParse r;
    float* fields[] = { &r.value.left, &r.value.top, &r.value.width, &r.value.height };
    static constexpr const char* names[] = { "left", "top", "width", "height" };
    size_t start = 0;
    for (size_t i = 0; i < 4; ++i) {
        // Once the text is used up each remaining field is reported as "no ...": "0.25,0.5" gives
        // "no width; no height".
        if (start > text.size()) {
            r.problem += std::string(r.problem.empty() ? "" : "; ") + "no " + names[i];
            continue;
        }
        const size_t at = text.find(',', start);
        const auto part
            = text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        start = at == std::string_view::npos ? text.size() + 1 : at + 1;
        if (!parseFloat(part, *fields[i]))
            r.problem += std::string(r.problem.empty() ? "" : "; ") + names[i] + " \"" + std::string(part)
                + "\" is not a number";
    }
    if (!r.ok())
        r.problem = "screen position \"" + std::string(text) + "\": " + r.problem;
    return r;
}

std::string WriteScreenPosition(const ScreenPosition& p)
{
    std::string out;
    append(out, p.left);
    out += ',';
    append(out, p.top);
    out += ',';
    append(out, p.width);
    out += ',';
    append(out, p.height);
    return out;
}

} // namespace common::viewformats
