#pragma once
// The form's working region rows of one channel and the drawing control's texts: what a
// channel's stored rows load into the control, and how a drawing read back from the control
// replaces them. Rows store pixels of the picture with its size; the control works in units
// of 1/10000 of that size. A channel's rows are those whose iServerNo is slot + 1 and whose
// iChannelNo is channel + 1; a row with both -1 is free.
#include "common/analyticsdb/AnalyticsRecords.h"
#include "platform/glimmerpen/RegionTexts.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace setup::analytics {

using Module_DB_Access::MotionROIInfo;
using Module_DB_Access::ObjectLossROIInfo;
using Module_DB_Access::TripwireLineInfo;
// The drawing control's text format.
using platform::glimmerpen::ControlLine;
using platform::glimmerpen::ControlRect;
using platform::glimmerpen::kControlUnits;
using platform::glimmerpen::ParseLinesText;
using platform::glimmerpen::ParseMotionMaskText;
using platform::glimmerpen::ParseRectangleNumbers;
using platform::glimmerpen::WriteLinesText;
using platform::glimmerpen::WriteRectanglesText;

struct RegionOwner {
    int16_t iServerNo = -1; // slot + 1
    int16_t iChannelNo = -1; // channel + 1
};

struct PictureSize {
    int32_t width = 0;
    int32_t height = 0;
};

// "704,480" as the protocol control reports a picture's size; nothing when the text is not
// two numbers of 1 to 10000, since such a size gives no conversion factor.
std::optional<PictureSize> ParseVideoSize(std::string_view text);

// 10000 \ pixels, the whole control units per pixel; 0 when the size is unknown.
int32_t ControlFactor(int32_t pixels);
// A control value in pixels, halves going to the even neighbour; nothing for factor 0.
std::optional<int32_t> ToPixels(int32_t controlUnits, int32_t factor);

// Load texts of the channel's rows, in array order. Rectangle and line rows whose stored
// size is 0 are skipped: they have no factor of their own.
std::string MotionMaskTextFor(std::span<const MotionROIInfo> rows, RegionOwner owner);
std::string RectanglesTextFor(std::span<const ObjectLossROIInfo> rows, RegionOwner owner);
std::string LinesTextFor(std::span<const TripwireLineInfo> rows, RegionOwner owner);

struct RegionCommit {
    bool committed = false; // the rows were rewritten
    bool drawn = false; // the drawing holds something: its mode switches on
    std::string problem; // why nothing was committed
};

// Each replaces the channel's rows of its kind with the drawing the control reports. A
// picture of unknown size or a text that does not parse changes nothing. The caller compacts
// the arrays afterwards.
RegionCommit CommitMotionMask(std::vector<MotionROIInfo>& rows, RegionOwner owner, std::string_view maskText,
    std::optional<PictureSize> picture);
RegionCommit CommitRectangles(std::vector<ObjectLossROIInfo>& rows, RegionOwner owner,
    std::string_view rectangleNumbers, std::optional<PictureSize> picture);
RegionCommit CommitLines(std::vector<TripwireLineInfo>& rows, RegionOwner owner, std::string_view linesText,
    std::optional<PictureSize> picture);

// Drops freed rows and marks the rest changed. An array left without rows keeps one free row
// (-1, -1), as the table readers leave it; the save never writes such a row.
void CompactRegionRows(std::vector<MotionROIInfo>& rows);
void CompactRegionRows(std::vector<ObjectLossROIInfo>& rows);
void CompactRegionRows(std::vector<TripwireLineInfo>& rows);

} // namespace setup::analytics
