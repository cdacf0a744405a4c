/*
 * Builds one pane's widgets and keeps their places in twips. Each child's twip rectangle is stored
 * as the "dvTwips" property and applied in pixels through one rounding rule, so childTwips reads
 * back exactly what setChildTwips stored. The constructor creates the title, the display control,
 * the state light and the hidden tool icons. Pane 0 also gets hidden fisheye buttons. The pane
 * then hides itself.
 */
#include "viewer/live/LivePane.h"

#include "viewer/live/PanePictures.h"

#include <cmath>

namespace viewer::live {

namespace {

constexpr double kTw = 15.0;

// Each value is divided by 15 and rounded to the nearest pixel, and width and height are clamped
// at 0. A 240-twip icon becomes 16 pixels, and a negative width becomes 0.
QRect ToPixels(const QRectF& twips)
{
    return QRect(static_cast<int>(std::lround(twips.left() / kTw)),
        static_cast<int>(std::lround(twips.top() / kTw)),
        std::max(0, static_cast<int>(std::lround(twips.width() / kTw))),
        std::max(0, static_cast<int>(std::lround(twips.height() / kTw))));
}

// The object names are in PaneIcon order, so icons_[IconPTZ] takes the first name.
constexpr const char* kIconNames[kToolIconCount] = { "ImgICON_PTZ", "imgICON_ManualRec", "imgICON_Sanp",
    "imgICON_MDDisplay", "imgICON_Audio", "imgICON_ImgEnhance", "imgICON_KeepRatio", "imgICON_RecCon" };
constexpr const char* kFisheyeNames[kFisheyeButtonCount] = { "Img_Fish_original", "Img_Fish_panorama",
    "Img_Fish_quad", "Img_Fish_quad_source", "Img_Fish_double", "Img_Fish_triple" };

} // namespace

LivePane::LivePane(int index, QWidget* parent)
    : QWidget(parent)
    , index_(index)
{
    setObjectName(QStringLiteral("frmCH"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("lbVideoTitle"));
    QPalette tp = title_->palette();
    tp.setColor(QPalette::WindowText, QColor(192, 192, 192));
    title_->setPalette(tp);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(8.25);
    title_->setFont(f);

    video_ = new platform::tessaline::Tessaline(this);
    video_->setObjectName(QStringLiteral("Video"));
    video_->setIndex(index);

    light_ = new QLabel(this);
    light_->setObjectName(QStringLiteral("shapeICON_State"));
    light_->setAutoFillBackground(true);
    light_->setFrameShape(QFrame::Box);
    QPalette lp = light_->palette();
    lp.setColor(QPalette::WindowText, QColor(0, 160, 0));
    light_->setPalette(lp);
    // The light starts black; the stored colour and the palette stay in step only when changed
    // through setStateLight.
    setStateLight(QColor(0, 0, 0));

    for (int i = 0; i < kToolIconCount; ++i) {
        icons_[static_cast<size_t>(i)] = newIcon(QString::fromLatin1(kIconNames[i]));
        icons_[static_cast<size_t>(i)]->hide();
    }
    // Only pane 0 gets fisheye buttons; the other panes keep null entries, which fisheyeButton
    // returns.
    if (index == 0) {
        for (int i = 0; i < kFisheyeButtonCount; ++i) {
            auto* b = newIcon(QString::fromLatin1(kFisheyeNames[i]));
            b->hide();
            fisheye_[static_cast<size_t>(i)] = b;
        }
    }
    // The light and the title both start at the frame's top-left corner, each one icon side
    // square.
    for (QWidget* w : { static_cast<QWidget*>(light_), static_cast<QWidget*>(title_) })
        setChildTwips(*w, QRectF(0, 0, kIconSide_twips, kIconSide_twips));
    hide();
}

QLabel* LivePane::newIcon(const QString& name)
{
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->setScaledContents(true);
    // A new icon sits kIconTop_twips down at x 0 until it is placed elsewhere.
    setChildTwips(*l, QRectF(0, kIconTop_twips, kIconSide_twips, kIconSide_twips));
    return l;
}

void LivePane::setFrameTwips(const QRectF& frame)
{
    frame_ = frame;
    setGeometry(ToPixels(frame));
}

QRectF LivePane::childTwips(const QWidget& child) const
{
    // A child never placed through setChildTwips has no property and reads back as an empty
    // rectangle.
    const QVariant v = child.property("dvTwips");
    return v.isValid() ? v.toRectF() : QRectF();
}

void LivePane::setChildTwips(QWidget& child, const QRectF& rect)
{
    child.setProperty("dvTwips", rect);
    child.setGeometry(ToPixels(rect));
}

void LivePane::setStateLight(QColor colour)
{
    lightColour_ = colour;
    QPalette lp = light_->palette();
    lp.setColor(QPalette::Window, colour);
    light_->setPalette(lp);
}

void LivePane::setIconPicture(PaneIcon i, int picture)
{
    // at() throws for an index beyond the eight icons before any pixmap is touched; the stored
    // number is what iconPicture reports.
    pictures_.at(static_cast<size_t>(i)) = picture;
    icons_[static_cast<size_t>(i)]->setPixmap(PaneIconPicture(picture));
}

void LivePane::showIcons(bool visible)
{
    iconsShown_ = visible;
    // Only the eight tool icons follow the flag; the fisheye buttons are left alone.
    for (auto* l : icons_)
        l->setVisible(visible);
}

} // namespace viewer::live
