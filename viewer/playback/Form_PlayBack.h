#pragma once
// The playback window: recorder and channel choice, Search, the calendar, the day and hour
// bars, the event strip, the four panes with their tools, the transport and the AVI back-up.
// A thin widget: it builds its controls from PlaybackLayout, draws what PlaybackSession, the
// player and the view model say, and forwards the operator's clicks.
#include "viewer/playback/PlaybackPaneTools.h"
#include "viewer/playback/PlaybackPlayer.h"
#include "viewer/playback/PlaybackSession.h"

#include "viewer/live/Form_Snapshot.h"
#include "viewer/main/FormLayout.h"

#include "common/login/MessageBoxSink.h"

#include <QPointer>
#include <QWidget>

#include <filesystem>

class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace viewer::playback {

class CellGridView;
class EventStripView;
class HourBarView;
class PlaybackPaneFrame;

// What the window needs besides its session: the kernel for the panes, the kernel's sound
// and snapshot calls, the folder of the AVI and snapshot files, and the user's rights.
struct PlaybackWindowDeps {
    PlaybackKernel* playKernel = nullptr; // none: the window searches but does not play
    viewer::live::LiveKernel* toolKernel = nullptr;
    std::filesystem::path appFolder;
    std::function<bool(int16_t recorder, int16_t channel)> mayAudio;
    std::function<int()> snapCount;
    std::function<bool()> closing; // the viewer shuts down
};

class Form_PlayBack : public QWidget, private PlaybackMessages {
    Q_OBJECT
public:
    // The session's messages go to `boxes`.
    Form_PlayBack(SessionDeps deps, common::login::MessageBoxSink& boxes, PlaybackWindowDeps window = {},
        QWidget* parent = nullptr);
    ~Form_PlayBack() override;

    PlaybackSession& session() { return *session_; }
    PlaybackPlayer& player() { return *player_; }
    PlaybackPaneTools& tools() { return *tools_; }
    PlaybackPaneFrame& frame(int pane) { return *frames_[static_cast<size_t>(pane)]; }
    int split() const { return split_; }
    Q_INVOKABLE void ChangeLanguage();

    // The kernel's results, routed by the control host.
    void onAviResult(int32_t id, int32_t result);
    void onSnapshot(int32_t id, int32_t index, const std::string& path);

private:
    void showText(int textNumber) override;
    void redraw();
    void fillRecorders();
    void redrawTransport();
    void redrawPanes();
    void redrawAvi();
    void placePanes(int pane);
    void paneDoubleClicked(int pane);
    void aviTick();
    void openSnapshotViewer();
    void buildAvi(const viewer::main::FormControls& controls);
    void closeEvent(QCloseEvent* event) override;

    common::login::MessageBoxSink& boxes_;
    PlaybackWindowDeps window_;
    const common::time::Clock& clock_;
    std::unique_ptr<PlaybackSession> session_;
    std::array<PlaybackPaneFrame*, 4> frames_ {};
    QWidget* videoArea_ = nullptr;
    int split_ = 4;
    std::unique_ptr<PlaybackPlayer> player_;
    std::unique_ptr<viewer::live::SnapshotSession> snapshots_;
    viewer::live::SnapshotOsdChoice snapshotOsd_;
    QPointer<viewer::live::Form_Snapshot> snapshotForm_;
    std::unique_ptr<PlaybackPaneTools> tools_;
    QTimer* aviTimer_ = nullptr;
    std::array<int, 4> aviIcons_ { 36, 36, 36, 36 };
    std::array<QPushButton*, 6> transport_ {};
    QLabel* speed_ = nullptr;
    QComboBox* combo_ = nullptr;
    QLabel* recorderLabel_ = nullptr;
    QPushButton* search_ = nullptr;
    QLabel* yearBar_ = nullptr;
    QLabel* dayBar_ = nullptr;
    QLabel* playTime_ = nullptr;
    CellGridView* channels_ = nullptr;
    CellGridView* dayTitles_ = nullptr;
    CellGridView* calendar_ = nullptr;
    CellGridView* hours_ = nullptr;
    HourBarView* hourBar_ = nullptr;
    EventStripView* strip_ = nullptr;
    QWidget* stripFrame_ = nullptr;
    std::vector<int> comboRecorders_;
    // The back-up panels.
    QGroupBox* aviFrame_ = nullptr;
    QGroupBox* startFrame_ = nullptr;
    std::array<QPushButton*, 4> aviChannels_ {};
    QPushButton* cmdAvi_ = nullptr;
    QProgressBar* aviProgress_ = nullptr;
    QLabel* aviMinutes_ = nullptr;
    QLabel* timeStamp_ = nullptr;
    QComboBox* durations_ = nullptr;
};

} // namespace viewer::playback
