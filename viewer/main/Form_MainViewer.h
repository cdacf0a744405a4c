#pragma once
// The main viewer window: borderless over its monitor, painted from the skin tiles, with
// the live video area, the side panel (menu, tree, patterns, event lists, sequence,
// system), the PTZ panel, the system-log panel, the split selector and the status area.
// A thin shell: its controls are built from MainViewerLayout, its decisions are the pure
// functions of MainViewerLogic over MainViewerState, the panels belong to their features
// (viewer/ptz, viewer/sequence, viewer/events), and what it asks of other features goes
// through MainViewerPorts.
// A close by the operator does not end the window: it asks for the viewer's one shutdown;
// only Unload (the service form's) really closes it.
#include "common/time/Clock.h"
#include "viewer/device/EventListWindow.h"
#include "viewer/main/FormLayout.h"
#include "viewer/main/MainViewerLogic.h"
#include "viewer/main/MainViewerPanels.h"
#include "viewer/main/MainViewerPorts.h"
#include "viewer/main/SkinLayout.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QStackedWidget;
class QTimer;

namespace common::login {
class MessageBoxSink;
}
namespace viewer::device {
class Form_COM;
}
namespace platform::flexgrid {
class FlexGrid;
}

namespace viewer::live {
class PaneToolsService;
class SnapshotSession;
class Form_Snapshot;
class ManualRecordLists;
class DeviceTree;
class LiveGrid;
class Notices;
class MonitorGrid;
class LiveKernel;
} // namespace viewer::live
namespace viewer::events {
class EventListsPanel;
}
namespace viewer::ptz {
class PtzPanel;
}
namespace viewer::sequence {
class PatternPanel;
class SequencePanel;
} // namespace viewer::sequence

namespace viewer::main {

class CaptionLabel;

struct MainViewerContext {
    // Registration for the current-event list; the host may go before the window does.
    QPointer<device::Form_COM> controlHost;
    MainViewerPorts ports; // each left empty does nothing
    common::login::MessageBoxSink* messages = nullptr; // none: real message boxes
    std::optional<QRect> monitor; // none: the screen layout's monitor
    QString skinFolder; // empty: <AppFolder>/Images/Skin
    viewer::live::LiveKernel* kernel = nullptr; // none: the control host's kernel control
    const common::time::Clock* clock = nullptr; // none: the system's
};

class Form_MainViewer : public QMainWindow, public device::EventListWindow {
    Q_OBJECT
public:
    explicit Form_MainViewer(QWidget* parent = nullptr, MainViewerContext context = {});
    ~Form_MainViewer() override;

    // Called when the operator closes the window (Exit of the viewer).
    void setExitHandler(std::function<void()> handler) { exitHandler_ = std::move(handler); }
    // Called once when the window is gone (WindowOpenFlags entry 0 follows it).
    void setUnloadHandler(std::function<void()> handler) { unloadHandler_ = std::move(handler); }

    Q_INVOKABLE void ChangeLanguage();
    // Closes and deletes the window.
    Q_INVOKABLE void Unload();
    std::string formName() const override { return "Form_MainViewer"; }

    // The manual-recording lists the keep-alive sends (one per recorder slot).
    const viewer::live::ManualRecordLists& manualRecordLists() const;
    // A kernel snapshot result (OnGetSnapshot), routed here by the service form.
    void Drumvane_OnGetSnapshot(int32_t id, int32_t index, const std::string& fullFilePath);
    viewer::live::PaneToolsService& paneTools() const { return *panels_->paneTools(); }
    viewer::live::SnapshotSession& snapshots() const { return *panels_->snapshots(); }
    viewer::sequence::SequencePanel& sequencePanel() const { return panels_->sequence(); }
    viewer::sequence::PatternPanel& patternPanel() const { return panels_->patterns(); }

    // System log, event lists.
    void SystemLogRec(const QString& sEvent);
    void UpdateCurrentEventListToGrid();
    void RefreshResetList();
    void Timer_1000_Timer();
    void Timer_VideoStatus_Timer();
    void Grid_EventInfo_MouseDown(int index, int y_twips);
    void Grid_EventInfo_DblClick(int index);

    // Menu and tabs.
    void lbManu_Click(int index);
    void lbManu_MouseMove(int index);
    void lbManu_MouseDown(int index);
    void lbTabSelect_Click(int index);
    void lbTabSelect_MouseMove(int index);
    void Frame_TabSelect_MouseMove();
    void ImageSkin_MouseMove();
    void TabControl_MouseMove();
    void ChangeMenuPosition(int index);

    // What tests and neighbouring windows read.
    CaptionLabel* lbManu(int i) const { return lbManu_.at(static_cast<size_t>(i)); }
    CaptionLabel* lbTabSelect(int i) const { return lbTabSelect_.at(static_cast<size_t>(i)); }
    platform::flexgrid::FlexGrid& Grid_EventInfo(int i) const;
    QLabel* lbInfo_Res(int i) const { return lbInfoRes_.at(static_cast<size_t>(i)); }
    QProgressBar* Progress_CPU() const { return progressCpu_; }
    QStackedWidget* TabControl() const { return tabControl_; }
    QStackedWidget* TabPTZ() const { return tabPtz_; }
    viewer::live::LiveGrid& liveGrid() const { return *liveGrid_; }
    viewer::live::DeviceTree& TreeDeviceList() const { return *tree_; }
    viewer::live::MonitorGrid& GridFullscreen() const { return *monitorGrid_; }
    const SkinLayout& skinLayout() const { return layout_; }
    QLabel* Image2() const { return image2_; }
    bool bSEQEnter() const { return state_.sequenceTab; }
    const MainViewerState& state() const { return state_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();
    void Forminitial();
    void Skin_Load();
    void Skin_Scale(int16_t mode);
    void buildControls();
    void buildMenuPages();
    void stylePage(QWidget* page);
    void styleHeader(QWidget* header, QColor colour);
    void layoutPanels();
    void CheckDefaultStart();
    void Img_Split_Click(int index);
    const common::time::Clock& clock() const;
    // The wall time as the window shows it.
    QString nowText() const;
    int32_t showMessage(const QString& text, int32_t style);
    const MainViewerPorts& ports() const { return context_.ports; }

    MainViewerContext context_;
    std::function<void()> exitHandler_;
    std::function<void()> unloadHandler_;
    bool unloading_ = false;
    bool unloaded_ = false;

    MainViewerState state_;
    QWidget* root_ = nullptr;
    FormControls controls_;
    std::array<QLabel*, kSkinTileCount> imageSkin_ {};
    std::array<QSize, kSkinTileCount> ownSize_ = kSkinDesignSize;
    SkinLayout layout_;
    viewer::live::LiveGrid* liveGrid_ = nullptr;
    viewer::live::DeviceTree* tree_ = nullptr;
    viewer::live::MonitorGrid* monitorGrid_ = nullptr;
    QStackedWidget* tabControl_ = nullptr;
    QStackedWidget* tabPtz_ = nullptr;
    QWidget* tabInfo_ = nullptr;
    QWidget* tabSplit_ = nullptr;
    std::array<QWidget*, 3> frameTabSelect_ {};
    std::array<CaptionLabel*, 10> lbTabSelect_ {};
    std::array<QLabel*, 10> shapeMenu_ {};
    QLabel* image2_ = nullptr;
    QLabel* image4_ = nullptr;
    std::array<CaptionLabel*, 12> lbManu_ {};
    std::array<QLabel*, 12> image1_ {};
    std::array<QLabel*, 12> imgManuIcon_ {};
    std::unique_ptr<MainViewerPanels> panels_; // the features' panels and the live grid's tools
    platform::flexgrid::FlexGrid* systemLog_ = nullptr;
    std::array<QLabel*, 3> lbInfo_ {};
    std::array<QLabel*, 3> lbInfoRes_ {};
    QProgressBar* progressCpu_ = nullptr;
    std::array<QLabel*, 9> imageSplit_ {};
    QTimer* timer1000_ = nullptr;
    QTimer* timerVideoStatus_ = nullptr;
    int16_t systemLogCount_ = 0;
    QString cpuText_ = QStringLiteral("0%");
};

} // namespace viewer::main
