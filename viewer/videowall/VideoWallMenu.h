#pragma once
// The service form's pop-up menu of a video-wall pane: which wall, which channel, and the
// pane's digital PTZ switch.
#include "viewer/videowall/WallWindows.h"

#include <QObject>

#include <memory>

class QAction;
class QMenu;
class QPoint;

namespace viewer::videowall {

class VideoWallMenu : public QObject {
    Q_OBJECT
public:
    explicit VideoWallMenu(WallWindows& walls, QObject* parent = nullptr);
    ~VideoWallMenu() override;

    // A right click on a wall's pane: selection and entry states.
    void Prepare(int wall, int pane);
    void Popup(int wall, int pane, const QPoint& at);

    void mnu_VideoWall_Click(); // captions in the current language
    void mnu_DigiPTZ_Click();

    int SelectedVideoWall() const { return wall_; }
    int SelectedVideoWallPane() const { return pane_; }
    QMenu* menu() const { return menu_.get(); }

private:
    WallWindows& walls_;
    std::unique_ptr<QMenu> menu_;
    QAction* display_ = nullptr;
    QAction* channelInfo_ = nullptr;
    QAction* digiPtz_ = nullptr;
    int wall_ = -1;
    int pane_ = -1;
};

// "NVR r- CH c" of a channel code, numbers from 1.
QString ChannelInfoText(int32_t code);

} // namespace viewer::videowall
