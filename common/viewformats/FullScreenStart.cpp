/*
 * Reads and writes the per-monitor start-up list of "a:b" entries. Parsing sizes both lists to the
 * monitor count first, takes one comma entry per monitor, and fills a monitor only when every part
 * it reads fits 16 bits.
 */
#include "common/viewformats/FullScreenStart.h"

#include "common/viewformats/NumberList.h"

#include <algorithm>
#include <limits>

namespace common::viewformats {
namespace {

// Numbers outside int16_t are refused rather than narrowed, so "40000" makes its entry unreadable.
std::optional<int16_t> short16(std::string_view s)
{
    const auto v = ParseWholeNumber(s);
    if (!v || *v < std::numeric_limits<int16_t>::min() || *v > std::numeric_limits<int16_t>::max())
        return std::nullopt;
    return static_cast<int16_t>(*v);
}

} // namespace

std::string FullScreenStartParse::problem() const
{
    std::string out;
    for (size_t i : unreadable)
        out += (out.empty() ? "unreadable full-screen start entries for monitors " : " ")
            + std::to_string(i + 1);
    return out;
}

FullScreenStartParse ParseFullScreenStart(std::string_view text, size_t monitors)
{
    FullScreenStartParse r;
    r.start.assign(monitors, 0);
    r.seq.assign(monitors, 0);
    if (text.empty())
        return r;
    size_t begin = 0;
    for (size_t i = 0; i < monitors; ++i) {
        if (begin > text.size())
            break;
        const size_t at = text.find(',', begin);
        const auto entry
            = text.substr(begin, at == std::string_view::npos ? std::string_view::npos : at - begin);
        // After the last entry begin goes past the end, which stops the loop on the next round; a
        // trailing comma leaves begin at the end, so one more empty, unreadable entry is read.
        begin = at == std::string_view::npos ? text.size() + 1 : at + 1;
        const size_t colon = entry.find(':');
        const auto a = short16(entry.substr(0, colon));
        // Without a colon the mode stays 0, so "1" reads as 1:0.
        std::optional<int16_t> b = 0;
        if (colon != std::string_view::npos) {
            const auto rest = entry.substr(colon + 1);
            // Only the part before a second colon is read: "1:1:9" gives mode 1.
            b = short16(rest.substr(0, rest.find(':')));
        }
        if (a && b) {
            r.start[i] = *a;
            r.seq[i] = *b;
        } else {
            r.unreadable.push_back(i);
        }
    }
    return r;
}

std::string WriteFullScreenStart(std::span<const int16_t> start, std::span<const int16_t> seq)
{
    std::string out;
    const size_t n = std::min(start.size(), seq.size());
    for (size_t i = 0; i < n; ++i) {
        if (i)
            out += ',';
        out += std::to_string(start[i]) + ":" + std::to_string(seq[i]);
    }
    return out;
}

} // namespace common::viewformats
