#pragma once
// The tool icons of the playback panes: sound, the pane's AVI recording, image enhancement,
// keep ratio, digital zoom and the snapshot series (shown in the snapshot viewer of the
// live panes). Decisions come from PlaybackPanes; this carries them out.
#include "viewer/playback/PlaybackPanes.h"

#include <array>
#include <functional>
#include <utility>

namespace platform::tessaline {
class Tessaline;
}
namespace viewer::live {
class LiveKernel;
class SnapshotSession;
} // namespace viewer::live

namespace viewer::playback {

class PlaybackMessages;
class PlaybackPlayer;
class PlaybackSession;

enum class PaneTool { Audio, Avi, Enhance, KeepRatio, DigitalZoom, Snapshot };

struct PaneToolsDeps {
    PlaybackSession* session = nullptr;
    PlaybackPlayer* player = nullptr;
    std::array<platform::tessaline::Tessaline*, 4> panes {};
    viewer::live::LiveKernel* kernel = nullptr; // sound and snapshots; none: those do nothing
    viewer::live::SnapshotSession* snapshots = nullptr;
    PlaybackMessages* messages = nullptr;
    // The audio right of the logged-in user on the recorder's channel (-1 for a free slot).
    std::function<bool(int16_t recorder, int16_t channel)> mayAudio;
    std::function<int()> snapCount;
    // Opens the snapshot viewer (modal) once a series is asked for.
    std::function<void()> openSnapshotViewer;
};

class PlaybackPaneTools {
public:
    explicit PlaybackPaneTools(PaneToolsDeps deps)
        : d_(std::move(deps))
    {
    }

    void click(int pane, PaneTool tool);
    int audioPane() const { return audioPane_; }
    // Pictures of the pane's icons.
    int audioIcon(int pane) const;
    int displayIcon(int pane, DisplayTool tool) const;
    int snapshotIcon(int pane) const;
    // The view reset: the sound pane falls silent, the three switches go off.
    void reset();

private:
    void audio(int pane);
    void display(int pane, DisplayTool tool);
    void snapshot(int pane);
    platform::tessaline::Tessaline* pane(int i) const;

    PaneToolsDeps d_;
    int audioPane_ = -1;
};

} // namespace viewer::playback
