#pragma once
// One full-screen window: a frameless window over its monitor with 64 panes, bound to a
// slot. A 100 ms loop connects one queued pane per tick; a 200 ms tick makes the
// ten-minute reconnect. Its decisions live in FullScreenState.
#include "viewer/fullscreen/FullScreenContext.h"
#include "viewer/fullscreen/FullScreenOsd.h"
#include "viewer/fullscreen/FullScreenSequence.h"
#include "viewer/fullscreen/FullScreenState.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <optional>

namespace platform::tessaline {
class Tessaline;
}

namespace viewer::fullscreen {

class Form_FullScreen : public QWidget {
    Q_OBJECT
public:
    explicit Form_FullScreen(FullScreenContext context, QWidget* parent = nullptr);
    ~Form_FullScreen() override;
    Form_FullScreen(const Form_FullScreen&) = delete;
    Form_FullScreen& operator=(const Form_FullScreen&) = delete;

    // Binds the window to its slot and monitor and queues the panes of its stored split.
    void SetFullscreenIndex(int slot);
    // Every pane disconnected and cleared; the panes of the split queued again.
    void VideoConnect();
    // Closes the window: saves its row, disconnects every pane, gives the main video back.
    // The service form unloads windows by this name (system mode, shutdown).
    Q_INVOKABLE void Unload();

    int FullscreenIndex() const { return slot_; }
    int Monitor() const;
    int CurrentSplit() const { return split_; }
    platform::tessaline::Tessaline& Video(int pane) { return *video_[static_cast<size_t>(pane)]; }
    bool ConnectDone() const { return connectDone_; }

    // The loops' ticks, run by the timers.
    void ConnectTick();
    void SequenceTick();

    // Split from the menu: placed and stored, the channel list rebuilt (the caller then
    // calls VideoConnect). A value that is not a split changes no pane.
    void ChangeSplitMode(int split);
    // "FullScreen Initial": captions off, the first channels of the stored split again.
    void InitialVideo();
    // Shows a saved pattern of the user by name (the last of that name).
    void PatternVideo_Connect(const std::string& name);
    // Puts a channel on a pane from the channel menu; the connect loop connects it.
    void PutChannel(int pane, int32_t code);

    // ---- Sequences ----
    void StartSEQ(int16_t mode);
    void StopSEQ();
    bool CheckSEQContent(int16_t mode) const;
    int16_t SEQMode() const;
    const SeqPage& SequencePage() const { return seqPage_; }
    // Re-reads the stored sequence settings (also after a pattern changed its number).
    void LoadFullscreenSEQSettings();

    // ---- On-screen text ----
    // A negative code switches every channel's caption.
    void OSDOnOff(int32_t code, bool on);
    bool OsdFlag(int32_t code) const { return FlagOf(osdFlags_, code); }
    bool AllOsdOn() const;
    void UpdateOSDonVideo();
    void UpdateOSDonInSingleVideo(int pane);
    void CheckOSD(int pane);
    // The menu's per-channel switch on the clicked pane.
    void SwitchChannelOsd(int pane, bool on);
    void SetPaneOsdSize(int pane, int16_t index);
    void SetPaneOsdColor(int pane, int16_t index);

    // ---- Mouse ----
    void Video_MouseDown(int pane, int button, double xTwips, double yTwips, const QPoint& globalPos = {});
    void Video_MouseUp(int pane);
    void Video_MouseWheel(int pane, int16_t turn);
    int32_t PtzChannel() const { return lPTZChannel_; }
    Module_DB_Access::FullScreenInfo& Saved() { return saved(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutPanes();
    void changePosition(int split);
    void resizeVideoLocation(int split);
    void seqVideoConnect(const SeqPage& page);
    void stepSequence(int16_t mode);
    void printOsd(int pane, const QString& on, const QString& off);
    void setAlarmOsdStyle(int pane);
    void osdColorSizeSet(int pane, int16_t size, Rgb colour, Rgb second);
    void paneNumberLook(int pane);
    void connectPaneEvents(platform::tessaline::Tessaline& v);
    void onConnectionStatus(int pane, int status);
    void onVideoLoss(int pane);
    void onVideoReturn(int pane);
    void markDetection(int pane, bool on);
    bool mayConnect(int32_t code) const;
    int32_t connectPane(int pane, int32_t code);
    void reconnectAll();
    Module_DB_Access::PaneStateRecord& paneState();
    Module_DB_Access::FullScreenInfo& saved();

    FullScreenContext context_;
    std::array<platform::tessaline::Tessaline*, kFullScreenPanes> video_ {};
    QTimer connectTimer_;
    QTimer sequenceTimer_;
    int slot_ = -1;
    int split_ = 0;
    bool connectDone_ = false;
    bool open_ = false;
    std::optional<int64_t> reconnectBoundary_;
    // Sequence: settings by channel, recorder and pattern; the page shown; the places in
    // the recorder list and the pattern array; the monotonic time of the last step.
    std::array<Module_DB_Access::FullscreenSEQInfo, 3> seq_ {};
    SeqPage seqPage_ { kEmptyEntry };
    int recorderPos_ = -1;
    int patternPos_ = -1;
    std::optional<int64_t> lastStepMs_;
    int16_t validChannelCount_ = 0;
    OsdFlags osdFlags_ {};
    int32_t lPTZChannel_ = -1;
};

} // namespace viewer::fullscreen
