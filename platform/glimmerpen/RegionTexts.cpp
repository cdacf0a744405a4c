/*
 * Parses and writes the texts that carry the motion mask, rectangles and lines. Shape texts are
 * bracketed pieces, "(x1,y1,x2,y2)," for rectangles and five numbers for lines; bracketPieces
 * splits them, readNumbers checks each piece, and any problem refuses the whole text with a
 * message. The mask text is rows of 0 and 1 cells, each ended by a comma. Rectangles also have a
 * bare-number form of four numbers each. The writers produce the same forms, each piece or row
 * followed by a comma.
 */
#include "platform/glimmerpen/RegionTexts.h"

#include "common/viewformats/NumberList.h"

namespace platform::glimmerpen {

namespace vf = common::viewformats;

namespace {

// Strips one trailing separator; false when the text does not end with it.
bool takeTrailing(std::string_view& text, std::string_view separator)
{
    // Callers differ: the mask parser rejects a missing comma, while ParseRectangleNumbers ignores
    // the result, so its trailing comma is optional.
    if (!text.ends_with(separator))
        return false;
    text.remove_suffix(separator.size());
    return true;
}

// Reads the numbers of one piece; each must lie in 0..10000 except the optional fifth.
std::string readNumbers(std::string_view piece, std::size_t count, std::vector<int32_t>& out)
{
    // The count is checked before any value, so a piece with three numbers is refused without
    // reading them.
    const auto entries = vf::ParseNumberList(piece);
    if (entries.size() != count)
        return "\"" + std::string(piece) + "\" holds " + std::to_string(entries.size()) + " numbers, not "
            + std::to_string(count);
    out.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        if (!e.value)
            return "\"" + e.text + "\" is not a whole number";
        // Only the four coordinates are range-checked; the fifth, a line's direction, is checked
        // by ParseLinesText.
        if (i < 4 && (*e.value < 0 || *e.value > kControlUnits))
            return "coordinate " + e.text + " lies outside 0-10000";
        out.push_back(*e.value);
    }
    return {};
}

// Splits "(a,b,...),(c,d,...)," into the insides of its brackets.
std::string bracketPieces(std::string_view text, std::vector<std::string_view>& pieces)
{
    pieces.clear();
    // Each pass takes one "(...),": "(1,2,3,4),(5,6,7,8)," gives "1,2,3,4" then "5,6,7,8"; empty
    // text gives no pieces and is accepted.
    while (!text.empty()) {
        const auto end = text.find("),");
        // Text not opening with "(" or lacking a closing "),", such as a last piece without its
        // comma, refuses the whole text.
        if (text.front() != '(' || end == std::string_view::npos)
            return "\"" + std::string(text) + "\" is not of the form (numbers),";
        pieces.push_back(text.substr(1, end - 1));
        text.remove_prefix(end + 2);
    }
    // Counted after splitting, so four well-formed pieces are refused.
    if (pieces.size() > kMaxShapes)
        return std::to_string(pieces.size()) + " shapes, at most 3";
    return {};
}

template <typename T> TextParse<std::vector<T>> refused(std::string problem)
{
    return { {}, std::move(problem) };
}

} // namespace

TextParse<MotionMask> ParseMotionMaskText(std::string_view text)
{
    TextParse<MotionMask> r;
    // Empty text returns the default result before the trailing-comma check.
    if (text.empty())
        return r;
    if (!takeTrailing(text, ","))
        return { {}, "the mask does not end with \",\"" };
    std::size_t row = 0;
    // start <= size lets the last row, which has no comma after the strip, be read: "0101,11"
    // gives rows "0101" and "11". Rows shorter than 32 cells and fewer than 24 rows are accepted.
    for (std::size_t start = 0; start <= text.size(); ++row) {
        const auto comma = std::min(text.find(',', start), text.size());
        const auto cells = text.substr(start, comma - start);
        if (row >= vf::kGridRows)
            return { {}, "the mask has more than 24 rows" };
        // An empty row, as from ",,", is refused.
        if (cells.empty() || cells.size() > vf::kGridColumns)
            return { {},
                "mask row " + std::to_string(row) + " has " + std::to_string(cells.size())
                    + " cells, not 1-32" };
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (cells[c] == '1')
                r.value[row].set(c);
            else if (cells[c] != '0')
                return { {},
                    "mask row " + std::to_string(row) + " cell " + std::to_string(c)
                        + " is neither 0 nor 1" };
        }
        start = comma + 1;
    }
    return r;
}

std::string WriteMotionMaskText(const MotionMask& mask)
{
    std::string out;
    for (const auto& row : mask)
        out += vf::WriteGridRow(row) + ',';
    return out;
}

TextParse<std::vector<ControlRect>> ParseRectanglesText(std::string_view text)
{
    std::vector<std::string_view> pieces;
    if (auto problem = bracketPieces(text, pieces); !problem.empty())
        return refused<ControlRect>(std::move(problem));
    TextParse<std::vector<ControlRect>> r;
    std::vector<int32_t> n;
    for (const auto piece : pieces) {
        if (auto problem = readNumbers(piece, 4, n); !problem.empty())
            return refused<ControlRect>(std::move(problem));
        r.value.push_back({ n[0], n[1], n[2], n[3] });
    }
    return r;
}

std::string WriteRectanglesText(std::span<const ControlRect> rects)
{
    std::string out;
    for (const auto& q : rects)
        out += '(' + std::to_string(q.x1) + ',' + std::to_string(q.y1) + ',' + std::to_string(q.x2) + ','
            + std::to_string(q.y2) + "),";
    return out;
}

TextParse<std::vector<ControlRect>> ParseRectangleNumbers(std::string_view text)
{
    if (text.empty())
        return {};
    takeTrailing(text, ",");
    const auto entries = vf::ParseNumberList(text);
    // Five numbers make no whole rectangle and are refused.
    if (entries.size() % 4 != 0)
        return refused<ControlRect>(std::to_string(entries.size()) + " numbers do not make whole rectangles");
    if (entries.size() / 4 > kMaxShapes)
        return refused<ControlRect>(std::to_string(entries.size() / 4) + " rectangles, at most 3");
    std::vector<int32_t> n;
    for (const auto& e : entries) {
        if (!e.value)
            return refused<ControlRect>("\"" + e.text + "\" is not a whole number");
        if (*e.value < 0 || *e.value > kControlUnits)
            return refused<ControlRect>("coordinate " + e.text + " lies outside 0-10000");
        n.push_back(*e.value);
    }
    TextParse<std::vector<ControlRect>> r;
    // Groups the numbers four at a time: 1,2,3,4,5,6,7,8 gives two rectangles.
    for (std::size_t i = 0; i + 3 < n.size(); i += 4)
        r.value.push_back({ n[i], n[i + 1], n[i + 2], n[i + 3] });
    return r;
}

std::string WriteRectangleNumbers(std::span<const ControlRect> rects)
{
    std::vector<int32_t> n;
    for (const auto& q : rects)
        n.insert(n.end(), { q.x1, q.y1, q.x2, q.y2 });
    // Unlike WriteRectanglesText, this writes no brackets; it is the form the widget's Rectangles
    // answers.
    return vf::WriteNumberList<int32_t>(n);
}

TextParse<std::vector<ControlLine>> ParseLinesText(std::string_view text)
{
    std::vector<std::string_view> pieces;
    if (auto problem = bracketPieces(text, pieces); !problem.empty())
        return refused<ControlLine>(std::move(problem));
    TextParse<std::vector<ControlLine>> r;
    std::vector<int32_t> n;
    for (const auto piece : pieces) {
        if (auto problem = readNumbers(piece, 5, n); !problem.empty())
            return refused<ControlLine>(std::move(problem));
        // The direction must be 1, 2 or 3, the arrow bits the widget draws.
        if (n[4] < 1 || n[4] > 3)
            return refused<ControlLine>("direction " + std::to_string(n[4]) + " is not 1, 2 or 3");
        r.value.push_back({ n[0], n[1], n[2], n[3], n[4] });
    }
    return r;
}

std::string WriteLinesText(std::span<const ControlLine> lines)
{
    std::string out;
    for (const auto& l : lines)
        out += '(' + std::to_string(l.x1) + ',' + std::to_string(l.y1) + ',' + std::to_string(l.x2) + ','
            + std::to_string(l.y2) + ',' + std::to_string(l.direction) + "),";
    return out;
}

} // namespace platform::glimmerpen
