#pragma once
// The preset page of the PTZ panel on its built controls: the recorder and channel lists,
// the preset list (a pick sends the camera there), the patrol button and the three auto-pan
// buttons, which steer the page's channel. Its decisions are `PresetPanelState`'s; what
// reaches a recorder goes through the PTZ sender's `PresetCommandPort`.
#include "viewer/ptz/PresetPanelState.h"
#include "viewer/ptz/PtzCommandPort.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class QComboBox;
class QPushButton;
class QWidget;

namespace viewer::ptz {

class PresetPanel : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(int32_t textId)> inform;
        // The logged-in user's PTZ right on a recorder's channel; none: refused.
        std::function<bool(int32_t server, int32_t channel)> mayUse;
        std::function<double()> speed; // the speed bar's value
    };

    // The controls are found by name under `page`; `commands` (none: nothing is asked) must
    // outlive the panel.
    PresetPanel(QWidget& page, PtzCommandPort* commands, Hooks hooks);

    const PresetPanelState& state() const { return state_; }
    // Shows the recorder and channel of `channelCode` when the lists hold them, else their
    // first items, and reads that channel's presets and patrol state.
    void ShowChannel(int32_t channelCode);
    // Recorder list item `row` chosen (its channels listed, the first one chosen).
    void RecorderChosen(int row);
    // Channel list item `row` chosen: its presets and patrol state read.
    void ChannelChosen(int row);
    // Preset list item `row` picked: the camera goes there at the speed bar's value.
    void PresetChosen(int row);
    void PatrolPressed();
    // The channel the auto-pan buttons steer (the last one chosen here); -1 while the page
    // lists no channel.
    int32_t SteeredChannel() const;
    // Leaving PTZ stops a running patrol of the channel the lists show; false: the recorder
    // is not reachable (told) and PTZ must not be left.
    bool StopPatrolOnLeave();

private:
    PresetCommandPort* port() const;
    // Lists the recorder's channels and chooses `channel` when listed, else the first.
    void chooseRecorder(int row, int32_t channel);
    // The server and channel the two lists show; none when either is empty.
    std::optional<std::pair<int32_t, int32_t>> shown() const;
    void show();
    void tell(int32_t textId) const;

    PtzCommandPort* commands_ = nullptr;
    Hooks hooks_;
    PresetPanelState state_;
    QComboBox* recorders_ = nullptr;
    QComboBox* channels_ = nullptr;
    QComboBox* presets_ = nullptr;
    QPushButton* patrol_ = nullptr;
};

} // namespace viewer::ptz
