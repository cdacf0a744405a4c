#pragma once
// The snapshot viewer's save: every picture of a series gets its on-screen text drawn in
// green at the top left and becomes a JPEG file; its BMP is deleted only once the JPEG is
// in place, so a failed encode keeps the picture.
#include <filesystem>
#include <string>
#include <string_view>

namespace common::jpeg {
class JpegEncoder;
}

namespace viewer::live {

using common::jpeg::JpegEncoder;

struct SnapshotSaveRequest {
    std::filesystem::path folder;
    std::string series;
    int count = 0;
    bool osdChannel = true;
    bool osdTime = true;
    std::string channelText; // "NVR :2 CH:6"
    std::string timeText; // the save time, "yyyy/mm/dd/ hh:mm:ss"
};

struct SnapshotSaveReport {
    int saved = 0;
    int kept = 0; // pictures whose JPEG could not be written; their BMP stays
};

SnapshotSaveReport SaveSeriesAsJpeg(const SnapshotSaveRequest& request, JpegEncoder& encoder);

// Removes every BMP of the series that exists (the operator chose not to save).
void DeleteSeries(const std::filesystem::path& folder, std::string_view series, int count);

} // namespace viewer::live
