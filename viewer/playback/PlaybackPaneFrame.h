#pragma once
// One playback pane: the title bar (title, then from the right the lamp and the icons of
// digital zoom, snapshot, sound, enhancement, keep ratio and AVI) over its display control.
// Thin: it draws what it is given and forwards clicks.
#include "viewer/playback/PlaybackPaneTools.h"

#include <QWidget>

#include <memory>

class QLabel;
class QToolButton;

namespace viewer::playback {

struct PaneIcons {
    int audio = kAudioNone;
    int snapshot = 8;
    int enhance = 19;
    int keepRatio = 21;
    int zoom = 11;
    int avi = 36; // 36-39 while the pane records
};

class PlaybackPaneFrame : public QWidget {
    Q_OBJECT
public:
    PlaybackPaneFrame(int index, QWidget* parent);
    ~PlaybackPaneFrame() override;

    platform::tessaline::Tessaline& video() { return *video_; }
    void setTitle(const QString& title);
    QString title() const;
    void setLamp(Lamp lamp);
    void setIcons(const PaneIcons& icons);
    // Tool tips of the icons in the current language.
    void setToolTips();

signals:
    void toolClicked(int pane, viewer::playback::PaneTool tool);
    void doubleClicked(int pane);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int index_;
    QLabel* title_ = nullptr;
    QLabel* lamp_ = nullptr;
    std::array<QToolButton*, 6> icons_ {};
    std::unique_ptr<platform::tessaline::Tessaline> video_;
};

} // namespace viewer::playback
