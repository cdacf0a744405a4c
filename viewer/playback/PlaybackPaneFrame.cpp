/*
 * One playback pane: a dark title strip with a state lamp and six tool buttons at its right end,
 * and a Tessaline video surface below it. Button clicks leave as toolClicked with the pane index
 * and tool, and a double click on the video leaves as doubleClicked with the pane index. setIcons
 * takes a picture number per tool. The AVI picture is drawn here and the rest come from the live
 * view's pictures. resizeEvent is the only place that lays out the title, lamp, buttons and video.
 */
#include "viewer/playback/PlaybackPaneFrame.h"

#include "viewer/live/PanePictures.h"

#include "common/lang/LangText.h"

#include "platform/tessaline/Tessaline.h"

#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace viewer::playback {
namespace {

constexpr int kTitleHeight = 16; // 240 twips
constexpr int kIconWidth = 16; // 240 twips
// The AVI icon is one pixel wider than the other icons, and resizeEvent gives its button this
// width.
constexpr int kAviIconWidth = 17; // 255 twips

// Tool tip text numbers, in PaneTool order.
constexpr std::array<int, 6> kToolTips { 150, 226, 683, 685, 766, 152 };
// Steps left of the title's right end, in icon widths, in PaneTool order.
constexpr std::array<int, 6> kIconSteps { 4, 7, 5, 6, 2, 3 };

// The AVI icon: idle (36), or one of the three further frames of a recording (37-39).
QPixmap AviPicture(int number)
{
    // A 17 by 16 grey square with a disc that is grey for picture 36 and red for any other number.
    QPixmap p(kAviIconWidth, kIconWidth);
    p.fill(QColor(70, 70, 70));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(number == 36 ? QColor(150, 150, 150) : QColor(220, 30, 30));
    g.drawEllipse(QRectF(3, 3, 10, 10));
    if (number > 36) {
        g.setBrush(Qt::white);
        // Qt angles are sixteenths of a degree. Picture 37 starts the white 60-degree wedge at 0
        // degrees, 38 at 120 and 39 at 240, so the wedge turns as AviIconTick cycles.
        g.drawPie(QRectF(3, 3, 10, 10), (number - 37) * 120 * 16, 60 * 16);
    }
    return p;
}

QColor LampColour(Lamp lamp)
{
    switch (lamp) {
    case Lamp::Connecting:
        return QColor(128, 128, 128);
    case Lamp::Running:
        return QColor(0, 0, 255);
    case Lamp::Idle:
        break;
    }
    // Idle, and any value the switch does not list, gives black.
    return QColor(0, 0, 0);
}

} // namespace

PlaybackPaneFrame::PlaybackPaneFrame(int index, QWidget* parent)
    : QWidget(parent)
    , index_(index)
{
    setObjectName(QStringLiteral("FrameVideo%1").arg(index));
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("lbVideoTitle%1").arg(index));
    title_->setAutoFillBackground(true);
    QPalette pal = title_->palette();
    pal.setColor(QPalette::Window, QColor(40, 40, 40));
    pal.setColor(QPalette::WindowText, Qt::white);
    title_->setPalette(pal);
    lamp_ = new QLabel(this);
    lamp_->setObjectName(QStringLiteral("shapeICON_State%1").arg(index));
    lamp_->setAutoFillBackground(true);
    static constexpr std::array<const char*, 6> names { "imgICON_Audio", "imgICON_AVI", "imgICON_ImgEnhance",
        "imgICON_KeepRatio", "ImgICON_PTZ", "imgICON_Sanp" };
    for (size_t t = 0; t < icons_.size(); ++t) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(names[t])).arg(index));
        b->setAutoRaise(true);
        b->setIconSize(QSize(kIconWidth, kIconWidth));
        // t is captured by value, so each button reports its own tool together with this pane's
        // index.
        connect(b, &QToolButton::clicked, this,
            [this, t] { emit toolClicked(index_, static_cast<PaneTool>(t)); });
        icons_[t] = b;
    }
    video_ = std::make_unique<platform::tessaline::Tessaline>(this);
    video_->setIndex(index);
    connect(video_.get(), &platform::tessaline::Tessaline::DblClick, this,
        [this](int, int, float, float) { emit doubleClicked(index_); });
    setLamp(Lamp::Idle);
    // The icons start from a default PaneIcons, and the tool tips from the current language texts.
    setIcons({});
    setToolTips();
}

PlaybackPaneFrame::~PlaybackPaneFrame() = default;

void PlaybackPaneFrame::setTitle(const QString& title)
{
    title_->setText(title);
}

QString PlaybackPaneFrame::title() const
{
    return title_->text();
}

void PlaybackPaneFrame::setLamp(Lamp lamp)
{
    QPalette pal = lamp_->palette();
    pal.setColor(QPalette::Window, LampColour(lamp));
    lamp_->setPalette(pal);
}

void PlaybackPaneFrame::setIcons(const PaneIcons& icons)
{
    const std::array<int, 6> pictures { icons.audio, icons.avi, icons.enhance, icons.keepRatio, icons.zoom,
        icons.snapshot };
    for (size_t t = 0; t < icons_.size(); ++t) {
        // Only the AVI tool is drawn locally; the other five pictures come from PaneIconPicture.
        const QPixmap p = static_cast<PaneTool>(t) == PaneTool::Avi
            ? AviPicture(pictures[t])
            : viewer::live::PaneIconPicture(pictures[t]);
        icons_[t]->setIcon(QIcon(p));
        // The number is also kept as a "picture" property, so the shown picture can be read back
        // from the button.
        icons_[t]->setProperty("picture", pictures[t]);
    }
}

void PlaybackPaneFrame::setToolTips()
{
    for (size_t t = 0; t < icons_.size(); ++t)
        icons_[t]->setToolTip(Module_PublicFunction::GetLangText(kToolTips[t]));
}

void PlaybackPaneFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    title_->setGeometry(0, 0, w, kTitleHeight);
    lamp_->setGeometry(w - kIconWidth, 0, kIconWidth, kTitleHeight);
    for (size_t t = 0; t < icons_.size(); ++t) {
        const int iconWidth = static_cast<PaneTool>(t) == PaneTool::Avi ? kAviIconWidth : kIconWidth;
        // Each icon sits kIconSteps icon widths left of the right edge, and the lamp sits one
        // width left. In a 320-pixel pane, audio lands at 256 and AVI at 208. Left to right the
        // order is AVI, keep-ratio, enhance, audio, snapshot, PTZ, then the lamp.
        icons_[t]->setGeometry(w - kIconSteps[t] * kIconWidth, 0, iconWidth, kTitleHeight);
        icons_[t]->raise();
    }
    // The title label spans the whole strip, so the icons and then the lamp are raised above it to
    // stay visible and clickable.
    lamp_->raise();
    // The video fills the space below the title. A pane shorter than the title gets zero height
    // rather than a negative one.
    video_->setGeometry(0, kTitleHeight, w, std::max(0, height() - kTitleHeight));
}

} // namespace viewer::playback
