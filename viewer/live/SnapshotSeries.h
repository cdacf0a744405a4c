#pragma once
// The snapshot series of a pane as data: the request's series name, which state colours allow
// a request, what a kernel result means, and the viewer's layout by picture size. Pure;
// the widgets and the kernel call live elsewhere.
#include "common/time/DateTime.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace viewer::live {

// The one folder of snapshot series under the application folder.
inline constexpr std::string_view kSnapshotFolder = "Snapshot";
// Playback panes ask with 2113 + 1 + channel index.
inline constexpr int32_t kPlaybackSnapshotIdFirst = 2114;
inline constexpr int32_t kPlaybackSnapshotIdLast = 2177;
inline constexpr int32_t kPictureInterval_100ms = 10;

std::filesystem::path SnapshotFolder(const std::filesystem::path& appFolder);

// "<recorder number>_<channel number>_<yyyymmddhhmmss>".
std::string SnapshotSeriesName(int kdtNum, int subChannel, common::time::DateTime localTime);

// Blue, red and green state marks allow a picture; idle and connecting do not.
bool SnapshotColourAccepted(int red, int green, int blue);

// The request that awaits its results. The id is the one the kernel reports back.
struct SnapshotPending {
    bool pending = false;
    int32_t requestId = -1;
};

enum class SnapshotResultAction {
    Ignore, // not the awaited series or not its last picture
    ShowError, // text 61: the series has no first picture
    Show, // fill the viewer with `series` from `folder`
};

struct SnapshotResult {
    SnapshotResultAction action = SnapshotResultAction::Ignore;
    std::string series;
    std::filesystem::path folder;
};

// What a kernel result does. Only the last picture of the pending request counts; the
// series is taken from the reported file ("<series>_<index>.bmp"), because the kernel
// renames a second series of the same second. An empty or foreign path is an error, and so
// is a first picture that is missing on disk.
SnapshotResult DecideSnapshotResult(const SnapshotPending& pending, bool closing, int32_t id, int32_t index,
    std::string_view fullFilePath, int snapCount);

// Picture i of a series: "<folder>/<series>_<i>.bmp".
std::filesystem::path SnapshotPicture(
    const std::filesystem::path& folder, std::string_view series, int index);

// Recorder slot and channel index a result names; the playback form needs the number of the
// playback window's recorder (1..16).
struct SnapshotSource {
    bool valid = false;
    int slot = -1;
    int channel = -1;
    int nvrNumber = 0; // shown
    int chNumber = 0; // shown
};
SnapshotSource SnapshotSourceOf(int32_t id, int playbackRecorderNumber);

// "NVR :2 CH:6".
std::string SnapshotChannelText(const SnapshotSource& s);
// "<title>-NVR :2[ Lobby ] / CH:6[ Door ]".
std::string SnapshotCaption(std::string_view title, const SnapshotSource& s, std::string_view recorderName,
    std::string_view channelName);

// The viewer's size by picture size, window in twips, the rest in pixels.
enum class SnapshotSize { Small, Medium, Large };
struct SnapshotLayout {
    SnapshotSize size = SnapshotSize::Medium;
    int windowWidth_twips = 0;
    int windowHeight_twips = 0;
    int areaLeft = 0;
    int areaTop = 0;
    int areaWidth = 0;
    int areaHeight = 0;
    bool scrollBars = false;
};
SnapshotLayout SnapshotLayoutFor(int width, int height);

// Paging through a series of `count` pictures.
struct SnapshotPaging {
    int page = 1;
    int count = 1;

    bool previousShown() const { return count >= 2 && page >= 2; }
    bool nextShown() const { return count >= 2 && page < count; }
    std::string pageText() const { return std::to_string(page) + "/" + std::to_string(count); }
    // 0 previous, 1 next; the buttons' visibility bounds the page.
    SnapshotPaging clicked(int button) const;
};

// The on-screen lines drawn on a saved picture: the channel text and the save time
// "yyyy/mm/dd/ hh:mm:ss"; a small picture (below 176 x 144) takes the compact form.
std::string SnapshotSaveTime(common::time::DateTime localNow);
std::string SnapshotOsdText(int width, int height, bool withChannel, std::string_view channelText,
    bool withTime, std::string_view timeText);

} // namespace viewer::live
