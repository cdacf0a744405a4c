/*
 * Drives the PTZ tab's pad page: the pad buttons, the recorder, channel and lens lists, the speed
 * bar, and the bound channel and pane. choose sets the bound channel and refills the lens list
 * from the server table. EnterPtz, Bind and PanePress call it and then hand the channel, the bar's
 * speed and view() to the command port, which may be null. eventFilter turns moves, presses and
 * releases on the buttons into pictures, actions and stops. PresetPanel gets its callbacks from
 * the privilege and information functions set here.
 */
#include "viewer/ptz/PtzPanel.h"

#include "viewer/main/FormLayout.h"
#include "viewer/ptz/PresetPanel.h"
#include "viewer/ptz/PtzPadPress.h"

#include "common/util/PadPictures.h"
#include "common/util/PtzActionIndex.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStackedWidget>

namespace viewer::ptz {
namespace {

using viewer::main::BoundControl;

constexpr int32_t kDualLensBrand = 20;

} // namespace

PtzPanel::PtzPanel(QStackedWidget& tab, PtzCommandPort* commands)
    : QObject(&tab)
    , tab_(tab)
    , commands_(commands)
{
    for (int i = 0; i < kButtonCount; ++i) {
        // Buttons are found by the names ImgPTZ_0 up to kButtonCount - 1, and each button's index
        // is the action it sends. Mouse tracking lets moves reach the filter without a button
        // held.
        auto* b = BoundControl<QLabel>(tab, QStringLiteral("ImgPTZ_%1").arg(i));
        b->installEventFilter(this);
        b->setMouseTracking(true);
        buttons_[static_cast<size_t>(i)] = b;
    }
    // The pointer leaving the buttons over the pad's page or the tab puts them at rest.
    for (QWidget* w : { static_cast<QWidget*>(&tab_), tab_.widget(0) }) {
        if (!w)
            continue;
        w->installEventFilter(this);
        w->setMouseTracking(true);
    }
    recorders_ = BoundControl<QComboBox>(tab, QStringLiteral("CmbPtz_KDT"));
    channels_ = BoundControl<QComboBox>(tab, QStringLiteral("CmbPtz_CH"));
    lensMode_ = BoundControl<QComboBox>(tab, QStringLiteral("Cmb_LensMode"));
    // A lens picked by the operator binds the joystick to the target again with it.
    connect(lensMode_, &QComboBox::activated, this, [this](int) {
        if (boundChannel_ != -1 && commands_)
            commands_->SetJoystick(boundChannel_, view());
    });
    speedBar_ = BoundControl<QProgressBar>(tab, QStringLiteral("ProgressBar_PTZ"));
    speedBar_->setTextVisible(false);
    presets_ = new PresetPanel(tab, commands,
        { .inform =
                [this](int32_t id) {
                    if (inform_)
                        inform_(id);
                },
            .mayUse = [this](int32_t s, int32_t c) { return !mayPtz_ || mayPtz_(s * 64 + c); },
            .speed = [this] { return speed_.value; } });
    showSpeed();
    ButtonsAtRest();
}

void PtzPanel::showSpeed()
{
    // The range is cut to whole numbers while SpeedOf rounds the value, so a bar of 1..5 at 2.5
    // shows 2.
    speedBar_->setRange(static_cast<int>(speed_.minimum), static_cast<int>(speed_.maximum));
    speedBar_->setValue(SpeedOf(speed_));
    speedBar_->setEnabled(speed_.enabled);
}

PtzWindowView PtzPanel::view() const
{
    // Only the lens entries and the selection are filled; every other field keeps its default.
    PtzWindowView v;
    for (int i = 0; i < lensMode_->count(); ++i)
        v.lensEntries.push_back(lensMode_->itemText(i).toStdString());
    v.lensSelected = lensMode_->currentIndex();
    return v;
}

void PtzPanel::choose(int32_t channel, int32_t pane, bool speedBar)
{
    // The bound channel and pane are set even for an out-of-range code, which then leaves the
    // lists untouched.
    boundChannel_ = channel;
    boundPane_ = pane;
    if (channel < 0 || channel / 64 >= Module_DB_Access::kMaxKDT)
        return;
    const auto& k = Module_DB_Access::KDTList()[static_cast<size_t>(channel / 64)];
    const auto c = static_cast<size_t>(channel % 64);
    changing_ = true;
    // changing_ stays true while the lists are rebuilt, and the destructor resets it on every
    // return, so SetFishEyeSupport does nothing in the meantime.
    const struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done { changing_ };
    // Only Bind and a press on a new channel reset the bar from the channel's range; EnterPtz
    // keeps the speed the operator set.
    if (speedBar) {
        speed_ = SpeedBarFor(k.sCH_PTZ_Speed_Range[c]);
        showSpeed();
    }
    lensMode_->clear();
    // Dual-lens channels list L and R with L selected. Other channels list their fisheye lenses,
    // or hide the list when they have none.
    if (k.iSub_CH_Brand[c] == kDualLensBrand) {
        lensMode_->addItems({ QStringLiteral("L"), QStringLiteral("R") });
        lensMode_->setCurrentIndex(0);
        lensMode_->show();
    } else if (!fillFisheyeLenses(channel)) {
        lensMode_->hide();
    }
}

// The lens numbers of a fisheye channel's current view mode; false for a plain lens.
bool PtzPanel::fillFisheyeLenses(int32_t channel)
{
    const auto& k = Module_DB_Access::KDTList()[static_cast<size_t>(channel / 64)];
    if (k.sSub_CH_MD_FishEyeModeList[static_cast<size_t>(channel % 64)].empty())
        return false;
    // Asking for the lenses may ask the recorder for the mode first.
    const auto lenses = fisheyeLenses_ ? fisheyeLenses_(channel) : std::vector<std::string> {};
    // The list is hidden while refilled and shown again only with at least one lens; a fisheye
    // channel still returns true with an empty list.
    lensMode_->hide();
    lensMode_->clear();
    for (const auto& lens : lenses)
        lensMode_->addItem(QString::fromStdString(lens));
    if (lensMode_->count() > 0) {
        lensMode_->setCurrentIndex(0);
        lensMode_->show();
    }
    return true;
}

void PtzPanel::SetFishEyeSupport()
{
    if (changing_ || boundChannel_ < 0 || boundChannel_ / 64 >= Module_DB_Access::kMaxKDT)
        return;
    // The joystick is rebound only when the refilled list has a lens to bind with.
    if (fillFisheyeLenses(boundChannel_) && commands_ && lensMode_->count() > 0)
        commands_->SetJoystick(boundChannel_, view());
}

void PtzPanel::showPad()
{
    tab_.setCurrentIndex(0);
    if (padShown_)
        padShown_();
}

void PtzPanel::EnterPtz(int32_t channel, int32_t pane)
{
    showPad();
    choose(channel, pane, false);
    if (commands_ && channel >= 0)
        commands_->SetJoystick(channel, view());
}

void PtzPanel::Bind(int32_t channel, int32_t pane)
{
    choose(channel, pane);
    if (commands_ && channel >= 0)
        commands_->SetJoystick(channel, view());
}

void PtzPanel::PanePress(int pane, int32_t channel, double width, double height, double x, double y)
{
    showPad();
    // A press on the bound channel keeps its lens selection and speed; only a press on another
    // channel rebinds the panel.
    if (channel != boundChannel_)
        choose(channel, pane);
    // The press speed is scaled to the bar's maximum, not to its current value.
    const auto press = viewer::ptz::PanePress(width, height, x, y, speed_.maximum);
    if (press && commands_)
        commands_->GetPTZ_Act(press->action, boundChannel_, press->speed, view());
}

void PtzPanel::PaneWheel(int16_t amount)
{
    if (boundChannel_ != -1 && commands_)
        commands_->WheelZoom(boundChannel_, amount, SpeedOf(speed_), view());
}

bool PtzPanel::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    const auto at = std::find(buttons_.begin(), buttons_.end(), watched);
    // Moves over the pad's page or the tab put every picture at rest and are then passed on.
    if (type == QEvent::MouseMove) {
        // A move over a button is its own: it would reach the page below and rest them all.
        if (at != buttons_.end()) {
            showPictures(HoverPictures(static_cast<int>(at - buttons_.begin())));
            return true;
        }
        if (watched == &tab_ || watched == tab_.widget(0))
            showPictures(RestPictures());
        return QObject::eventFilter(watched, event);
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    if (at == buttons_.end())
        return QObject::eventFilter(watched, event);
    const auto action = static_cast<int16_t>(at - buttons_.begin());
    using namespace Module_PublicFunction;
    // A release on any button stops continuous moves of the bound channel; StopContinuousPTZ
    // ignores -1.
    if (type == QEvent::MouseButtonRelease) {
        StopContinuousPTZ(boundChannel_);
        return true;
    }
    // The auto-pan buttons steer the preset page's channel; nothing while it lists none.
    const int32_t pageChannel = presets_->SteeredChannel();
    // An auto-pan press is dropped without any text while the preset page steers no channel,
    // before any privilege check.
    if (action >= PtzAutoPanLeft && pageChannel < 0)
        return true;
    const auto may = [this](int32_t channel) { return !mayPtz_ || mayPtz_(channel); };
    const PadPress press = DecidePadPress(action, boundChannel_, pageChannel, may);
    if (press.refusal != 0) {
        if (inform_)
            inform_(press.refusal);
        return true;
    }
    // Speed steps pass the same target and privilege checks as moves, then change only the bar and
    // send nothing.
    if (action == PtzSpeedUp || action == PtzSpeedDown) {
        speed_ = StepSpeed(speed_, action);
        showSpeed();
        return true;
    }
    if (commands_)
        commands_->GetPTZ_Act(action, press.channel, SpeedOf(speed_), view());
    return true;
}

void PtzPanel::StopContinuousPTZ(int32_t channel)
{
    if (commands_ && channel >= 0)
        commands_->StopContinuousPTZ(channel);
}

int PtzPanel::RecorderCount() const
{
    return recorders_ ? recorders_->count() : 0;
}

void PtzPanel::FillRecorders(const Module_DB_Access::KDTArray& servers)
{
    for (const auto& item : RecorderItems(servers))
        recorders_->addItem(QString::fromStdString(item));
    for (const auto& k : servers)
        for (const auto& item : ChannelItems(k))
            channels_->addItem(QString::fromStdString(item));
    // Items are appended to whatever the lists already hold, so callers clear them first; nothing
    // is left selected.
    recorders_->setCurrentIndex(-1);
    channels_->setCurrentIndex(-1);
}

void PtzPanel::Release()
{
    boundChannel_ = -1;
    lensMode_->hide();
    boundPane_ = -1;
}

bool PtzPanel::ShowPage(int page)
{
    // Page 1 is told the bound channel even when the switch is then refused because no recorder is
    // selected.
    if (page == 1)
        presets_->ShowChannel(boundChannel_);
    if (recorders_->count() == 0 || recorders_->currentText().isEmpty())
        return false;
    tab_.setCurrentIndex(page);
    return true;
}

void PtzPanel::ButtonsAtRest()
{
    showPictures(RestPictures());
}

void PtzPanel::showPictures(const std::array<int, kButtonCount>& pictures)
{
    for (int i = 0; i < kButtonCount; ++i) {
        const int picture = pictures[static_cast<size_t>(i)];
        // A 0 leaves an image as it is, and a picture that has not changed is not loaded again.
        if (picture == 0 || picture == pictures_[static_cast<size_t>(i)])
            continue;
        pictures_[static_cast<size_t>(i)] = picture;
        buttons_[static_cast<size_t>(i)]->setPixmap(common::util::PadListPicture(picture));
    }
}

} // namespace viewer::ptz
