/*
 * Builds one camera frame's child widgets and places them. The frame owns its labels, dock button
 * and display control as Qt children, starts hidden, and turns a dock click into dockClicked
 * carrying its slot. layOutContents sizes everything from the frame's current size, so it belongs
 * after the frame itself is resized. showStatus and showRefusal write the display control's
 * on-screen text.
 */
#include "viewer/emap/VideoFrame.h"

#include "common/lang/LangText.h"
#include "platform/tessaline/Tessaline.h"
#include "viewer/emap/EMapLayout.h"

#include <QLabel>
#include <QToolButton>

namespace viewer::emap {
namespace {

// Integer division, so twip sizes are truncated to whole pixels.
constexpr int px(int twips)
{
    return twips / kTwipsPerPixel;
}

} // namespace

VideoFrame::VideoFrame(int slot, QWidget* parent)
    : QFrame(parent)
    , slot_(slot)
    , recorder_(new QLabel(this))
    , description_(new QLabel(this))
    , eventPicture_(new QLabel(this))
    , dock_(new QToolButton(this))
    , video_(new platform::tessaline::Tessaline(this))
{
    setObjectName(QStringLiteral("frameVideo%1").arg(slot));
    setAutoFillBackground(true);
    // The selector names this frame's own object name, so the dark background is not applied to
    // the child labels and button.
    setStyleSheet(QStringLiteral("QFrame#%1 { background: #222222; }").arg(objectName()));
    for (QLabel* l : { recorder_, description_ })
        l->setStyleSheet(QStringLiteral("color: white; font-family: Verdana; font-size: 11pt;"));
    recorder_->setAlignment(Qt::AlignCenter);
    eventPicture_->setScaledContents(true);
    dock_->setAutoRaise(true);
    dock_->setIconSize(QSize(px(405), px(405)));
    video_->setIndex(slot);
    video_->setObjectName(QStringLiteral("Video%1").arg(slot));
    connect(dock_, &QToolButton::clicked, this, [this] { emit dockClicked(slot_); });
    hide();
}

VideoFrame::~VideoFrame() = default;

void VideoFrame::layOutContents(bool maximised)
{
    const int w = width(), h = height();
    if (maximised) {
        for (QWidget* c : std::initializer_list<QWidget*> { recorder_, description_, eventPicture_, dock_ })
            c->hide();
        video_->setGeometry(0, 0, w, h);
        video_->show();
        return;
    }
    // The two rules split a normal frame: a header band above ruleY, the event picture below it on
    // the left, and the video in the remaining bottom-right area with a px(60) margin on each
    // side.
    const int ruleY = px(540), ruleX = px(650);
    recorder_->setGeometry(0, px(150), px(600), px(375));
    dock_->setGeometry(w - px(405) - px(60), px(80), px(405), px(405));
    // The description fills the gap between the recorder label and the dock button and is clamped
    // to zero width on a narrow frame. The dock is placed first because this width reads its x.
    description_->setGeometry(px(720), px(150), std::max(0, dock_->x() - px(720) - px(60)), px(375));
    eventPicture_->setGeometry(px(45), ruleY + px(45), px(550), px(550));
    const int vl = ruleX + px(60), vt = ruleY + px(60);
    // Both sizes are kept at one pixel or more, so the display control never gets an empty
    // geometry.
    video_->setGeometry(vl, vt, std::max(1, w - vl - px(60)), std::max(1, h - vt - px(60)));
    for (QWidget* c :
        std::initializer_list<QWidget*> { recorder_, description_, eventPicture_, dock_, video_ })
        c->show();
}

void VideoFrame::showStatus(int status)
{
    // Statuses 1 and 5 clear the text, 3 shows grey connecting text and -1 shows red no-video
    // text. Any other value leaves the current text as it is.
    switch (status) {
    case 1:
    case 5:
        video_->set_sOsdString({});
        break;
    case 3:
        video_->set_lOsdSize(kStatusOsdPixels);
        video_->set_lOsdPosition(4);
        video_->SetOsdColor(200, 200, 200, 0, 0, 0);
        video_->set_sOsdString(Module_PublicFunction::GetLangText(kConnectingText));
        break;
    case -1:
        video_->SetOsdColor(255, 0, 0, 0, 0, 0);
        video_->set_lOsdSize(kStatusOsdPixels);
        video_->set_lOsdPosition(4);
        video_->set_sOsdString(Module_PublicFunction::GetLangText(kNoVideoText));
        break;
    default:
        break;
    }
}

void VideoFrame::showRefusal()
{
    video_->SetOsdColor(255, 0, 0, 0, 0, 0);
    video_->set_lOsdPosition(4);
    // The text size follows the display control's current width, so the result depends on the
    // layout already being applied.
    video_->set_lOsdSize(RefusalOsdPixels(video_->width()));
    video_->set_sOsdString(Module_PublicFunction::GetLangText(kUnauthorisedText));
}

} // namespace viewer::emap
