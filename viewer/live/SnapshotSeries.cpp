/*
 * Pure helpers of the snapshot series: picture names and paths, the check of a kernel result
 * against the pending request, the recorder and channel a request id names, the viewer's layout
 * and paging, and the text drawn on saved pictures. DecideSnapshotResult uses ParseIndexSuffix and
 * SnapshotPicture to recover the series from the kernel's path, so the naming in
 * SnapshotSeriesName and SnapshotPicture must stay in step with that parsing.
 */
#include "viewer/live/SnapshotSeries.h"

#include <charconv>
#include <cstdio>
#include <system_error>

namespace viewer::live {

namespace {

// Splits a stem at its last underscore into a series and a whole-number index: "abc_12" gives
// "abc" and 12, while "_12", "abc_" and "abc_1x" are rejected.
bool ParseIndexSuffix(std::string_view stem, std::string& series, int& index)
{
    const auto cut = stem.rfind('_');
    if (cut == std::string_view::npos || cut == 0 || cut + 1 == stem.size())
        return false;
    const std::string_view digits = stem.substr(cut + 1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (ec != std::errc {} || end != digits.data() + digits.size())
        return false;
    series.assign(stem.substr(0, cut));
    return true;
}

} // namespace

std::filesystem::path SnapshotFolder(const std::filesystem::path& appFolder)
{
    return appFolder / std::string(kSnapshotFolder);
}

std::string SnapshotSeriesName(int kdtNum, int subChannel, common::time::DateTime localTime)
{
    const auto f = common::time::SplitDateTime(localTime);
    char stamp[32];
    std::snprintf(
        stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
    // Recorder number 2 and channel 6 give "2_6_" followed by the fourteen stamp digits.
    return std::to_string(kdtNum) + "_" + std::to_string(subChannel) + "_" + stamp;
}

bool SnapshotColourAccepted(int red, int green, int blue)
{
    return (red == 0 && green == 0 && blue == 255) || (red == 255 && green == 0 && blue == 0)
        || (red == 0 && green == 255 && blue == 0);
}

std::filesystem::path SnapshotPicture(const std::filesystem::path& folder, std::string_view series, int index)
{
    return folder / (std::string(series) + "_" + std::to_string(index) + ".bmp");
}

SnapshotResult DecideSnapshotResult(const SnapshotPending& pending, bool closing, int32_t id, int32_t index,
    std::string_view fullFilePath, int snapCount)
{
    SnapshotResult r;
    // Any result while closing is ignored, and so is anything but the last picture (index equal to
    // snapCount) of the awaited id. Past this point, every failure is an error.
    if (closing || !pending.pending || id != pending.requestId || index != snapCount)
        return r;
    r.action = SnapshotResultAction::ShowError;
    if (fullFilePath.empty())
        return r;
    const std::filesystem::path file { std::string(fullFilePath) };
    std::string series;
    int reported = 0;
    if (file.extension() != ".bmp" || !ParseIndexSuffix(file.stem().string(), series, reported)
        || reported != index)
        return r;
    std::error_code ec;
    // The reported file is the last picture only, so the series is accepted only when its first
    // picture exists in the same folder.
    if (!std::filesystem::is_regular_file(SnapshotPicture(file.parent_path(), series, 1), ec))
        return r;
    r.action = SnapshotResultAction::Show;
    r.series = std::move(series);
    r.folder = file.parent_path();
    return r;
}

SnapshotSource SnapshotSourceOf(int32_t id, int playbackRecorderNumber)
{
    SnapshotSource s;
    // Live ids run 0..1023 as slot times 64 plus channel: id 130 gives slot 2 and channel 2, shown
    // as NVR 3 CH 3. Playback id 2114 with recorder 5 gives slot 4 and channel 0, shown as NVR 5
    // CH 1. Any other id, or a playback id without a recorder in 1..16, leaves the source invalid.
    if (id >= 0 && id < 1024) {
        s = { true, id / 64, id % 64, id / 64 + 1, id % 64 + 1 };
    } else if (id >= kPlaybackSnapshotIdFirst && id <= kPlaybackSnapshotIdLast && playbackRecorderNumber >= 1
        && playbackRecorderNumber <= 16) {
        s = { true, playbackRecorderNumber - 1, id - kPlaybackSnapshotIdFirst, playbackRecorderNumber,
            id - (kPlaybackSnapshotIdFirst - 1) };
    }
    return s;
}

std::string SnapshotChannelText(const SnapshotSource& s)
{
    return "NVR :" + std::to_string(s.nvrNumber) + " CH:" + std::to_string(s.chNumber);
}

std::string SnapshotCaption(std::string_view title, const SnapshotSource& s, std::string_view recorderName,
    std::string_view channelName)
{
    return std::string(title) + "-NVR :" + std::to_string(s.nvrNumber) + "[ " + std::string(recorderName)
        + " ] / CH:" + std::to_string(s.chNumber) + "[ " + std::string(channelName) + " ]";
}

SnapshotLayout SnapshotLayoutFor(int width, int height)
{
    SnapshotLayout l;
    if (width > 800 || height > 600) {
        l = { SnapshotSize::Large, 12090, 9375, 0, 0, 800, 600, true };
    } else if (width < 320 || height < 240) {
        l.size = SnapshotSize::Small;
        l.windowWidth_twips = 4890;
        l.windowHeight_twips = 4020;
        l.areaWidth = width;
        l.areaHeight = height;
        // A 160 x 120 picture is centred: ((4890 - 90) / 15) / 2 - 80 = 80 pixels from the left
        // and ((4020 - 420) / 15) / 2 - 60 = 60 pixels down.
        l.areaLeft = ((l.windowWidth_twips - 90) / 15) / 2 - width / 2;
        l.areaTop = ((l.windowHeight_twips - 420) / 15) / 2 - height / 2;
    } else {
        // The window fits the picture: 640 x 480 gives 9690 x 7575 twips.
        l = { SnapshotSize::Medium, width * 15 + 90, height * 15 + 375, 0, 0, width, height, false };
    }
    return l;
}

SnapshotPaging SnapshotPaging::clicked(int button) const
{
    SnapshotPaging next = *this;
    // A hidden button does nothing, so the page stays in 1..count: next on page 3 of 3 leaves it
    // at 3.
    if (button == 0 && previousShown())
        --next.page;
    else if (button == 1 && nextShown())
        ++next.page;
    return next;
}

std::string SnapshotSaveTime(common::time::DateTime localNow)
{
    const auto f = common::time::SplitDateTime(localNow);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d/ %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
        f.second);
    return buf;
}

std::string SnapshotOsdText(int width, int height, bool withChannel, std::string_view channelText,
    bool withTime, std::string_view timeText)
{
    std::string out;
    const bool roomy = width >= 176 && height >= 144;
    if (withChannel) {
        if (roomy)
            out += "\n" + std::string(channelText) + "\n\n";
        else
            out += std::string(channelText) + "\n";
    }
    if (withTime) {
        if (roomy) {
            out += std::string(timeText) + "\n";
        } else {
            // The compact form splits the time at its first blank into two lines, the date part
            // and the clock part. Without a blank, the whole text stays on one line.
            const auto blank = timeText.find(' ');
            out += std::string(timeText.substr(0, blank)) + "\n";
            if (blank != std::string_view::npos)
                out += std::string(timeText.substr(blank + 1)) + "\n";
        }
    }
    return out;
}

} // namespace viewer::live
