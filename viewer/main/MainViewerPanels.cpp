/*
 * Builds the side-panel pages and the PTZ panel at construction. wireLiveGrid then creates the
 * grid's information boxes, the snapshot session, the pane tools and the PTZ mode, and hands them,
 * with the rights checks, to the live grid, device tree and monitor grid. Until wireLiveGrid runs,
 * paneTools() and snapshots() are null, EndPtzMode only releases the PTZ panel, and
 * manualRecordLists() returns an empty set.
 */
#include "viewer/main/MainViewerPanels.h"

#include "common/app/AppGlobals.h"
#include "common/db/CheckPrivilege.h"
#include "common/db/Globals.h"
#include "viewer/events/EventListsPanel.h"
#include "viewer/live/DeviceTree.h"
#include "viewer/live/LiveGrid.h"
#include "viewer/live/MonitorGrid.h"
#include "viewer/live/PaneToolsService.h"
#include "viewer/live/SnapshotSession.h"
#include "viewer/main/MainViewerPtz.h"
#include "viewer/ptz/PtzPanel.h"
#include "viewer/sequence/PatternPanel.h"
#include "viewer/sequence/PatternReferences.h"
#include "viewer/sequence/SequencePanel.h"

#include <QStackedWidget>

namespace viewer::main {

namespace {

// The grid's information boxes are the window's message boxes.
class InformationBoxes : public viewer::live::Notices {
public:
    explicit InformationBoxes(std::function<void(int32_t)> inform)
        : inform_(std::move(inform))
    {
    }
    void ShowInformation(int32_t textId) override { inform_(textId); }

private:
    std::function<void(int32_t)> inform_;
};

} // namespace

MainViewerPanels::MainViewerPanels(MainViewerPanelsContext context, QStackedWidget& tabControl,
    QStackedWidget& tabPtz, viewer::live::LiveGrid& grid)
    : context_(std::move(context))
    , grid_(grid)
{
    // tabControl must already hold pages 2 to 4, and context_.ports must be set, since ports()
    // dereferences it.
    patterns_ = new viewer::sequence::PatternPanel(*tabControl.widget(2));
    eventLists_ = new viewer::events::EventListsPanel(*tabControl.widget(3), ports().Resets());
    sequence_ = new viewer::sequence::SequencePanel(*tabControl.widget(4), grid_);
    ptz_ = new viewer::ptz::PtzPanel(tabPtz, ports().ptzCommands);
    ptz_->setInformation(context_.inform);
}

MainViewerPanels::~MainViewerPanels() = default;

void MainViewerPanels::wireLiveGrid(viewer::live::DeviceTree& tree, viewer::live::MonitorGrid& monitors)
{
    // gridNotices_ is the once-only guard.
    if (gridNotices_)
        return;
    // What the panels keep calls the ports and hooks, not these panels: they may outlive them.
    const MainViewerPorts* ports = context_.ports;
    gridNotices_ = std::make_unique<InformationBoxes>(context_.inform);
    const common::time::Clock& clock = *context_.clock;
    snapshots_ = std::make_unique<viewer::live::SnapshotSession>(clock, common::app::AppFolder());
    paneTools_ = std::make_unique<viewer::live::PaneToolsService>(grid_, ports->PaneDevices(), *snapshots_);
    // Read on each call, so a changed snapshot count applies without rewiring.
    paneTools_->setSnapCount(
        [] { return static_cast<int>(Module_DB_Access::BasicDefaultInfo().iSnapCount); });
    paneTools_->setSnapshotViewer([this, ports] {
        viewer::live::SnapshotViewerContext c;
        c.session = snapshots_.get();
        c.snapCount = Module_DB_Access::BasicDefaultInfo().iSnapCount;
        c.clock = context_.clock;
        c.osd = &snapshotOsd_;
        c.messages = context_.messages;
        c.closing = [ports] { return ports->Service().CloseState(); };
        // The viewer is modal and lives on the stack; snapshotForm_ points at it only during exec,
        // so onGetSnapshot forwards results only while it is open.
        viewer::live::Form_Snapshot form(c, context_.window);
        snapshotForm_ = &form;
        form.exec();
        snapshotForm_ = nullptr;
    });
    MainViewerPtzWiring ptzWiring { ports->ptzCommands,
        [ports](int32_t k) {
            // The flat number splits into server k / 64 and channel k % 64, so 130 is server 2,
            // channel 2. Right 1 is checked here, right 0 for the tree's live check.
            return Module_PublicFunction::CheckPrivilege(ports->CurrentSession().LoggedInGroup(),
                static_cast<int16_t>(k / 64), static_cast<int16_t>(k % 64), 1);
        },
        context_.inform, context_.ptzPadShown };
    // paneTools_ must exist before this, and this must exist before setPorts reads its control.
    ptzMode_ = std::make_unique<MainViewerPtz>(*ptz_, grid_, *paneTools_, ptzWiring);
    grid_.setPorts({ .paneTools = paneTools_.get(),
        .ptz = &ptzMode_->control(),
        .sequences = sequence_,
        .notices = gridNotices_.get() });
    patterns_->setLiveGrid(&grid_);
    viewer::sequence::PatternPanelHooks patternHooks;
    patternHooks.systemLog = context_.systemLog;
    patternHooks.information = [notices = gridNotices_.get()](int32_t id) { notices->ShowInformation(id); };
    patternHooks.hasRecorders = [ptz = ptz_] { return ptz->RecorderCount() > 0; };
    // The monitor count is read each time the references are asked for.
    patternHooks.references = [ports] {
        return viewer::sequence::DatabasePatternReferences(ports->CurrentSession().MonitorCount(),
            [ports](int window) { ports->FullScreen().ReloadPatternSequence(static_cast<int16_t>(window)); });
    };
    patterns_->setHooks(std::move(patternHooks));
    grid_.setKernel(context_.kernel);
    const auto privilege = [ports](int s, int c, int right) {
        return Module_PublicFunction::CheckPrivilege(ports->CurrentSession().LoggedInGroup(),
            static_cast<int16_t>(s), static_cast<int16_t>(c), static_cast<int16_t>(right));
    };
    grid_.setPrivilege(privilege);
    tree.setLiveRight([privilege](int s, int c) { return privilege(s, c, 0); });
    tree.setGrid(&grid_);
    grid_.setDeviceTree(&tree);
    monitors.setGrid(&grid_);
    monitors.setMonitorCount(ports->CurrentSession().MonitorCount());
    monitors.setOpenFullScreen([ports](int n) { ports->FullScreen().ShowFullScreen(n); });
    monitors.DrawFullscreenGrid();
    // -1 for both marks no hovered cell.
    monitors.iHoverRow = monitors.iHoverCol = -1;
    // With the grid as context, the connection ends with the grid.
    QObject::connect(&grid_, &viewer::live::LiveGrid::paneDragStarted, &grid_,
        [g = &grid_](int p) { g->Video(p).Drag(platform::tessaline::vbBeginDrag); });
}

void MainViewerPanels::EndPtzMode()
{
    // Before wiring there is no PtzPaneControl, so the panel is released directly.
    if (ptzMode_)
        ptzMode_->control().EndPtzMode();
    else
        ptz_->Release();
}

const viewer::live::ManualRecordLists& MainViewerPanels::manualRecordLists() const
{
    // Gives callers a valid empty reference before the pane tools exist.
    static const viewer::live::ManualRecordLists none;
    return paneTools_ ? paneTools_->manualRecordLists() : none;
}

void MainViewerPanels::onGetSnapshot(int32_t id, int32_t index, const std::string& fullFilePath)
{
    // Results that arrive with no viewer open are dropped; the QPointer also clears if the form is
    // destroyed.
    if (snapshotForm_)
        snapshotForm_->OnGetSnapshot(id, index, fullFilePath);
}

} // namespace viewer::main
