#pragma once
// The event monitor window: borderless over one monitor inside its nine-piece skin, one
// video pane that plays a chosen event or shows the newest event's channel live, the map
// and info panel of that event, the current-event list or the event-log search results,
// and the search panel. Thin: the search, the rows and the pane's states are decided by
// EventLogSearcher, EventMonitorRows and EventPaneState; this widget draws and forwards.
#include "common/time/Clock.h"
#include "viewer/device/DeviceRecords.h"
#include "viewer/device/EventListWindow.h"
#include "viewer/events/EventMonitorLayout.h"
#include "viewer/events/EventMonitorRows.h"
#include "viewer/events/EventPaneState.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QToolButton;
class QProgressBar;
class QRadioButton;
class QTimeEdit;

namespace Module_DB_Access {
struct KDTInfo;
}
namespace platform::flexgrid {
class FlexGrid;
}
namespace platform::quillon {
class Quillon;
}
namespace platform::tessaline {
class Tessaline;
}
namespace viewer::live {
class LiveKernel;
}

namespace viewer::events {

class EventLogSearcher;
class EventPlayGroups;

struct EventMonitorContext {
    const common::time::Clock* clock = nullptr;
    // The control host's kernel control (connections of the pane); null: no video.
    std::function<viewer::live::LiveKernel*()> kernel;
    // The kernel's play time of the pane (seconds since 1970 UTC, 0 none).
    std::function<int32_t(platform::tessaline::Tessaline&)> playTime;
    // The control host's CGI control: the search goes out and comes back through it.
    platform::quillon::Quillon* control = nullptr;
    std::function<std::span<const Module_DB_Access::KDTInfo>()> recorders;
    std::function<const device::CurrentEventList&()> currentEvents;
    std::function<void(device::EventListWindow*)> registerNotify;
    std::function<void(device::EventListWindow*)> unregisterNotify;
    // Rights of the logged-in group (0 live, 1 PTZ, 2 playback) on a slot's channel.
    std::function<bool(int server, int channel, int right)> allowed;
    std::optional<EventMonitorRows::Contact> contact;
    std::function<void(const QString&)> systemLog; // "Open Event Monitor"
    std::function<void(int text, int title)> message; // a message box
    std::filesystem::path appFolder;
    QRect monitor; // pixels; empty: the design size
    int32_t playIndex = 0; // the playback connection's channel code; + 1 live
    std::function<void()> closed;
};

class Form_EventMonitor : public QWidget, public device::EventListWindow {
    Q_OBJECT
public:
    explicit Form_EventMonitor(EventMonitorContext context, QWidget* parent = nullptr);
    ~Form_EventMonitor() override;

    std::string formName() const override { return "Form_EventMonitor"; }
    void ChangeLanguage();

    // Timers (tests drive them by hand).
    void Timer100_Timer();
    void Timer1000_Timer();
    void Time_Play_Timer();
    void Video_OnConnectionStatus(int channelIndex, int status);
    // gridEventList_Click on row `row` of list `index`.
    void gridEventList_Click(int index, int row);
    void picBorderBtn_Click(int index);
    void imgSearchPanelChange_Click();
    void optEventLogSearch_Click(int index);
    void lbSearch_Click();
    void lbSearchNext_Click();
    void PrintCurrentEventList();

    platform::flexgrid::FlexGrid& grid(int i) const { return *lists_.at(static_cast<size_t>(i)); }
    platform::flexgrid::FlexGrid& detail() const { return *detail_; }
    platform::tessaline::Tessaline& video() const { return *video_; }
    QToolButton& nextLabel() const { return *next_; }
    QComboBox& recorderCombo() const { return *cmbKDTNo_; }
    QComboBox& typeCombo() const { return *cmbType_; }
    QDateEdit& datePicker() const { return *date_; }
    QTimeEdit& timePicker() const { return *time_; }
    QWidget& searchPanel() const { return *panel_; }
    QToolButton& borderButton(int i) const { return *borderButtons_.at(static_cast<size_t>(i)); }
    const EventPane::PaneState& pane() const { return pane_; }
    EventLogSearcher& searcher() const { return *searcher_; }
    EventPlayGroups& playGroups() const { return *groups_; }
    const EventMonitorLayout::Geometry& layoutGeometry() const { return geometry_; }
    int searchPanelState() const { return panelState_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildControls();
    void loadSkin();
    void layOut();
    void SearchPanelDisplay(int state);
    void setUpList(int index);
    void SetEventGridTitles(int index);
    void writeLabels();
    void PrinSearchEventList();
    void fillRow(int index, int row, const EventMonitorRows::EventRow& r);
    void Playback_Single(int index, int row);
    void ConnectLive(int server, int channel, int16_t eventType, int64_t eventTime, bool changed);
    void ChangeInfo(int server, int channel, int16_t eventType, int64_t eventTime);
    void ChangeIcon(int server, int channel);
    void ClearChannelDetail();
    void initVideoMapInfo();
    void drawMap(int server, int channel);
    void setPlayText(const QString& text);
    void noRight();
    void cmbKDTNo_Click();
    void fillTypeCombo(int list, bool firstTable);
    void connectPlayback();
    void connectNewestLive();
    void disconnectVideo();
    bool allowed(int server, int channel, int right) const;
    std::span<const Module_DB_Access::KDTInfo> recorders() const;
    int64_t nowMs() const;
    void unload();
    void log(const char* procedure, const std::exception& e) const;

    EventMonitorContext context_;
    EventPane::PaneState pane_;
    EventMonitorLayout::Geometry geometry_;
    std::array<QPixmap, 9> skin_;
    std::array<QPixmap, 4> iconPictures_;
    platform::tessaline::Tessaline* video_ = nullptr;
    QLabel* map_ = nullptr;
    QLabel* mapIcon_ = nullptr;
    QGroupBox* detailFrame_ = nullptr;
    platform::flexgrid::FlexGrid* detail_ = nullptr;
    std::array<platform::flexgrid::FlexGrid*, 2> lists_ {};
    QProgressBar* progress_ = nullptr;
    QLabel* nextButton_ = nullptr;
    QToolButton* next_ = nullptr;
    std::array<QToolButton*, 2> borderButtons_ {};
    QLabel* panelPointer_ = nullptr;
    QWidget* panel_ = nullptr;
    std::array<QRadioButton*, 2> scope_ {};
    QToolButton* expand_ = nullptr;
    QComboBox* cmbKDTNo_ = nullptr;
    std::array<QLabel*, 2> searchLabels_ {};
    QDateEdit* date_ = nullptr;
    QTimeEdit* time_ = nullptr;
    QComboBox* cmbType_ = nullptr;
    QToolButton* search_ = nullptr;
    std::vector<int16_t> typeList_ { 0 };
    int panelState_ = 0;
    std::unique_ptr<platform::quillon::Quillon> groupControl_;
    std::unique_ptr<EventPlayGroups> groups_;
    std::unique_ptr<EventLogSearcher> searcher_;
    QTimer timer100_, timer1000_, timerPlay_;
    bool unloaded_ = false;
};

} // namespace viewer::events
