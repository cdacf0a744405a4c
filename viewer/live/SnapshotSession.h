#pragma once
// A pane's snapshot request and the results it awaits. One series is awaited at a time (the
// viewer is modal); the kernel's results are matched by the request id.
#include "viewer/live/SnapshotSeries.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace common::time {
class Clock;
}
namespace platform::tessaline {
class Tessaline;
}

namespace viewer::live {

class LiveKernel;

enum class SnapshotRequestOutcome {
    NoChannel, // nothing happens
    Refused, // text 155: the pane is not showing video
    Requested, // the viewer opens
};

struct SnapshotPane {
    int32_t channelCode = -1;
    std::array<int, 3> stateColour {}; // red, green, blue of the pane's state mark
    int kdtNum = 0;
    int subChannel = 0;
};

class SnapshotSession {
public:
    SnapshotSession(const common::time::Clock& clock, std::filesystem::path appFolder);

    // Names the series by the local time, creates the folder, marks the request pending and
    // asks the kernel for `snapCount` pictures a second apart.
    SnapshotRequestOutcome Request(
        LiveKernel& kernel, platform::tessaline::Tessaline& video, const SnapshotPane& pane, int snapCount);
    // The playback window's form: same folder and name, its own id.
    SnapshotRequestOutcome RequestPlayback(LiveKernel& kernel, platform::tessaline::Tessaline& video,
        int32_t id, int kdtNum, int subChannel, int snapCount);

    SnapshotResult OnResult(
        bool closing, int32_t id, int32_t index, std::string_view path, int snapCount) const;

    // The viewer unloads: later results are ignored.
    void Close() { pending_ = {}; }
    const SnapshotPending& pending() const { return pending_; }
    const std::string& requestedName() const { return requestedName_; }
    std::filesystem::path folder() const { return SnapshotFolder(appFolder_); }

private:
    SnapshotRequestOutcome Send(LiveKernel& kernel, platform::tessaline::Tessaline& video, int32_t id,
        int kdtNum, int subChannel, int snapCount);

    const common::time::Clock& clock_;
    std::filesystem::path appFolder_;
    SnapshotPending pending_;
    std::string requestedName_;
};

} // namespace viewer::live
