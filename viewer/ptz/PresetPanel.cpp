/*
 * Drives the preset page's controls, found by name, from a `PresetPanelState` that `show()`
 * mirrors onto the preset list and patrol button. Picks made by the operator arrive through
 * `activated`/`clicked` and run under `Guarded`. The page's own selections are made with the box's
 * signals blocked. Choosing a recorder (`ShowChannel` or `RecorderChosen`) rebuilds the channel
 * list and goes on into `ChannelChosen`, which asks the port and refills the presets. Later preset
 * picks, patrol presses and the leave check use the channel the two lists show.
 */
#include "viewer/ptz/PresetPanel.h"

#include "viewer/main/FormLayout.h"
#include "viewer/main/MainViewerGuard.h"
#include "viewer/ptz/PtzPaneMarks.h"

#include "common/lang/LangText.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWidget>

namespace viewer::ptz {
namespace {

using viewer::main::BoundControl;
// Each handler logs what failed in it under its own name and leaves the page as it is.
using viewer::main::Guarded;

// The index a recorder or channel item names ("3:Gate" is 2).
std::optional<int32_t> ItemIndex(std::string_view item)
{
    // An unreadable number, or one below 1, gives no index.
    const auto n = ItemNumber(item);
    if (!n || *n < 1)
        return std::nullopt;
    return *n - 1;
}

std::string textOf(const QComboBox& box)
{
    return box.currentText().toStdString();
}

} // namespace

// The page becomes the panel's parent, so the panel goes when the page does.
PresetPanel::PresetPanel(QWidget& page, PtzCommandPort* commands, Hooks hooks)
    : QObject(&page)
    , commands_(commands)
    , hooks_(std::move(hooks))
{
    recorders_ = BoundControl<QComboBox>(page, QStringLiteral("CmbPtz_KDT"));
    channels_ = BoundControl<QComboBox>(page, QStringLiteral("CmbPtz_CH"));
    presets_ = BoundControl<QComboBox>(page, QStringLiteral("cmbPreset"));
    patrol_ = BoundControl<QPushButton>(page, QStringLiteral("Cmd_Patrol"));
    // A pick by the operator runs its handler; the page's own selections call them directly.
    connect(recorders_, &QComboBox::activated, this,
        [this](int row) { Guarded("CmbKDTSel_Click", [&] { RecorderChosen(row); }); });
    connect(channels_, &QComboBox::activated, this,
        [this](int row) { Guarded("CmbPtz_CH_Click", [&] { ChannelChosen(row); }); });
    connect(presets_, &QComboBox::activated, this,
        [this](int row) { Guarded("cmbPreset_Click", [&] { PresetChosen(row); }); });
    connect(patrol_, &QPushButton::clicked, this,
        [this] { Guarded("Cmd_Patrol_Click", [&] { PatrolPressed(); }); });
    // The default state is shown straight away: the patrol button is disabled and captioned with
    // text 117.
    show();
}

PresetCommandPort* PresetPanel::port() const
{
    // Without a command port there is no preset port, and every handler that needs one returns
    // early.
    return commands_ ? commands_->Presets() : nullptr;
}

void PresetPanel::tell(int32_t textId) const
{
    // Text 0 means nothing to show, and without an `inform` hook nothing is shown.
    if (textId != 0 && hooks_.inform)
        hooks_.inform(textId);
}

std::optional<std::pair<int32_t, int32_t>> PresetPanel::shown() const
{
    // Both indexes come from the items' texts, so "2:NVR" and "3:Gate" give (1, 2), whatever the
    // rows are.
    const auto s = ItemIndex(textOf(*recorders_));
    const auto ch = ItemIndex(textOf(*channels_));
    if (!s || !ch || *s >= Module_DB_Access::kMaxKDT || *ch >= Module_DB_Access::kMaxChannel)
        return std::nullopt;
    return std::pair { *s, *ch };
}

void PresetPanel::show()
{
    presets_->setEnabled(state_.presetsEnabled);
    patrol_->setEnabled(state_.patrolEnabled);
    const QString caption = Module_PublicFunction::GetLangText(state_.patrolCaption);
    patrol_->setText(caption);
    patrol_->setToolTip(caption);
}

// A channel code is server × kMaxChannel + channel, as `AutoPanChannel` builds it. A negative
// code, or a recorder that is not listed, falls back to row 0, and a negative code also chooses
// the first channel.
void PresetPanel::ShowChannel(int32_t channelCode)
{
    int row = 0;
    if (channelCode >= 0)
        for (int i = 0; i < recorders_->count(); ++i)
            if (ItemIndex(recorders_->itemText(i).toStdString())
                == channelCode / Module_DB_Access::kMaxChannel)
                row = i;
    chooseRecorder(row, channelCode < 0 ? -1 : channelCode % Module_DB_Access::kMaxChannel);
}

void PresetPanel::RecorderChosen(int row)
{
    chooseRecorder(row, -1);
}

void PresetPanel::chooseRecorder(int row, int32_t channel)
{
    if (recorders_->count() == 0 || row < 0)
        return;
    {
        const QSignalBlocker quiet(recorders_);
        recorders_->setCurrentIndex(row);
    }
    const auto s = ItemIndex(textOf(*recorders_));
    if (!s || *s >= Module_DB_Access::kMaxKDT)
        return;
    // Choosing a recorder always rebuilds its channel list. The row whose item number matches
    // `channel` is chosen, and row 0 otherwise.
    channels_->clear();
    int chosen = 0;
    for (const auto& item : ChannelItems(Module_DB_Access::KDTList()[static_cast<size_t>(*s)])) {
        if (ItemIndex(item) == channel)
            chosen = channels_->count();
        channels_->addItem(QString::fromStdString(item));
    }
    if (channels_->count() > 0)
        ChannelChosen(chosen);
    // The server is kept even when the recorder lists no PTZ channel. `SteeredChannel` then
    // returns -1 because the list is empty.
    state_.server = *s;
}

void PresetPanel::ChannelChosen(int row)
{
    if (channels_->count() == 0 || row < 0 || recorders_->currentText().isEmpty())
        return;
    {
        const QSignalBlocker quiet(channels_);
        channels_->setCurrentIndex(row);
    }
    const auto at = shown();
    if (!at)
        return;
    const auto [s, ch] = *at;
    // The preset list is emptied and marked filling before the recorder is asked. Without a port
    // it stays filling, so later picks are ignored. A missing `mayUse` hook counts as no right.
    state_ = BeginChannelChoice(std::move(state_), s, ch);
    presets_->clear();
    if (auto* p = port()) {
        const auto answer = p->ChooseChannel(s, ch, hooks_.mayUse && hooks_.mayUse(s, ch));
        tell(answer.shownText);
        state_ = AfterChannelChoice(std::move(state_), answer);
    }
    for (const auto& item : state_.presets)
        presets_->addItem(QString::fromStdString(item));
    presets_->setCurrentIndex(state_.presets.empty() ? -1 : 0); // the camera does not move
    show();
}

void PresetPanel::PresetChosen(int row)
{
    // Picks are ignored while filling. The row indexes `state_.presets`, which is what the list
    // was filled from.
    if (state_.filling || row < 0 || row >= static_cast<int>(state_.presets.size()))
        return;
    const auto at = shown();
    auto* p = port();
    if (!at || !p)
        return;
    // Without a speed hook the speed is 0.
    const double speed = hooks_.speed ? hooks_.speed() : 0;
    tell(p->GoToPreset(at->first, at->second, state_.presets[static_cast<size_t>(row)], speed));
}

void PresetPanel::PatrolPressed()
{
    const auto at = shown();
    auto* p = port();
    if (!at || !p)
        return;
    // The current presets are passed because "OrlaqPro" builds its patrol from the named ones.
    const auto answer = p->PressPatrol(at->first, at->second, state_.presets);
    tell(answer.shownText);
    state_ = AfterPatrol(std::move(state_), answer);
    show();
}

int32_t PresetPanel::SteeredChannel() const
{
    return channels_->count() == 0 ? -1 : AutoPanChannel(state_);
}

bool PresetPanel::StopPatrolOnLeave()
{
    const auto at = shown();
    auto* p = port();
    // With no channel shown, or no port, leaving is allowed.
    if (!at || !p)
        return true;
    const auto answer = p->StopPatrolOnLeave(at->first, at->second);
    // A refusal is shown and the state is left untouched.
    if (answer.shownText != 0) {
        tell(answer.shownText);
        return false;
    }
    state_ = AfterPatrol(std::move(state_), answer);
    show();
    return true;
}

} // namespace viewer::ptz
