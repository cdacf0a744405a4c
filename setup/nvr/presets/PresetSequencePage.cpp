/*
 * Builds the preset sequence page and keeps `lists_` as its only state; the widgets mirror it
 * through `draw`, and only item clicks and the dwell box write back into it. Every show runs
 * `SetPresetPointSEQ`, which clears the lists, locks editing, reads presets, sequence and dwell
 * from the recorder (XML calls for "KDT856", CGI calls otherwise) and then sets the controls from
 * `SequenceControlsFor`. The arrow buttons change `lists_` through the functions in
 * PresetSequence.h and redraw. OK writes `SequenceText` and the dwell back; on success it clears
 * the lists, marks the channel modified, commits and shows page 4.
 */
#include "setup/nvr/presets/PresetSequencePage.h"

#include "common/devicecmd/ModuleCGI.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "setup/deviceproto/RecorderCgi.h"
#include "setup/nvr/presets/PresetCgi.h"
#include "setup/nvr/presets/PresetExchange.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace setup::nvr::presets {

namespace {

using Module_PublicFunction::GetLangText;

// The wait cursor while the page talks to the recorder; the normal one on every way out.
class WaitCursor {
public:
    // Override cursors stack, so each object pushes once and its destructor pops once, on every
    // return path of the method that holds it; copying is deleted so no pop is doubled.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A text number of 0 gives an empty label instead of looking up text 0.
QLabel* label(int text, const QString& name, QWidget* parent)
{
    auto* l = new QLabel(text != 0 ? GetLangText(text) : QString(), parent);
    l->setObjectName(name);
    return l;
}

QPushButton* button(const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Collects the four connection fields in the order `CgiTarget` takes them; both reading and
// writing use it.
ModuleCGI::CgiTarget targetOf(const Module_DB_Access::KDTInfo& kdt)
{
    return { kdt.sKDT_IP, kdt.iKDT_HttpPort, kdt.sKDT_UserName, kdt.sKDT_Password };
}

} // namespace

PresetSequencePage::PresetSequencePage(
    QWidget* parent, RecorderPageContext& context, common::login::MessageBoxSink* messages)
    : QWidget(parent)
    , context_(context)
    , messages_(messages)
{
    setObjectName(QStringLiteral("PresetSequencePage"));
    auto* body = new QVBoxLayout(this);
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("Frame_SEQEdit"));
    auto* grid = new QGridLayout(frame);
    // Grid columns: 0 the presets not in the sequence, 1 the add/remove arrows, 2 the sequence, 3
    // the up/down arrows; row 2 holds the dwell row across all four.
    grid->addWidget(label(390, QStringLiteral("LbPTZSeq3"), frame), 0, 0);
    grid->addWidget(label(520, QStringLiteral("LbPTZSeq4"), frame), 0, 2);
    listPreset_ = new QListWidget(frame);
    listPreset_->setObjectName(QStringLiteral("List_Preset"));
    listSeq_ = new QListWidget(frame);
    listSeq_->setObjectName(QStringLiteral("List_Seq"));
    grid->addWidget(listPreset_, 1, 0);
    grid->addWidget(listSeq_, 1, 2);

    auto* proColumn = new QVBoxLayout;
    const QStyle* look = style();
    // Entries 0 and 1 go to the add/remove buttons (right points from the preset list to the
    // sequence), entries 2 and 3 to the up/down buttons.
    const std::array<QStyle::StandardPixmap, 4> arrows { QStyle::SP_ArrowRight, QStyle::SP_ArrowLeft,
        QStyle::SP_ArrowUp, QStyle::SP_ArrowDown };
    for (int k : { 0, 1 }) {
        pro_[k] = button(QStringLiteral("Cmd_SEQPro%1").arg(k), frame);
        pro_[k]->setIcon(look->standardIcon(arrows[k]));
        proColumn->addWidget(pro_[k]);
        // `k` is captured by value, so each button passes its own index: 0 adds, 1 removes.
        connect(pro_[k], &QPushButton::clicked, this, [this, k] { Cmd_SEQPro_Click(k); });
    }
    grid->addLayout(proColumn, 1, 1);
    auto* sortColumn = new QVBoxLayout;
    for (int k : { 0, 1 }) {
        sort_[k] = button(QStringLiteral("Cmd_SeqSort%1").arg(k), frame);
        sort_[k]->setIcon(look->standardIcon(arrows[2 + k]));
        sortColumn->addWidget(sort_[k]);
        connect(sort_[k], &QPushButton::clicked, this, [this, k] { Cmd_SeqSort_Click(k); });
    }
    grid->addLayout(sortColumn, 1, 3);

    auto* dwellRow = new QHBoxLayout;
    dwellRow->addWidget(label(521, QStringLiteral("LbPTZSeq2"), frame));
    dwell_ = new QComboBox(frame);
    dwell_->setObjectName(QStringLiteral("Cmb_Dwell"));
    dwell_->setEditable(false);
    dwellRow->addWidget(dwell_);
    dwellRow->addWidget(label(116, QStringLiteral("LbPTZSeq5"), frame));
    dwellRow->addStretch(1);
    grid->addLayout(dwellRow, 2, 0, 1, 4);
    body->addWidget(frame, 1);

    auto* applyRow = new QHBoxLayout;
    applyRow->addStretch(1);
    for (int k : { 0, 1 }) {
        apply_[k] = button(QStringLiteral("lbPresetSEQApply%1").arg(k), this);
        // Index 0 is OK with text 755, index 1 is Cancel with text 475.
        apply_[k]->setText(GetLangText(k == 0 ? 755 : 475));
        applyRow->addWidget(apply_[k]);
        connect(apply_[k], &QPushButton::clicked, this, [this, k] { lbPresetSEQApply_Click(k); });
    }
    body->addLayout(applyRow);

    // The clicked row is stored before the handler runs. Only clicks reach `lists_`; a current row
    // changed by keyboard is not recorded.
    connect(listPreset_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        lists_.presetSel = listPreset_->row(item);
        List_Preset_Click();
    });
    connect(listSeq_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        lists_.seqSel = listSeq_->row(item);
        List_Seq_Click();
    });
    // Negative indexes are skipped so an emptied box cannot put -1 into `lists_.dwell`.
    connect(dwell_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            lists_.dwell = index;
    });
}

// Each show rereads the recorder, so edits not written by OK are dropped.
void PresetSequencePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    SetPresetPointSEQ();
}

// Without a sink no message is shown; 570 is the box title.
void PresetSequencePage::info(const QString& text)
{
    if (messages_)
        messages_->Show(this, text, GetLangText(570),
            common::login::InfoBoxStyleFor(Module_PublicFunction::CurrentLanguage()));
}

// Signals are blocked so setting the current rows and dwell index cannot run the click and dwell
// handlers while `lists_` is copied out; a selection of -1 leaves no row current.
void PresetSequencePage::draw()
{
    const QSignalBlocker blockPresets(listPreset_);
    const QSignalBlocker blockSeq(listSeq_);
    const QSignalBlocker blockDwell(dwell_);
    listPreset_->clear();
    for (const std::string& entry : lists_.presets)
        listPreset_->addItem(QString::fromStdString(entry));
    listSeq_->clear();
    for (const std::string& entry : lists_.sequence)
        listSeq_->addItem(QString::fromStdString(entry));
    listPreset_->setCurrentRow(lists_.presetSel);
    listSeq_->setCurrentRow(lists_.seqSel);
    dwell_->setCurrentIndex(lists_.dwell);
}

// The sequence list is not in this set, so it stays usable even when editing is locked.
void PresetSequencePage::setControls(const SequenceControls& controls)
{
    apply_[0]->setEnabled(controls.ok);
    apply_[1]->setEnabled(controls.cancel);
    for (QWidget* w : { static_cast<QWidget*>(pro_[0]), static_cast<QWidget*>(pro_[1]),
             static_cast<QWidget*>(sort_[0]), static_cast<QWidget*>(sort_[1]), static_cast<QWidget*>(dwell_),
             static_cast<QWidget*>(listPreset_) })
        w->setEnabled(controls.edit);
}

// The dwell box is refilled under a blocker so `clear` emits nothing. Until the reading completes
// the page shows empty lists and `SequenceControlsFor({}, false)` leaves only Cancel, so each
// early return below keeps OK locked.
void PresetSequencePage::SetPresetPointSEQ()
{
    {
        const QSignalBlocker block(dwell_);
        dwell_->clear();
        for (int seconds : kDwellSeconds)
            dwell_->addItem(QString::number(seconds));
    }
    lists_ = {};
    draw();
    setControls(SequenceControlsFor({}, false));
    const auto& kdt = context_.edit.current;
    const int ch = context_.channel;
    // The channel is checked before it indexes `iSub_ChannelID`.
    if (ch < 0 || ch >= Module_DB_Access::kMaxChannel || !context_.control)
        return;
    const WaitCursor wait;
    if (!ModuleCGI::GetGID(
            *context_.control, kdt.sKDT_IP, kdt.iKDT_HttpPort, kdt.sKDT_UserName, kdt.sKDT_Password)) {
        info(GetLangText(222));
        return;
    }
    const ModuleCGI::CgiTarget target = targetOf(kdt);
    SequenceOpening opening;
    int handle = 0;
    // XML channels are numbered `ch + 1`; the sequence is only asked for when presets came back,
    // otherwise an empty reply is passed. The CGI path addresses the camera ID stored for the
    // channel instead.
    if (kdt.sKDT_DeviceType == "KDT856") {
        const auto presets = ReadXmlPresets(*context_.control, target, static_cast<int16_t>(ch + 1));
        opening = XmlOpening(
            presets, presets ? ReadXmlSequence(*context_.control, target, static_cast<int16_t>(ch + 1)) : "");
    } else {
        const int32_t camera = kdt.iSub_ChannelID[static_cast<size_t>(ch)];
        const CgiQuery query
            = QueryCgiResult(*context_.control, target, kPresetCommand, camera, kPresetListResult);
        handle = query.handle;
        // On a negative handle the error text is shown and `opening` stays default, so `complete`
        // is false and editing stays locked.
        if (handle < 0) {
            info(Module_PublicFunction::GetErrorCodeText(handle));
        } else {
            const std::string sequence = ModuleCGI::GetPresetSeqList(*context_.control, kdt.sKDT_IP,
                kdt.iKDT_HttpPort, kdt.sKDT_UserName, kdt.sKDT_Password, camera);
            opening = CgiOpening(query.answer, sequence,
                ModuleCGI::GetKDTPresetSeqDwell(*context_.control, target, static_cast<int16_t>(camera)));
        }
    }
    lists_ = opening.lists;
    draw();
    if (opening.message != 0)
        info(GetLangText(opening.message));
    // `handle` stays 0 on the XML path, so there only a message causes a log entry.
    if (opening.message != 0 || handle < 0)
        Module_Log::LogError("Form_NVRSetting - SetPresetPointSEQ",
            GetLangText(608).toStdString() + "ERR : " + std::to_string(handle) + "  IP:" + kdt.sKDT_IP
                + "Port:" + std::to_string(kdt.iKDT_HttpPort));
    // With the reading complete, the controls follow the device type.
    setControls(SequenceControlsFor(kdt.sKDT_DeviceType, opening.complete));
}

void PresetSequencePage::Cmd_SEQPro_Click(int index)
{
    if (index == 0)
        AddSelected(lists_);
    else
        RemoveSelected(lists_);
    draw();
}

// If the move changed the selection, e.g. row 2 moved up to row 1, the up/down buttons are
// recomputed for the new row; a move that could not happen leaves them as they were.
void PresetSequencePage::Cmd_SeqSort_Click(int index)
{
    const int before = lists_.seqSel;
    if (index == 0)
        MoveUp(lists_);
    else
        MoveDown(lists_);
    draw();
    if (lists_.seqSel != before)
        List_Seq_Click();
}

void PresetSequencePage::List_Seq_Click()
{
    const MoveButtons buttons = MoveButtonsFor(lists_);
    sort_[0]->setEnabled(buttons.up);
    sort_[1]->setEnabled(buttons.down);
    // When only one direction is allowed, focus goes to the button that is still enabled.
    if (buttons.up != buttons.down)
        (buttons.up ? sort_[0] : sort_[1])->setFocus();
}

void PresetSequencePage::List_Preset_Click()
{
    // Picking a preset drops the sequence selection, so add and remove each act on one list's
    // choice; the up/down buttons are not recomputed here.
    lists_.seqSel = -1;
    const QSignalBlocker block(listSeq_);
    listSeq_->setCurrentRow(-1);
}

void PresetSequencePage::lbPresetSEQApply_Click(int index)
{
    // Cancel returns to page 4 without writing.
    if (index != 0) {
        context_.show(4);
        return;
    }
    auto& kdt = context_.edit.current;
    const int ch = context_.channel;
    // Checking OK's enabled state keeps a direct call from writing while the reading is incomplete
    // or a write is under way.
    if (!apply_[0]->isEnabled() || ch < 0 || ch >= Module_DB_Access::kMaxChannel || !context_.control)
        return;
    // `readingComplete` defaults to true here, so this rejects only device types that never allow
    // OK.
    if (!SequenceControlsFor(kdt.sKDT_DeviceType).ok)
        return;
    const WaitCursor wait;
    if (!ModuleCGI::GetGID(
            *context_.control, kdt.sKDT_IP, kdt.iKDT_HttpPort, kdt.sKDT_UserName, kdt.sKDT_Password)) {
        info(GetLangText(222));
        return;
    }
    // OK stays disabled during the write; `outcome.okEnabled` decides below whether it comes back.
    apply_[0]->setEnabled(false);
    apply_[1]->setEnabled(true);
    const std::string sequence = SequenceText(lists_);
    const ModuleCGI::CgiTarget target = targetOf(kdt);
    bool accepted = false;
    // The XML write takes seconds, e.g. dwell position 3 sends 5; the CGI write takes the position
    // itself. The CGI dwell is only written after the list was accepted, because of `&&`.
    if (kdt.sKDT_DeviceType == "KDT856") {
        accepted = WriteXmlSequence(*context_.control, target, static_cast<int16_t>(ch + 1), sequence,
            static_cast<int16_t>(kDwellSeconds[static_cast<size_t>(lists_.dwell)]));
    } else {
        const auto camera = static_cast<int16_t>(kdt.iSub_ChannelID[static_cast<size_t>(ch)]);
        accepted = ModuleCGI::SetKDTPresetSeqList(*context_.control, target, camera, sequence)
            && ModuleCGI::SetKDTPresetSeqDwell(*context_.control, target, camera, lists_.dwell);
    }
    const SequenceWriteOutcome outcome = AfterSequenceWrite(accepted);
    if (outcome.message != 0)
        info(GetLangText(outcome.message));
    apply_[0]->setEnabled(outcome.okEnabled);
    if (!outcome.save)
        return;
    // The dwell choice survives the reset; both lists and selections are emptied.
    const int dwell = lists_.dwell;
    lists_ = {};
    lists_.dwell = dwell;
    draw();
    sort_[0]->setEnabled(true);
    sort_[1]->setEnabled(true);
    // `kdt` is a reference into `context_`, so the modified flag lands in the edited record that
    // `commit` saves.
    kdt.bSub_CH_Modified[static_cast<size_t>(ch)] = true;
    if (context_.commit)
        context_.commit();
    context_.show(4);
}

// Each call of the factory builds a new page on the given parent, all sharing the one message
// sink.
std::vector<RecorderPageEntry> PresetSequencePageEntries(common::login::MessageBoxSink* messages)
{
    return { RecorderPageEntry { 7, 292, [messages](QWidget* parent, RecorderPageContext& context) {
                                    return static_cast<QWidget*>(
                                        new PresetSequencePage(parent, context, messages));
                                } } };
}

} // namespace setup::nvr::presets
