#pragma once
// The main viewer's live video grid: the video area with its 64 panes, the assignment of
// channels to panes (Video_Connect), the 100 ms connect loop, the nine splits, the pane
// titles and icon rows, the display controls' events, and the drops onto panes.
// Everything runs on the user-interface thread.
#include "viewer/live/HostKernel.h"
#include "viewer/live/LiveKernel.h"
#include "viewer/live/LiveLayoutState.h"
#include "viewer/live/LivePane.h"
#include "viewer/live/Notices.h"
#include "viewer/live/PaneConnectState.h"
#include "viewer/live/PaneTools.h"
#include "viewer/ptz/PtzControl.h"
#include "viewer/sequence/RecorderSequences.h"
#include "viewer/service/Port.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QMimeData;
class QTimer;

namespace viewer::live {

class DeviceTree;

// The ports the grid calls; each left empty does nothing.
struct LiveGridPorts {
    PaneTools* paneTools = nullptr;
    ptz::PtzControl* ptz = nullptr;
    sequence::RecorderSequences* sequences = nullptr;
    Notices* notices = nullptr;

    PaneTools& Tools() const { return service::OrNone(paneTools); }
    ptz::PtzControl& Ptz() const { return service::OrNone(ptz); }
    sequence::RecorderSequences& Sequences() const { return service::OrNone(sequences); }
    Notices& Information() const { return service::OrNone(notices); }
};

class LiveGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kConnectInterval_ms = 100;

    explicit LiveGrid(QWidget* parent = nullptr);
    ~LiveGrid() override;

    // The kernel the panes connect through; none set: the control host's (HostLiveKernel).
    void setKernel(LiveKernel* kernel) { kernel_ = kernel; }
    LiveKernel* kernel() const;
    void setPorts(LiveGridPorts ports) { ports_ = ports; }
    // Whether the logged-in user holds `right` (0 live, 1 PTZ, 3 audio) on a channel.
    void setPrivilege(std::function<bool(int server, int channel, int right)> privilege);
    // The device tree whose drags the panes accept.
    void setDeviceTree(DeviceTree* tree) { tree_ = tree; }

    LivePane& pane(int i) { return *panes_.at(static_cast<size_t>(i)); }
    const LivePane& pane(int i) const { return *panes_.at(static_cast<size_t>(i)); }
    platform::tessaline::Tessaline& Video(int i) { return pane(i).Video(); }
    const PaneConnectState& connectState() const { return state_; }
    QTimer& Timer_ChkConnect() { return *connectTimer_; }

    // The window's set-up: every pane numbered and empty; no recorder chosen.
    void Forminitial();
    // Releases every pane (the window's unload).
    void DisconnectAll();

    // Assignment and connection.
    void Video_Connect(int16_t mode, int32_t& start, int16_t split, const std::string& list);
    void Timer_ChkConnect_Timer();
    void proVideoStop(bool stop);

    // Splits and geometry.
    void ComponentLocation(int16_t split, int first);
    void ChangeSplitMode(int16_t mode, bool record, int32_t& start, int16_t split);

    // Titles and icons.
    void AdjustVideoSize_TitleICON(int pane);
    void VideoTitleStatusChange(int pane);
    void Video_OnFrameRate(int pane, int32_t channel, int32_t frameRate);
    void initialICON(int pane);
    // The free width of a pane's title in twips.
    double titleFreeWidth(int pane) const;

    // Pane events.
    void Video_OnConnectionStatus(int pane, int32_t status);
    void Video_OnVideoLoss(int pane);
    void Video_OnVideoReturn(int pane);
    void Video_OnIMDetect(int pane);
    void Video_OnIMDetectStart(int pane);
    void Video_MouseDown(int pane, int button, float x, float y);
    void Video_MouseUp(int pane);
    void Video_MouseWheel(int16_t amount);
    void Video_DblClick(int pane);
    void Video_MouseMove(int pane, int button, float x, float y);
    void Video_DragOver(int pane, QObject* source);
    void Video_DragDrop(int pane, QObject* source);

    // A pane dropped on the device tree: it loses its channel.
    void dropPaneOnTree(int pane);
    // An information box of the main viewer with text `textId`.
    void showInformation(int32_t textId) { ports_.Information().ShowInformation(textId); }
    // Split panel button b (0 .. 8).
    void ImageSplit_Click(int button);

    // What the main window's event flashing uses: a pane's channel, its state light and
    // its 5 s flash timer, which turns the light blue when it runs out.
    static constexpr int kFlash_ms = 5000;
    int32_t lCurrentChannel(int p) const { return pane(p).Video().lCurrentChannel(); }
    void setCurrentChannel(int p, int32_t code) { pane(p).Video().set_lCurrentChannel(code); }
    QColor stateLight(int p) const { return pane(p).stateLight(); }
    void setStateLight(int p, QColor colour) { pane(p).setStateLight(colour); }
    QTimer& Timer_Tri(int p) { return *flash_.at(static_cast<size_t>(p)); }

    // Whether the logged-in user holds `right` on a channel code.
    bool mayUse(int32_t channel, int right) const { return may(channel, right); }
    // The reconnect icon: the pane's stream is dropped and the connect loop connects the same
    // channel again; nothing without the live right.
    void reconnectPane(int pane);

    // The layout state, read here and changed only through the grid's own steps and the
    // transitions below.
    const LiveLayoutState& layout() const { return layout_; }
    // The sequence tab opens: the panes' channels below the split are kept.
    void enterSequence();
    void leaveSequence() { layout_.sequenceLeft(); }
    // A stored layout was connected with ComponentLocation and Video_Connect.
    void showStoredLayout(int16_t split) { layout_.layoutShown(split); }
    // Paging starts over once every channel has been shown.
    void settlePaging() { layout_.pagingSettled(); }
    int currentSplit() const { return layout_.currentSplit(); }

signals:
    void flashEnded(int pane);
    // A pane's drag begins (the host starts the display control's drag).
    void paneDragStarted(int pane);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool may(int32_t channel, int right) const;
    void releasePane(int p);
    void resetOsd(int p);
    void numberPane(int p);
    int osdSize(int p) const;
    void clearPane(int p);
    void unassignPane(int p);
    void assignPane(int p, int32_t channel);
    void refreshIcons(int p);
    void afterAssignment();
    void composeTitle(int p, int32_t channel, std::optional<int> frameRate);
    std::string keptChannels() const;
    void dropTreeNode(int target);
    void dropPane(int target, int source);
    int ownPane(QObject* source) const;

    std::array<LivePane*, kPaneCount> panes_ {};
    std::array<QTimer*, kPaneCount> flash_ {};
    PaneConnectState state_;
    LiveLayoutState layout_;
    QTimer* connectTimer_ = nullptr;
    LiveKernel* kernel_ = nullptr;
    LiveGridPorts ports_;
    DeviceTree* tree_ = nullptr;
    std::function<bool(int, int, int)> privilege_;
};

} // namespace viewer::live
