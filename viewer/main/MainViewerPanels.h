#pragma once
// The main viewer's panels, wired in one place: they belong to their features and bind to
// the window's built controls. The side panel's pattern, event-list and sequence pages, the
// PTZ panel (pad, speed bar, preset and recorder pages), and what the live grid is handed:
// pane tools, snapshots, information boxes, the device tree and the monitor grid.
#include "common/time/Clock.h"
#include "viewer/live/Form_Snapshot.h"
#include "viewer/main/MainViewerPorts.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QStackedWidget;
class QWidget;

namespace common::login {
class MessageBoxSink;
}
namespace viewer::events {
class EventListsPanel;
}
namespace viewer::live {
class DeviceTree;
class LiveGrid;
class LiveKernel;
class ManualRecordLists;
class MonitorGrid;
class Notices;
class PaneToolsService;
class SnapshotSession;
} // namespace viewer::live
namespace viewer::ptz {
class PtzPanel;
}
namespace viewer::sequence {
class PatternPanel;
class SequencePanel;
} // namespace viewer::sequence

namespace viewer::main {

class MainViewerPtz;

// What the panels ask of the window around them.
struct MainViewerPanelsContext {
    QWidget* window = nullptr; // parent of the dialogs the panels open
    const MainViewerPorts* ports = nullptr;
    const common::time::Clock* clock = nullptr;
    common::login::MessageBoxSink* messages = nullptr; // none: real message boxes
    viewer::live::LiveKernel* kernel = nullptr; // none: the control host's kernel control
    std::function<void(int32_t textId)> inform; // an information box with this text
    std::function<void(const QString&)> systemLog; // a line in the window's system log
    std::function<void()> ptzPadShown; // the PTZ header's mark moves under "PTZ"
};

class MainViewerPanels {
public:
    // Makes the panels on the pages of the side panel (2 patterns, 3 event lists,
    // 4 sequence) and on the PTZ tab.
    MainViewerPanels(MainViewerPanelsContext context, QStackedWidget& tabControl, QStackedWidget& tabPtz,
        viewer::live::LiveGrid& grid);
    ~MainViewerPanels();
    MainViewerPanels(const MainViewerPanels&) = delete;
    MainViewerPanels& operator=(const MainViewerPanels&) = delete;

    // Hands the live grid its ports, kernel and rights and binds the tree, the monitor grid
    // and the pattern page to it; once (later calls do nothing).
    void wireLiveGrid(viewer::live::DeviceTree& tree, viewer::live::MonitorGrid& monitors);

    viewer::ptz::PtzPanel& ptz() const { return *ptz_; }
    // The window ends PTZ mode (no target, the joystick released, the marks redrawn).
    void EndPtzMode();
    viewer::sequence::SequencePanel& sequence() const { return *sequence_; }
    viewer::sequence::PatternPanel& patterns() const { return *patterns_; }
    viewer::events::EventListsPanel& eventLists() const { return *eventLists_; }
    // Null until the live grid is wired.
    viewer::live::PaneToolsService* paneTools() const { return paneTools_.get(); }
    viewer::live::SnapshotSession* snapshots() const { return snapshots_.get(); }
    const viewer::live::ManualRecordLists& manualRecordLists() const;
    // A kernel snapshot result for the snapshot viewer, when it is open.
    void onGetSnapshot(int32_t id, int32_t index, const std::string& fullFilePath);

private:
    const MainViewerPorts& ports() const { return *context_.ports; }

    MainViewerPanelsContext context_;
    viewer::live::LiveGrid& grid_;
    viewer::sequence::PatternPanel* patterns_ = nullptr;
    viewer::events::EventListsPanel* eventLists_ = nullptr;
    viewer::sequence::SequencePanel* sequence_ = nullptr;
    viewer::ptz::PtzPanel* ptz_ = nullptr;
    std::unique_ptr<viewer::live::Notices> gridNotices_;
    std::unique_ptr<viewer::live::SnapshotSession> snapshots_;
    std::unique_ptr<viewer::live::PaneToolsService> paneTools_;
    std::unique_ptr<MainViewerPtz> ptzMode_;
    viewer::live::SnapshotOsdChoice snapshotOsd_;
    QPointer<viewer::live::Form_Snapshot> snapshotForm_;
};

} // namespace viewer::main
