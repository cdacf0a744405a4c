#pragma once
// The PTZ panel of the main viewer: the direction pad with zoom, focus and iris (page 0) and
// the preset page with the recorder and channel lists (page 1). The panel takes the built
// controls of its stack by name; their placement is the form's.
#include "common/db/Globals.h"
#include "viewer/ptz/PtzCommandPort.h"
#include "viewer/ptz/PtzControl.h"
#include "viewer/ptz/PtzPad.h"

#include <QObject>
#include <QPixmap>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QEvent;
class QLabel;
class QProgressBar;
class QStackedWidget;

namespace viewer::ptz {

class PresetPanel;

class PtzPanel : public QObject, public PtzControl {
    Q_OBJECT
public:
    static constexpr int kButtonCount = 22;

    // `commands` (none: the pad sends nothing) must outlive the panel.
    PtzPanel(QStackedWidget& tab, PtzCommandPort* commands);

    QStackedWidget& tab() const { return tab_; }
    // The channel whose PTZ the panel drives and the pane it shows in; -1: none.
    int32_t boundChannel() const { return boundChannel_; }
    int32_t boundPane() const { return boundPane_; }

    // The PTZ-capable channels of the configured recorders, none chosen.
    void FillRecorders(const Module_DB_Access::KDTArray& servers);
    // Entries of the recorder list.
    int RecorderCount() const;
    // Information boxes by text number.
    void setInformation(std::function<void(int32_t textId)> inform) { inform_ = std::move(inform); }
    // Whether the logged-in user holds the PTZ right on a channel (none set: the panel
    // alone, as in its own tests, refuses nothing).
    void setPrivilege(std::function<bool(int32_t channel)> mayPtz) { mayPtz_ = std::move(mayPtz); }
    // The lens numbers of a fisheye channel in its current mode (the mode asked first when
    // still unknown); none set: a fisheye channel gets no lens list.
    void setFisheyeLenses(std::function<std::vector<std::string>(int32_t channel)> lenses)
    {
        fisheyeLenses_ = std::move(lenses);
    }
    // Told whenever the panel shows its pad for a new target (the window moves its header
    // mark under "PTZ").
    void setPadShown(std::function<void()> shown) { padShown_ = std::move(shown); }
    // The preset page (recorder, channel, presets, patrol; the auto-pan buttons steer its channel).
    PresetPanel& presets() const { return *presets_; }
    // The release of a pane stops what the pad or the pane started.
    void StopContinuousPTZ(int32_t channel) override;
    // A pane press: the pad shown, the pane's channel made the target (the joystick left
    // as it is) and its camera moved towards the point at up to the bar's maximum.
    void PanePress(int pane, int32_t channel, double width, double height, double x, double y) override;
    // A wheel notch zooms the target at the bar's speed, and stops shortly after.
    void PaneWheel(int16_t amount) override;
    // Drives this channel, shown in `pane`, and binds the joystick to it.
    void Bind(int32_t channel, int32_t pane);
    // The PTZ icon makes the pane's channel the target: the pad shown, the lens list filled
    // and the joystick bound; the speed bar stays as it is.
    void EnterPtz(int32_t channel, int32_t pane);
    // Lets go of the bound channel and hides the lens choice.
    void Release();
    // The target's fisheye lens list afresh after its view mode changed, and the joystick
    // bound again with the first lens; nothing for a channel without fisheye modes.
    void SetFishEyeSupport();
    const SpeedBar& Speed() const { return speed_; }
    // Page 0 (pad) or 1 (preset). The preset page shows the bound channel's recorder and
    // channel when listed, else the first ones; a page is shown only once a recorder is chosen.
    bool ShowPage(int page);
    // Every button at rest.
    void ButtonsAtRest();
    // The picture number pad button i shows (2i + 1 at rest, 2i + 2 under the mouse).
    int buttonPicture(int i) const { return pictures_.at(static_cast<size_t>(i)); }

protected:
    // A press on a pad button (any mouse button) sends its action at the bar's speed (17 and
    // 18 step the bar); the release stops every continuous motion.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PtzWindowView view() const;
    void choose(int32_t channel, int32_t pane, bool speedBar = true);
    void showPad();
    bool fillFisheyeLenses(int32_t channel);
    void showSpeed();
    void showPictures(const std::array<int, kButtonCount>& pictures);

    QStackedWidget& tab_;
    PtzCommandPort* commands_ = nullptr;
    std::function<void(int32_t)> inform_;
    std::function<bool(int32_t)> mayPtz_;
    std::function<std::vector<std::string>(int32_t)> fisheyeLenses_;
    std::function<void()> padShown_;
    std::array<int, kButtonCount> pictures_ {};
    PresetPanel* presets_ = nullptr;
    SpeedBar speed_;
    QProgressBar* speedBar_ = nullptr;
    std::array<QLabel*, kButtonCount> buttons_ {};
    QComboBox* recorders_ = nullptr;
    QComboBox* channels_ = nullptr;
    QComboBox* lensMode_ = nullptr;
    int32_t boundChannel_ = -1;
    bool changing_ = false; // a new target's lens list is being filled
    int32_t boundPane_ = -1;
};

} // namespace viewer::ptz
