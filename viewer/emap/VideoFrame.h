#pragma once
// One camera's video frame on the map: header (recorder number, channel, dock button),
// event picture and the display control. Built once per slot and reused.
#include <QFrame>

class QLabel;
class QToolButton;

namespace platform::tessaline {
class Tessaline;
}

namespace viewer::emap {

class VideoFrame : public QFrame {
    Q_OBJECT
public:
    VideoFrame(int slot, QWidget* parent);
    ~VideoFrame() override;

    platform::tessaline::Tessaline& video() const { return *video_; }
    QLabel& recorder() const { return *recorder_; }
    QLabel& description() const { return *description_; }
    QLabel& eventPicture() const { return *eventPicture_; }
    QToolButton& dock() const { return *dock_; }
    // Places the contents for a normal or maximised frame of that pixel size.
    void layOutContents(bool maximised);
    // The status texts of the display control.
    void showStatus(int status);
    void showRefusal();

signals:
    void dockClicked(int slot);

private:
    int slot_;
    QLabel* recorder_;
    QLabel* description_;
    QLabel* eventPicture_;
    QToolButton* dock_;
    platform::tessaline::Tessaline* video_;
};

} // namespace viewer::emap
