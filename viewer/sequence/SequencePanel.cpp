/*
 * Binds the SEQ page's named controls and drives the live sequence. Clicks, check-list changes and
 * the 999 ms timer update seq_ through SequenceEngine and SequenceLists, then pass the resulting
 * SeqShow to show(), which calls the grid's ChangeSplitMode. Whether a sequence runs is read from
 * the timer being active. Enter fills both lists and the cached recorder and pattern rows, which
 * FillValuetoLIST and RecorderSequenceRow index by the same positions.
 */
#include "viewer/sequence/SequencePanel.h"

#include "common/app/AppGlobals.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/views/ViewGlobals.h"
#include "viewer/live/LiveGrid.h"
#include "viewer/live/LiveKernel.h"
#include "viewer/main/FormLayout.h"
#include "viewer/sequence/SequenceRules.h"

#include <QGroupBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <exception>

namespace viewer::sequence {
namespace {

using Module_PublicFunction::GetLangText;

constexpr int kTextStart = 117;
constexpr int kTextStop = 118;
constexpr int kSplitRole = Qt::UserRole;
constexpr int kTargetRole = Qt::UserRole + 1;

using viewer::main::BoundControl;

// Runs a handler and logs a std::exception under `proc` so it does not leave the Qt slot; other
// exception types are not caught here.
template <class F> void Guarded(const char* proc, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        Module_Log::LogError(std::string("Form_MainViewer - ") + proc, e.what());
    }
}

int TickedCount(const QListWidget& list)
{
    int n = 0;
    for (int i = 0; i < list.count(); ++i)
        n += list.item(i)->checkState() == Qt::Checked ? 1 : 0;
    return n;
}

// Items are parented to the list, start unticked, and carry the split text and target in two user
// roles that rows() reads back.
QListWidgetItem* AddRow(QListWidget& list, const QString& text, const QString& split, int target)
{
    auto* item = new QListWidgetItem(text, &list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setData(kSplitRole, split);
    item->setData(kTargetRole, target);
    return item;
}

} // namespace

SequencePanel::SequencePanel(QWidget& page, viewer::live::LiveGrid& grid)
    : QObject(&page)
    , grid_(grid)
{
    for (int i = 0; i < 2; ++i)
        frames_[static_cast<size_t>(i)] = BoundControl<QGroupBox>(page, QStringLiteral("frameSEQ_%1").arg(i));
    for (int i = 0; i < 3; ++i)
        modes_[static_cast<size_t>(i)]
            = BoundControl<QRadioButton>(page, QStringLiteral("optSEQMode_%1").arg(i));
    for (int i = 0; i < 6; ++i) {
        auto* v = BoundControl<QRadioButton>(page, QStringLiteral("optSEQViewCH_%1").arg(i));
        viewSizes_[static_cast<size_t>(i)] = v;
        v->setEnabled(false);
        connect(v, &QRadioButton::clicked, this,
            [this, i] { Guarded("optSEQViewCH_Click", [&] { optSEQViewCH_Click(i); }); });
    }
    modes_[0]->setChecked(true);
    for (int i = 0; i < 3; ++i)
        connect(modes_[static_cast<size_t>(i)], &QRadioButton::clicked, this,
            [this, i] { Guarded("optSEQMode_Click", [&] { optSEQMode_Click(i); }); });
    dwell_ = BoundControl<QLineEdit>(page, QStringLiteral("txtSEQ"));
    dwell_->setMaxLength(3);
    // Digits only; backspace passes.
    dwell_->setValidator(new QIntValidator(0, 999, dwell_));
    start_ = BoundControl<QPushButton>(page, QStringLiteral("cmdSEQ"));
    // Start stays disabled until a view size is chosen in SEQ ALL or two rows are ticked in a list
    // mode.
    start_->setEnabled(false);
    connect(
        start_, &QPushButton::clicked, this, [this] { Guarded("cmdSEQ_Click", [&] { cmdSEQ_Click(); }); });
    kdtList_ = BoundControl<QListWidget>(page, QStringLiteral("ListKdtSEQ"));
    patternList_ = BoundControl<QListWidget>(page, QStringLiteral("ListPatternSEQ"));
    kdtList_->hide();
    patternList_->hide();
    // These handlers are not Guarded; ticking an item, including from FillValuetoLIST,
    // re-evaluates the Start button.
    connect(kdtList_, &QListWidget::itemChanged, this, [this] { CheckListItem(*kdtList_); });
    connect(patternList_, &QListWidget::itemChanged, this, [this] { CheckListItem(*patternList_); });
    timer_ = new QTimer(this);
    timer_->setObjectName("timeSEQ");
    timer_->setInterval(kTimer_ms);
    connect(timer_, &QTimer::timeout, this, [this] { Guarded("timeSEQ_Timer", [&] { timeSEQ_Timer(); }); });
}

bool SequencePanel::running() const
{
    // seq_.running is set alongside this by Started and Stopped, but the panel's checks read the
    // timer.
    return timer_->isActive();
}

SeqMode SequencePanel::mode() const
{
    // The index of the first checked mode button is the SeqMode value; with none checked it falls
    // back to All.
    for (int i = 0; i < 3; ++i)
        if (modes_[static_cast<size_t>(i)]->isChecked())
            return static_cast<SeqMode>(i);
    return SeqMode::All;
}

std::vector<SeqRow> SequencePanel::rows() const
{
    std::vector<SeqRow> out;
    const QListWidget* list = mode() == SeqMode::Recorder ? kdtList_ : patternList_;
    // SEQ ALL has no rows, so the engine gets an empty span.
    if (mode() == SeqMode::All)
        return out;
    for (int i = 0; i < list->count(); ++i) {
        const auto* item = list->item(i);
        out.push_back({ item->checkState() == Qt::Checked, item->data(kSplitRole).toString().toStdString(),
            item->data(kTargetRole).toInt() });
    }
    return out;
}

void SequencePanel::show(const SeqShow& what)
{
    if (what.kind == SeqShow::Kind::Nothing)
        return;
    if (what.kind == SeqShow::Kind::AllPage) {
        // The page's channel count is the grid's shown count after the call minus before, and the
        // cursor as the call leaves it becomes the next page's start.
        const int32_t before = grid_.layout().shownChannelCount();
        int32_t cursor = seq_.allNext;
        grid_.ChangeSplitMode(0, false, cursor, what.split);
        const int32_t used = grid_.layout().shownChannelCount() - before;
        // Configured channels the grid lets the user use; once allShown reaches this count the
        // cycle starts again at 0.
        const int32_t permitted = PermittedChannels(
            Module_DB_Access::KDTList(), [this](int32_t code) { return grid_.mayUse(code, 0); });
        AllPageShown(seq_, cursor, used, permitted);
        return;
    }
    // Recorder rows name their row; pattern rows their index in the pattern list.
    int32_t index = mode() == SeqMode::Recorder ? what.row : what.target;
    grid_.ChangeSplitMode(mode() == SeqMode::Recorder ? 2 : 1, false, index, what.split);
}

void SequencePanel::setRunningLook(bool running)
{
    dwell_->setEnabled(!running);
    const int text = running ? kTextStop : kTextStart;
    start_->setText(GetLangText(text));
    start_->setToolTip(GetLangText(text));
    frames_[0]->setEnabled(!running);
    frames_[1]->setEnabled(!running);
}

void SequencePanel::cmdSEQ_Click()
{
    seq_.mode = mode();
    const auto list = rows();
    // FirstRowShow also sets seq_.row, so the first timer step moves on to the next ticked row
    // rather than repeating this one.
    show(FirstRowShow(seq_, list));
    if (!running()) {
        // The box text is clamped to 5..300 and written back, so "2" or an empty box shows 5.
        Started(seq_, dwell_->text().toStdString());
        dwell_->setText(QString::number(seq_.box));
        setRunningLook(true);
        timer_->start();
    } else {
        timer_->stop();
        Stopped(seq_);
        setRunningLook(false);
        dwell_->setText(QString::number(seq_.box));
    }
}

void SequencePanel::timeSEQ_Timer()
{
    seq_.mode = mode();
    const int32_t pending = grid_.kernel() ? grid_.kernel()->GetRPMTry2RemoveCount() : 0;
    const SeqShow what = Tick(seq_, pending, rows());
    // The box is rewritten on every tick to show the countdown, and then any due step is shown.
    dwell_->setText(QString::number(seq_.box));
    show(what);
}

void SequencePanel::optSEQViewCH_Click(int index)
{
    // Start is enabled only when SEQ ALL is the checked mode; in another mode it is left as it
    // was.
    if (modes_[0]->isChecked())
        start_->setEnabled(true);
    dwell_->setEnabled(true);
    seq_.viewSplit = static_cast<int16_t>(kViewSizeSplits[index]);
    // A new view size restarts the SEQ ALL cycle and shows its first page at once from cursor 0.
    seq_.allShown = 0;
    seq_.allNext = 0;
    show({ SeqShow::Kind::AllPage, seq_.viewSplit, 0, 0 });
}

void SequencePanel::optSEQMode_Click(int index)
{
    kdtList_->setVisible(index == 1);
    patternList_->setVisible(index == 2);
    if (index == 0) {
        // During Enter, JudgeSEQopt has already shown the first page, so tabInit_ keeps it from
        // being shown twice.
        if (!tabInit_)
            for (int i = 0; i < 6; ++i)
                if (viewSizes_[static_cast<size_t>(i)]->isChecked())
                    optSEQViewCH_Click(i);
    } else {
        CheckListItem(index == 1 ? *kdtList_ : *patternList_);
    }
}

void SequencePanel::CheckListItem(const QListWidget& list)
{
    // Ticks made while running change nothing until Stop; with fewer than two ticked rows, Start
    // and the dwell box are disabled.
    if (running())
        return;
    const bool two = TickedCount(list) >= 2;
    start_->setEnabled(two);
    dwell_->setEnabled(two);
}

void SequencePanel::JudgeSEQopt()
{
    frames_[0]->setEnabled(!running());
    frames_[1]->setEnabled(!running());
    // E.g. 5 configured channels enable view sizes 1 and 4 and choose 4.
    const int last = LastViewSizeFor(ConfiguredChannels(Module_DB_Access::KDTList()));
    for (int i = 0; i < 6; ++i)
        viewSizes_[static_cast<size_t>(i)]->setEnabled(i <= last);
    // Fewer than two configured channels offer no view size, so SEQ ALL cannot start.
    if (last < 0) {
        start_->setEnabled(false);
        dwell_->setEnabled(false);
        return;
    }
    viewSizes_[static_cast<size_t>(last)]->setChecked(true);
    optSEQViewCH_Click(last);
}

void SequencePanel::Enter()
{
    dwell_->setEnabled(true);
    grid_.enterSequence();
    Guarded("ListKdtSEQ_Set", [&] {
        kdtList_->clear();
        recorderRows_ = RecorderSeqRows(Module_DB_Access::KDTList());
        // Each recorder item's target is its 1-based position, taken from count() before the item
        // is added, which show() passes as the row.
        for (const auto& r : recorderRows_)
            AddRow(*kdtList_, QStringLiteral("%1  %2").arg(r.number).arg(QString::fromStdString(r.name)),
                QString::fromStdString(r.split), kdtList_->count() + 1);
    });
    Guarded("ListPatternSEQ_Set", [&] {
        patternList_->clear();
        patternRows_ = PatternSeqRows(Module_DB_Access::PatternList(), common::app::LoginUserName());
        // Pattern items target their index in the whole pattern list, which show() passes to the
        // grid.
        for (const auto& r : patternRows_)
            AddRow(*patternList_,
                QStringLiteral("%1  [%2]  %3").arg(r.id).arg(r.split).arg(QString::fromStdString(r.name)),
                QString::number(r.split), r.listIndex);
    });
    modes_[1]->setEnabled(kdtList_->count() >= 2);
    modes_[2]->setEnabled(patternList_->count() >= 2);
    Guarded("JudgeSEQopt", [&] { JudgeSEQopt(); });
    tabInit_ = true;
    modes_[0]->setChecked(true);
    optSEQMode_Click(0);
    tabInit_ = false;
}

void SequencePanel::Leave(bool kept)
{
    timer_->stop();
    Stopped(seq_);
    frames_[0]->setEnabled(true);
    frames_[1]->setEnabled(true);
    start_->setText(GetLangText(kTextStart));
    start_->setToolTip(GetLangText(kTextStart));
    // The box returns to "10" unless the default start record's iFixDisplayMode is 2; either way
    // the text is then clamped to 5..300.
    if (Module_DB_Access::DefaultStartInfo().iFixDisplayMode != 2)
        dwell_->setText(QStringLiteral("10"));
    dwell_->setText(ClampDwell(dwell_->text()));
    // The grid takes the kept layout back, which clears its sequence flag with it.
    if (kept) {
        int32_t start = 0;
        grid_.ChangeSplitMode(3, true, start, grid_.layout().returnSplit());
    }
    grid_.leaveSequence();
}

void SequencePanel::FillValuetoLIST(const Module_DB_Access::DefaultStartRecord& start)
{
    // Keys come from the cached rows in the order Enter added the items, so a matched key's index
    // is also the list item's row.
    std::vector<std::string> keys;
    for (const auto& r : recorderRows_)
        keys.push_back(std::to_string(r.number));
    const StoredTicks recorders = TicksFromList(start.sSEQKDTList, keys);
    for (int row : recorders.rows)
        kdtList_->item(row)->setCheckState(Qt::Checked);
    keys.clear();
    for (const auto& r : patternRows_)
        keys.push_back(r.name);
    const StoredTicks patterns = TicksFromList(start.sSEQPatternList, keys);
    for (int row : patterns.rows)
        patternList_->item(row)->setCheckState(Qt::Checked);
    dwell_->setText(QString::number(start.iSEQTime));
    // A list mode is chosen only when its stored list had two or more items and the mode button is
    // enabled; otherwise the mode stays as it was.
    if (start.iSEQMode == 1 && recorders.stored && modes_[1]->isEnabled()) {
        modes_[1]->setChecked(true);
        optSEQMode_Click(1);
    } else if (start.iSEQMode == 2 && patterns.stored && modes_[2]->isEnabled()) {
        modes_[2]->setChecked(true);
        optSEQMode_Click(2);
    }
}

void SequencePanel::StartFromDefault(const Module_DB_Access::DefaultStartRecord& start)
{
    const bool viewChosen = seq_.viewSplit != 0;
    // SEQ ALL is ready once a view size has been chosen; a list mode is ready only if its button
    // is checked, as FillValuetoLIST does.
    const bool ready = (start.iSEQMode == 0 && viewChosen) || (start.iSEQMode == 1 && modes_[1]->isChecked())
        || (start.iSEQMode == 2 && modes_[2]->isChecked());
    // cmdSEQ_Click toggles, so it is called only when not running; otherwise it would stop the
    // sequence.
    if (ready && !running())
        Guarded("cmdSEQ_Click", [&] { cmdSEQ_Click(); });
}

std::string SequencePanel::RecorderSequenceRow(int row)
{
    if (row < 1 || static_cast<size_t>(row) > recorderRows_.size())
        return {};
    return recorderRows_[static_cast<size_t>(row - 1)].channels;
}

void SequencePanel::ChangeLanguage()
{
    const int id = running() ? kTextStop : kTextStart;
    start_->setText(GetLangText(id));
    start_->setToolTip(GetLangText(id));
    modes_[1]->setText(QStringLiteral("NVR ") + GetLangText(121));
}

} // namespace viewer::sequence
