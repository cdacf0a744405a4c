#pragma once
// The e-map monitor window: a borderless window over one monitor with its nine-piece skin,
// one map at a time, camera frames with live video and the alarm rings. Thin: it draws
// the state record, forwards clicks and events to its pure functions and carries out what
// the 150 ms tick decides (connects and disconnects through the live kernel seam).
#include "common/time/Clock.h"
#include "viewer/device/ControlEventListeners.h"
#include "viewer/emap/EMapIntake.h"
#include "viewer/emap/EMapLayout.h"
#include "viewer/emap/EMapState.h"

#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace viewer::live {
class LiveKernel;
}

namespace viewer::emap {

class VideoFrame;

struct EMapContext {
    const common::time::Clock* clock = nullptr;
    // The control host's kernel control; null: frames stay black.
    std::function<viewer::live::LiveKernel*()> kernel;
    // The control host's event fan-out; null: the window takes no events.
    viewer::device::ControlEventListeners* events = nullptr;
    std::filesystem::path appFolder;
    std::filesystem::path database;
    std::string databaseKey;
    int16_t loginGroup = 0;
    // Writes "Open E-Map Monitor" (through the main viewer's log list when it is open).
    std::function<void(const QString&)> systemLog;
    QRect monitor; // pixels; empty: the design size
    std::function<void()> closed; // after the window released everything
};

class Form_EMap : public QWidget {
    Q_OBJECT
public:
    explicit Form_EMap(EMapContext context, QWidget* parent = nullptr);
    ~Form_EMap() override;

    void ChangeLanguage();
    // One tick of the 150 ms timer (tests drive it by hand).
    void Timer150_Timer();

    const EMapState& state() const { return state_; }
    EMapState& state() { return state_; }
    EMapIntake& intake() { return intake_; }
    // Pixel rectangles of what the operator clicks, for tests.
    QRect cameraIconRect(int slot) const;
    QRect groupIconRect(int slot) const;
    QRect smallMapRect() const;
    QRect homeRect() const;
    QRect switchRect(int index) const;
    QRect closeRect() const;
    VideoFrame* frame(int slot) const;
    QString caption() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QRect px(const RectT& twips) const;
    QRect mapPx(const RectT& twips) const; // a rectangle on the map area
    const QImage& mapPicture(int group);
    void layOut();
    void connectVideo(int slot);
    void disconnectVideo(int slot);
    void applyFrames();
    void ensureFrames(size_t count);
    void unload();
    void log(const char* procedure, const std::exception& e) const;

    EMapContext context_;
    EMapState state_;
    EMapIntake intake_;
    EMapGeometry geometry_;
    std::array<QPixmap, 9> skin_;
    std::vector<QImage> pictures_; // by map node, decoded once
    std::vector<bool> pictureLoaded_;
    std::vector<std::unique_ptr<VideoFrame>> frames_; // by slot; created on demand, kept
    std::vector<Circle> circles_;
    QTimer timer_;
    bool unloaded_ = false;
};

} // namespace viewer::emap
