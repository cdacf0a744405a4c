#pragma once
// One pane of the live grid: a black frame with the title row (title, state light and the
// eight tool icons at its right end) over the display control. Pane 0 also holds the six
// fisheye view buttons. Positions inside the frame are kept in twips (15 to the pixel).
#include "platform/tessaline/Tessaline.h"

#include <QColor>
#include <QLabel>
#include <QRectF>
#include <QWidget>

#include <array>

namespace viewer::live {

inline constexpr double kTitleHeight_twips = 255;
inline constexpr double kIconSide_twips = 240;
inline constexpr double kIconTop_twips = 15;
inline constexpr double kTitleLeft_twips = 15;
inline constexpr double kIconRowEndGap_twips = 10;

// The tool icons in the order of the icon row from its right end (position 2 .. 9).
enum PaneIcon : int {
    IconPTZ = 0,
    IconManualRec = 1,
    IconSnapshot = 2,
    IconMotion = 3,
    IconAudio = 4,
    IconImgEnhance = 5,
    IconKeepRatio = 6,
    IconReconnect = 7,
};
inline constexpr int kToolIconCount = 8;
inline constexpr int kFisheyeButtonCount = 6;

class LivePane : public QWidget {
    Q_OBJECT
public:
    LivePane(int index, QWidget* parent);

    int index() const { return index_; }
    platform::tessaline::Tessaline& Video() { return *video_; }
    const platform::tessaline::Tessaline& Video() const { return *video_; }
    QLabel& lbVideoTitle() { return *title_; }
    const QLabel& lbVideoTitle() const { return *title_; }
    QLabel& icon(PaneIcon i) { return *icons_.at(static_cast<size_t>(i)); }
    const QLabel& icon(PaneIcon i) const { return *icons_.at(static_cast<size_t>(i)); }
    QLabel& shapeICON_State() { return *light_; }
    // Only pane 0 has them; null elsewhere.
    QLabel* fisheyeButton(int i) { return fisheye_.at(static_cast<size_t>(i)); }

    // The frame's place in the video area, in twips; applied to the widget in pixels.
    QRectF frameTwips() const { return frame_; }
    void setFrameTwips(const QRectF& frame);
    // A child's place in the frame, in twips.
    QRectF childTwips(const QWidget& child) const;
    void setChildTwips(QWidget& child, const QRectF& rect);

    QColor stateLight() const { return lightColour_; }
    void setStateLight(QColor colour);
    // The picture number an icon shows (0 none).
    int iconPicture(PaneIcon i) const { return pictures_.at(static_cast<size_t>(i)); }
    void setIconPicture(PaneIcon i, int picture);
    void showIcons(bool visible);
    bool iconsVisible() const { return iconsShown_; }

private:
    QLabel* newIcon(const QString& name);

    int index_;
    platform::tessaline::Tessaline* video_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* light_ = nullptr;
    std::array<QLabel*, kToolIconCount> icons_ {};
    std::array<int, kToolIconCount> pictures_ {};
    std::array<QLabel*, kFisheyeButtonCount> fisheye_ {};
    QColor lightColour_ { 0, 0, 0 };
    QRectF frame_;
    bool iconsShown_ = false;
};

} // namespace viewer::live
