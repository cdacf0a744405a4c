#pragma once
// The playback window: recorder and channel choice, Search, the calendar, the day and hour
// bars and the event strip. A thin widget: it builds its controls from PlaybackLayout, draws
// what PlaybackSession and the view model say, and forwards the operator's clicks.
#include "viewer/playback/PlaybackPlayer.h"
#include "viewer/playback/PlaybackSession.h"

#include "common/login/MessageBoxSink.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace viewer::playback {

class CellGridView;
class EventStripView;
class HourBarView;

class Form_PlayBack : public QWidget, private PlaybackMessages {
    Q_OBJECT
public:
    // The session's messages go to `boxes`; mayPlay is the logged-in user's playback right.
    // playKernel connects the panes; without it the window searches but does not play.
    Form_PlayBack(SessionDeps deps, common::login::MessageBoxSink& boxes,
        PlaybackKernel* playKernel = nullptr, QWidget* parent = nullptr);
    ~Form_PlayBack() override;

    PlaybackSession& session() { return *session_; }
    PlaybackPlayer& player() { return *player_; }
    Q_INVOKABLE void ChangeLanguage();

private:
    void showText(int textNumber) override;
    void redraw();
    void fillRecorders();
    void redrawTransport();
    void closeEvent(QCloseEvent* event) override;

    common::login::MessageBoxSink& boxes_;
    std::unique_ptr<PlaybackSession> session_;
    std::array<std::unique_ptr<platform::tessaline::Tessaline>, 4> panes_;
    std::unique_ptr<PlaybackPlayer> player_;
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
};

} // namespace viewer::playback
