/*
 * Implements the overview rules that need no widgets. These map device types and channel status
 * codes to grid colours and Status-cell text, and parse the plain camstatus reply into a
 * recorder's channel statuses. They also size the status grid from its area and the recorder and
 * channel counts, and test whether a slot's last request is still queued. Only ApplyPlainReply
 * writes anything, and only to the kdt it is given.
 */
#include "viewer/overview/OverviewLogic.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace viewer::overview {

Family FamilyOf(std::string_view deviceType)
{
    // Only an exact "KDT" is plain CGI; an empty or any other type is XML.
    return deviceType == "KDT" ? Family::PlainCgi : Family::Xml;
}

std::optional<OleColor> GridColour(Family family, int32_t status)
{
    const bool xml = family == Family::Xml;
    // For both families, 0 is white, 1 blue, 2 to 4 green and 99 red. Codes 5, 8, 16 and 256 or
    // above depend on the family, and every other code gives nullopt.
    switch (status) {
    case 0:
        return kWhite;
    case 1:
        return kBlue;
    case 2:
    case 3:
    case 4:
        return kGreen;
    case 5:
        return xml ? kGreen : kYellow;
    case 8:
        return xml ? std::optional(kGreen) : std::nullopt;
    case 16:
        return xml ? std::optional(kGrey) : std::nullopt;
    case 99:
        return kRed;
    default:
        break;
    }
    if (status >= 256 && xml)
        return kRed;
    return std::nullopt;
}

std::optional<StatusCell> StatusCellFor(Family family, int32_t status)
{
    const bool xml = family == Family::Xml;
    switch (status) {
    case 0:
        return StatusCell { kWhite, kBlack, 109 };
    case 1:
        return StatusCell { kBlue, kWhite, 110 };
    case 2:
    case 3:
    case 4:
        return StatusCell { kGreen, kBlack, 111 };
    case 5:
        return StatusCell { xml ? kGreen : kRed, kBlack, 111 };
    case 8:
        return xml ? std::optional(StatusCell { kGreen, kBlack, 111 }) : std::nullopt;
    case 16:
        return xml ? std::optional(StatusCell { kGrey, kWhite, 110 }) : std::nullopt;
    case 99:
        return StatusCell { kRed, kBlack, 112 };
    default:
        break;
    }
    if (status >= 256 && xml)
        return StatusCell { kRed, kBlack, 112 };
    return std::nullopt;
}

std::optional<StatusCell> StatusCellFromColour(OleColor clicked)
{
    // Only the listed colours map back to a cell; grey and yellow give nullopt.
    if (clicked == kWhite)
        return StatusCell { kWhite, kBlack, 109 };
    if (clicked == kBlue)
        return StatusCell { kBlue, kWhite, 110 };
    if (clicked == kGreen)
        return StatusCell { kGreen, kBlack, 111 };
    if (clicked == kRed)
        return StatusCell { kRed, kBlack, 112 };
    if (clicked == kUnknown)
        return kUnknownStatusCell;
    return std::nullopt;
}

bool ApplyPlainReply(std::string_view reply, Module_DB_Access::KDTInfo& kdt, std::vector<std::string>* errors)
{
    // "OK" may appear anywhere in the reply.
    if (reply.find("OK") == std::string_view::npos)
        return false;
    const size_t lf = reply.find('\n');
    if (lf == std::string_view::npos) {
        if (errors)
            errors->push_back("no status line");
        return true;
    }
    // The status line is the line after the first newline, with any trailing CR removed. For
    // example, with "OK\r\n2,99,x" and four channels, channel 1 gets 2 and channel 2 gets 99,
    // channel 3 is reported as "not a number: x", and channel 4 is left unchanged.
    std::string_view line = reply.substr(lf + 1);
    if (const size_t end = line.find('\n'); end != std::string_view::npos)
        line = line.substr(0, end);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const int count = std::clamp<int>(kdt.iKDT_Maxchannel, 0, Module_DB_Access::kMaxChannel);
    size_t pos = 0;
    for (int i = 0; i < count && pos <= line.size(); ++i) {
        const size_t comma = line.find(',', pos);
        const std::string_view item
            = line.substr(pos, comma == std::string_view::npos ? line.npos : comma - pos);
        int32_t value = 0;
        const auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
        if (ec == std::errc() && ptr == item.data() + item.size() && !item.empty())
            kdt.lSub_CH_Status[static_cast<size_t>(i)] = value;
        else if (errors)
            errors->push_back("channel " + std::to_string(i + 1) + ": not a number: " + std::string(item));
        if (comma == std::string_view::npos)
            break;
        pos = comma + 1;
    }
    return true;
}

StatusGridShape StatusGridLayout(int W, int H, int maxKdtNum, int maxChannel)
{
    StatusGridShape s;
    s.rows = std::max(0, maxKdtNum);
    s.cols = std::max(0, maxChannel) + 1;
    if (s.rows == 0 || maxChannel <= 0)
        return s;
    if (maxKdtNum <= 99 && maxChannel <= 16)
        s.fontPt = 10;
    else if (maxKdtNum <= 199 && maxChannel <= 32)
        s.fontPt = 8;
    else
        s.fontPt = 6;
    // This is the width per channel, rounded to nearest and then down to a multiple of 15; at W
    // 15015 with 16 channels, roundedDiv(W - 615) = 900.
    const auto roundedDiv = [maxChannel](int width) {
        return static_cast<int>(std::nearbyint(static_cast<double>(width) / maxChannel)) / 15 * 15;
    };
    const int w0 = roundedDiv(W - 360);
    const double x = static_cast<double>(H) / s.rows;
    double h = 0;
    // The row height is at least 195 and at most w0; between those bounds the rows fill the height
    // exactly.
    if (x <= 195)
        h = 195;
    else if (x > w0)
        h = w0;
    else
        h = x;
    // With height 8175 and 50 rows, the height is clamped to 195 and 9750 exceeds 8175, so the
    // else branch gives a column-0 width of 360. Both branches subtract 615 from W for the channel
    // columns.
    if (H > h * s.rows) {
        s.colWidth = roundedDiv(W - 615);
        s.col0Width = 615;
    } else {
        s.colWidth = roundedDiv(W - 255 - 360);
        s.col0Width = 360;
    }
    s.rowHeight = static_cast<int>(std::nearbyint(h));
    return s;
}

int DetailValueWidth(int gridWidth)
{
    return static_cast<int>(std::nearbyint(static_cast<double>(gridWidth - 2000 - 2000) / 2.0));
}

bool PollBook::outstanding(int s, const std::vector<device::RecSyncRec>& queue) const
{
    const int32_t h = handle_.at(static_cast<size_t>(s));
    // A handle of -1 means nothing has been sent for the slot yet; otherwise any queue entry with
    // the same handle counts.
    if (h < 0)
        return false;
    for (const auto& e : queue)
        if (e.lHandle == h)
            return true;
    return false;
}

} // namespace viewer::overview
