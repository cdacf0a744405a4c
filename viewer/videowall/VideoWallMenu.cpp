/*
 * Builds the right-click menu of a video-wall pane and keeps its entries in step with a
 * WallWindows instance. Prepare, which Popup calls first, records the wall and pane and sets each
 * entry from the pane's channel and digital PTZ state. The captions are set in
 * mnu_VideoWall_Click, which runs each time the menu is about to show. The digital PTZ entry flips
 * the pane's stored state and mirrors the result as its mark.
 */
#include "viewer/videowall/VideoWallMenu.h"

#include "common/lang/LangText.h"

#include <QMenu>

namespace viewer::videowall {

QString ChannelInfoText(int32_t code)
{
    // Codes take 64 channels per NVR: 66 gives 66/64+1 = 2 and 66%64+1 = 3, so "NVR 2- CH 3".
    return QStringLiteral("NVR %1- CH %2").arg(code / 64 + 1).arg(code % 64 + 1);
}

VideoWallMenu::VideoWallMenu(WallWindows& walls, QObject* parent)
    : QObject(parent)
    , walls_(walls)
    , menu_(std::make_unique<QMenu>(QStringLiteral("VideoWall")))
{
    menu_->setObjectName("mnu_VideoWall");
    display_ = menu_->addAction(QStringLiteral("VideoWallDisplay"));
    display_->setObjectName("mnu_VideoWall_display");
    display_->setEnabled(false);
    channelInfo_ = menu_->addAction(QStringLiteral("ChannelInfo"));
    channelInfo_->setObjectName("mnu_Channelinfo");
    channelInfo_->setEnabled(false);
    menu_->addSeparator();
    digiPtz_ = menu_->addAction(QStringLiteral("DigiPTZ"));
    digiPtz_->setObjectName("mnu_DigiPTZ");
    digiPtz_->setCheckable(true);
    digiPtz_->setChecked(true);
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] { mnu_VideoWall_Click(); });
    connect(digiPtz_, &QAction::triggered, this, [this] {
        // Qt has already toggled a checkable action when triggered fires. Undoing that toggle lets
        // the mark follow only the pane's new stored state.
        digiPtz_->setChecked(!digiPtz_->isChecked()); // the handler sets the mark
        mnu_DigiPTZ_Click();
    });
}

VideoWallMenu::~VideoWallMenu() = default;

void VideoWallMenu::Prepare(int wall, int pane)
{
    pane_ = pane;
    const int32_t code = walls_.PaneChannel(wall, pane);
    // A negative code means the pane shows no channel, so the channel line is hidden and digital
    // PTZ cannot be switched.
    if (code < 0) {
        digiPtz_->setEnabled(false);
        channelInfo_->setVisible(false);
    } else {
        digiPtz_->setEnabled(true);
        channelInfo_->setVisible(true);
        channelInfo_->setText(ChannelInfoText(code));
    }
    wall_ = wall;
    // The mark comes from the pane's stored state, which replaces the checked default set in the
    // constructor.
    digiPtz_->setChecked(walls_.PaneDigitalPtz(wall, pane));
}

void VideoWallMenu::Popup(int wall, int pane, const QPoint& at)
{
    Prepare(wall, pane);
    menu_->popup(at);
}

void VideoWallMenu::mnu_VideoWall_Click()
{
    // The number shown is wall_ + 2, so wall 0 reads as 2.
    display_->setText(Module_PublicFunction::GetLangText(752) + QStringLiteral(" %1").arg(wall_ + 2));
    digiPtz_->setText(Module_PublicFunction::GetLangText(766));
}

void VideoWallMenu::mnu_DigiPTZ_Click()
{
    // The handler reads, inverts and writes the stored state, so repeated calls alternate whatever
    // the current mark is.
    const bool on = !walls_.PaneDigitalPtz(wall_, pane_);
    walls_.SetPaneDigitalPtz(wall_, pane_, on);
    digiPtz_->setChecked(on);
}

} // namespace viewer::videowall
