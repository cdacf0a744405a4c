#pragma once
// One full-screen window: a frameless window over its monitor with 64 panes, bound to a
// slot. A 100 ms loop connects one queued pane per tick; a 200 ms tick makes the
// ten-minute reconnect. Its decisions live in FullScreenState.
#include "viewer/fullscreen/FullScreenContext.h"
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
    void Unload();

    int FullscreenIndex() const { return slot_; }
    int Monitor() const;
    int CurrentSplit() const { return split_; }
    platform::tessaline::Tessaline& Video(int pane) { return *video_[static_cast<size_t>(pane)]; }
    bool ConnectDone() const { return connectDone_; }

    // The loops' ticks, run by the timers.
    void ConnectTick();
    void SequenceTick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutPanes();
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
};

} // namespace viewer::fullscreen
