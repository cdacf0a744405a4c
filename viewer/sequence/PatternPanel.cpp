/*
 * Drives the pattern page. The grid lists the user's patterns sorted by name, and a hidden column
 * keeps each row's index in the stored list, so every action finds its entry through that index.
 * `editorState_` tells the pure functions whether a new or an existing entry is being named.
 * Create, rename and delete save the list and refill the grid. Rename and delete also pass the old
 * and new lists to `CheckPatternStatus`.
 */
#include "viewer/sequence/PatternPanel.h"

#include "common/app/AppGlobals.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/splitlayout/SplitMode.h"
#include "common/views/Patterns.h"
#include "common/views/ViewGlobals.h"
#include "platform/flexgrid/FlexGrid.h"
#include "viewer/live/LiveGrid.h"
#include "viewer/main/FormLayout.h"
#include "viewer/sequence/PatternFixups.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>

#include <exception>

namespace viewer::sequence {

namespace {

// Text id passed to the information hook when a name is already taken.
constexpr int kTextNameRepeat = 141;
// Columns: the id column gets width 0, and the index column holds the position in the stored list,
// not the row order.
constexpr int kColId = 0;
constexpr int kColSplit = 1;
constexpr int kColName = 2;
constexpr int kColIndex = 3;

// Catches a `std::exception` from a handler, logs it under the handler's name and returns
// normally.
template <class F> void Guarded(const char* proc, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        Module_Log::LogError(std::string("Form_MainViewer - ") + proc, e.what());
    }
}

} // namespace

PatternPanel::PatternPanel(QWidget& page)
    : QObject(&page)
{
    grid_ = viewer::main::BoundControl<platform::flexgrid::FlexGrid>(page, QStringLiteral("Grid_Pattern"));
    editor_ = viewer::main::BoundControl<QLineEdit>(page, QStringLiteral("TxtPatternName"));
    for (int i = 0; i < 2; ++i)
        buttons_[static_cast<size_t>(i)]
            = viewer::main::BoundControl<QLabel>(page, QStringLiteral("Img_Pattern_%1").arg(i));
    grid_->setCols(4);
    grid_->setRows(1);
    // The labels act as buttons: the event filter turns a mouse release on either one into
    // `Img_Pattern_Click`.
    for (auto* b : buttons_) {
        b->resize(ButtonPicture(13).size());
        b->installEventFilter(this);
    }
    // Names live in ","-separated lists elsewhere: a comma is refused, typed or pasted.
    editor_->setMaxLength(static_cast<int>(kPatternNameMax));
    editor_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^,]*")), editor_));
    editor_->hide();
    editor_->raise();
    connect(editor_, &QLineEdit::returnPressed, this, [this] { TxtPatternName_Commit(); });
    // `editingFinished` also follows Enter. After a commit the editor is either hidden or focused
    // again, and `committing_` blocks it during a commit, so only a real loss of focus validates.
    connect(editor_, &QLineEdit::editingFinished, this, [this] {
        if (!committing_ && editor_->isVisible() && !editor_->hasFocus())
            TxtPatternName_Validate();
    });
    connect(grid_, &platform::flexgrid::FlexGrid::Click, this, [this] { Grid_Pattern_Click(); });
    connect(grid_, &platform::flexgrid::FlexGrid::DblClick, this, [this] { Grid_Pattern_DblClick(); });
    ButtonsAtRest();
}

bool PatternPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease)
        for (int i = 0; i < 2; ++i)
            if (watched == buttons_[static_cast<size_t>(i)]) {
                Img_Pattern_Click(i);
                return true;
            }
    return QObject::eventFilter(watched, event);
}

void PatternPanel::ChangeLanguage()
{
    grid_->setTextMatrix(0, kColSplit, Module_PublicFunction::GetLangText(105));
    grid_->setTextMatrix(0, kColName, Module_PublicFunction::GetLangText(106));
}

void PatternPanel::ButtonsAtRest()
{
    buttons_[0]->setPixmap(ButtonPicture(13));
    buttons_[1]->setPixmap(ButtonPicture(15));
}

QPixmap PatternPanel::ButtonPicture(int n)
{
    QPixmap p(60, 22);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const bool hover = n == 14 || n == 16;
    g.setBrush(hover ? QColor(255, 160, 60) : QColor(64, 140, 210));
    g.setPen(Qt::NoPen);
    g.drawRoundedRect(QRectF(0.5, 0.5, 59, 21), 5, 5);
    g.setPen(Qt::white);
    g.drawText(p.rect(), Qt::AlignCenter, n <= 14 ? QStringLiteral("Save") : QStringLiteral("Delete"));
    return p;
}

void PatternPanel::Grid_Pattern_Set()
{
    const auto rows = PatternGridRows(Module_DB_Access::PatternList());
    grid_->setRows(1 + static_cast<int>(rows.size()));
    grid_->setColWidth(kColId, 0);
    grid_->setColWidth(kColSplit, static_cast<int>(grid_->Width() * 0.3 + 0.5));
    grid_->setColWidth(kColName, static_cast<int>(grid_->Width() * 0.7 + 0.5));
    ChangeLanguage();
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        // Rows follow name order: a list B, A gives row 1 as A with index 1 and row 2 as B with
        // index 0.
        grid_->setTextMatrix(r, kColId, QString::number(rows[i].id));
        grid_->setTextMatrix(r, kColSplit, QString::number(rows[i].split));
        grid_->setTextMatrix(r, kColName, QString::fromStdString(rows[i].name));
        grid_->setTextMatrix(r, kColIndex, QString::number(rows[i].listIndex));
    }
}

void PatternPanel::Grid_Pattern_Click()
{
    Guarded("Grid_Pattern_Click", [&] {
        const int row = grid_->Row();
        // Row 0 is the header. Without a live grid, or with a stored split that is not a split
        // mode, nothing is shown.
        if (row < 1 || !live_)
            return;
        bool ok = false;
        const int split = grid_->TextMatrix(row, kColSplit).toInt(&ok);
        if (!ok || !common::splitlayout::IsSplitMode(static_cast<int16_t>(split)))
            return;
        int32_t index = grid_->TextMatrix(row, kColIndex).toInt(&ok);
        if (!ok)
            return;
        // Every pane is reset and hidden before the pattern's layout is connected and placed.
        for (int p = 0; p < viewer::live::kPaneCount; ++p) {
            live_->initialICON(p);
            live_->pane(p).hide();
        }
        live_->Video_Connect(1, index, static_cast<int16_t>(split), std::string());
        live_->ComponentLocation(static_cast<int16_t>(split), 0);
        live_->showStoredLayout(static_cast<int16_t>(split));
    });
}

void PatternPanel::openEditor(int row)
{
    grid_->setRow(row);
    grid_->setCol(kColName);
    int top = 0;
    // The editor covers the name cell. The row heights above it and the two left column widths
    // give its corner, the grid measures are divided by 15, and the height is kept at least 1.
    for (int r = 0; r < row; ++r)
        top += grid_->RowHeight(r);
    const int left = grid_->ColWidth(kColId) + grid_->ColWidth(kColSplit);
    editor_->setGeometry(grid_->x() + left / 15, grid_->y() + top / 15, grid_->ColWidth(kColName) / 15,
        std::max(1, grid_->RowHeight(row) / 15));
    editor_->setText(grid_->TextMatrix(row, kColName));
    editor_->show();
    editor_->setFocus();
}

void PatternPanel::closeEditor()
{
    editorState_ = {};
    editor_->hide();
    // Re-enables the add button, which stays disabled while a new pattern is being named.
    buttons_[0]->setEnabled(true);
}

void PatternPanel::Grid_Pattern_DblClick()
{
    const int row = grid_->Row();
    if (row < 1 || grid_->Col() != kColName)
        return;
    bool ok = false;
    const int index = grid_->TextMatrix(row, kColIndex).toInt(&ok);
    if (!ok)
        return;
    // Rename mode keeps the old name, so leaving the name unchanged passes the repeat check.
    editorState_ = { PatternEditor::Mode::Rename, index, grid_->TextMatrix(row, kColName).toStdString() };
    openEditor(row);
}

void PatternPanel::Img_Pattern_Click(int index)
{
    Guarded("Img_Pattern_Click", [&] {
        if (index == 0) {
            // A set hook that reports no recorders stops the add; an unset hook lets it through.
            if (hooks_.hasRecorders && !hooks_.hasRecorders())
                return;
            const int row = grid_->Rows();
            // The new row has no list entry until Enter commits it, and delete is ignored while
            // the editor is in this mode.
            grid_->setRows(row + 1);
            grid_->setTextMatrix(row, kColSplit, QString::number(live_ ? live_->currentSplit() : 0));
            editorState_ = { PatternEditor::Mode::New, -1, "" };
            openEditor(row);
            buttons_[0]->setEnabled(false);
            return;
        }
        if (index != 1)
            return;
        buttons_[0]->show();
        const int row = grid_->Row();
        if (row < 1)
            return;
        bool ok = false;
        const int listIndex = grid_->TextMatrix(row, kColIndex).toInt(&ok);
        if (!ok)
            return;
        auto& list = Module_DB_Access::PatternList();
        // Clears and compacts the stored list. Nothing happens in New mode, for a bad index or for
        // an unnamed entry.
        const PatternDelete del = DeletePatternAt(list, editorState_, listIndex);
        if (!del.deleted)
            return;
        const std::string& owner = common::app::LoginUserName();
        // The database row is deleted by owner and name before the compacted list is saved and the
        // grid refilled.
        Module_DB_Access::DelMyPattern(owner, del.name);
        if (hooks_.systemLog)
            hooks_.systemLog(QString::fromStdString(del.name) + QStringLiteral(" Pattern Delete!"));
        Module_DB_Access::SaveMyPattern(0, owner);
        Grid_Pattern_Set();
        // The deleted entry's number, the list as it was and the compacted list let position
        // references be remapped.
        if (hooks_.references)
            CheckPatternStatus(
                PatternChange::Deleted, del.oldId, del.name, "", del.before, list, hooks_.references());
    });
}

void PatternPanel::TxtPatternName_Commit()
{
    Guarded("TxtPatternName_KeyPress", [&] {
        // Blocks the `editingFinished` handler while the commit runs.
        committing_ = true;
        const std::string text = editor_->text().toStdString();
        auto& list = Module_DB_Access::PatternList();
        const std::string& owner = common::app::LoginUserName();
        std::string channels;
        int16_t split = 0;
        if (live_) {
            split = live_->currentSplit();
            std::vector<int32_t> panes;
            // The new pattern records the channel of each of the first `split` panes, capped at
            // the live grid's pane count.
            for (int p = 0; p < split && p < viewer::live::kPaneCount; ++p)
                panes.push_back(live_->lCurrentChannel(p));
            channels = PatternChannels(panes, split);
        }
        const PatternCommit c = CommitPatternName(list, editorState_, text, owner, split, channels);
        committing_ = false;
        switch (c.kind) {
        case PatternCommit::Kind::KeepOpen:
            editor_->setFocus();
            return;
        // Only a repeated name shows a message; a comma or an over-long name is just cleared.
        case PatternCommit::Kind::Refused:
            editor_->clear();
            editor_->setFocus();
            if (c.check == PatternNameCheck::Repeat && hooks_.information)
                hooks_.information(kTextNameRepeat);
            return;
        case PatternCommit::Kind::Created:
            if (hooks_.systemLog)
                hooks_.systemLog(QString::fromStdString(text) + QStringLiteral(" Pattern Created!"));
            break;
        case PatternCommit::Kind::Renamed:
            break;
        }
        Module_DB_Access::SaveMyPattern(0, owner);
        Grid_Pattern_Set();
        if (c.kind == PatternCommit::Kind::Renamed && hooks_.references)
            CheckPatternStatus(
                PatternChange::Renamed, c.oldId, c.oldName, text, c.before, list, hooks_.references());
        closeEditor();
    });
    // Cleared here as well, because an exception caught by `Guarded` skips the reset inside.
    committing_ = false;
}

void PatternPanel::TxtPatternName_Validate()
{
    // Leaving without Enter drops the edit: the grid is rebuilt from the stored list, which
    // removes an uncommitted new row and restores a name mid-change.
    closeEditor();
    Grid_Pattern_Set();
}

} // namespace viewer::sequence
