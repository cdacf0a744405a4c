/*
 * Builds the list selection dialog in code and keeps its lists, selections and enabled arrows in a
 * ListSelectState, which the free state functions change. Positions are given in twips and divided
 * by 15 to get pixels. Each user action reads the selection the views show, calls one state
 * function and then calls render(), which copies the rows, selections, enabled flags and focus
 * back to the widgets. A SetSetting call must come before the dialog is shown, because showEvent
 * refills the lists from the state. Closing through OK or Cancel writes ListSelectResult() before
 * done(), while the close box and Escape go through closeRequested.
 */
#include "common/dialogs/Form_List_Select.h"

#include "common/app/AppGlobals.h"
#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

namespace common::dialogs {
namespace {

// Twips per pixel. Every twips figure here is divided by it with integer division, so 4215 gives
// 281.
constexpr int kTwips = 15;
constexpr int kIdColumnTwips = 450;
// Text numbers passed to GetLangText for the messages, the titles and the column headings.
constexpr int kTextRefused = 562; // "Select item is less than 2 items, it can not be saved!"
constexpr int kTextAskSave = 514; // "Settings have changed , Do you want to save ?"
constexpr int kTextRecorderTitle = 558;
constexpr int kTextPatternTitle = 559;
constexpr int kTextName = 362;
constexpr int kTextSplit = 105;
constexpr int kTextPatternName = 106;

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(left / kTwips, top / kTwips, width / kTwips, height / kTwips);
}

// The default prompts: message boxes with no parent, titled with the application's display name.
class MessageBoxPrompts : public ListSelectPrompts {
public:
    void information(const QString& text) override
    {
        QMessageBox::information(nullptr, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
    }
    bool askYesNo(const QString& text) override
    {
        return QMessageBox::question(
                   nullptr, QApplication::applicationDisplayName(), text, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    }
};

} // namespace

QString& ListSelectResult()
{
    // A function-local static, created on first use and kept until the program ends.
    static QString result;
    return result;
}

// A null prompts pointer falls back to plain message boxes.
Form_List_Select::Form_List_Select(QWidget* owner, std::shared_ptr<ListSelectPrompts> prompts)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , prompts_(prompts ? std::move(prompts) : std::make_shared<MessageBoxPrompts>())
{
    setObjectName("Form_List_Select");
    setModal(true);
    // The size is 9180 / 15 = 612 by 5160 / 15 = 344 pixels, and a fixed size keeps the user from
    // resizing.
    setFixedSize(9180 / kTwips, (5565 - 405) / kTwips); // outer size less the tool window's frame
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(213, 213, 213));
    setPalette(pal);
    setWindowIcon(QApplication::windowIcon());

    lbAllList_ = new QLabel("All list", this);
    lbAllList_->setObjectName("lbAllList");
    lbAllList_->setProperty(Module_PublicFunction::kTagProperty, "Caption:560");
    lbAllList_->setGeometry(twipsRect(120, 120, 2895, 255));
    label1_ = new QLabel("Selected list", this);
    label1_->setObjectName("Label1");
    label1_->setProperty(Module_PublicFunction::kTagProperty, "Caption:561");
    label1_->setGeometry(twipsRect(4920, 120, 2895, 255));

    // Index 0 is the candidate list and index 1 the selected list, matching the ListSide values
    // used as indexes into state_.rows.
    const QRect listRects[2] = { twipsRect(120, 480, 4215, 4095), twipsRect(4850, 480, 4215, 4095) };
    for (int i = 0; i < 2; ++i) {
        auto* list = new QTreeWidget(this);
        list->setObjectName(QStringLiteral("lstSet%1").arg(i));
        list->setGeometry(listRects[i]);
        list->setRootIsDecorated(false);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSortingEnabled(false);
        list->header()->setSectionsClickable(true);
        list->header()->setStretchLastSection(true);
        // The filter catches mouse releases on the viewport, so a click that lands on no item
        // still reaches the state; itemClicked reports only clicks on items.
        list->viewport()->installEventFilter(this);
        connect(
            list, &QTreeWidget::itemClicked, this, [this, i] { lstSet_ItemClick(static_cast<ListSide>(i)); });
        // A click on any heading clears both selections and disables every arrow. Sorting stays
        // off, so the rows keep the state's order.
        connect(list->header(), &QHeaderView::sectionClicked, this, [this] { lstSet_ColumnClick(); });
        lstSet_[i] = list;
    }

    struct Arrow {
        QRect rect;
        QStyle::StandardPixmap icon;
        const char* tag;
    } arrows[4] = {
        { twipsRect(4350, 1960, 465, 465), QStyle::SP_ArrowRight, "ToolTip:385" },
        { twipsRect(4350, 2520, 465, 465), QStyle::SP_ArrowLeft, "ToolTip:386" },
        { twipsRect(4800, 4600, 465, 450), QStyle::SP_ArrowDown, "ToolTip:247" },
        { twipsRect(5400, 4600, 465, 450), QStyle::SP_ArrowUp, "ToolTip:246" },
    };
    // Index 0 adds, 1 removes, 2 moves down and 3 moves up. All of them start disabled until a
    // list click enables them.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("cmdDirection%1").arg(i));
        b->setGeometry(arrows[i].rect);
        b->setIcon(style()->standardIcon(arrows[i].icon));
        b->setProperty(Module_PublicFunction::kTagProperty, arrows[i].tag);
        b->setEnabled(false);
        connect(b, &QToolButton::clicked, this, [this, i] { cmdDirection_Click(i); });
        cmdDirection_[i] = b;
    }
    // Down and Up sit below the selected list, so they move down with the list's bottom edge.
    cmdDirection_[2]->move(cmdDirection_[2]->x(), std::min(cmdDirection_[2]->y(), height() - 60));
    // With the fixed height of 344, both buttons move from y 306 up to 344 - 60 = 284.
    cmdDirection_[3]->move(cmdDirection_[3]->x(), std::min(cmdDirection_[3]->y(), height() - 60));

    const QRect applyRects[2] = { twipsRect(6000, 5040, 1500, 375), twipsRect(7560, 5040, 1500, 375) };
    const char* applyTags[2] = { "Caption:755", "Caption:475" };
    const char* applyTexts[2] = { "OK", "Cancel" };
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(applyTexts[i], this);
        b->setObjectName(QStringLiteral("lbApply%1").arg(i));
        // The rects run from y 336 to 360, and 344 - 4 - 360 = -20, so both buttons move up by 20
        // pixels. A positive difference is clamped to 0, so the buttons never move down.
        b->setGeometry(applyRects[i].translated(0, std::min(0, height() - 4 - applyRects[i].bottom())));
        b->setProperty(Module_PublicFunction::kTagProperty, applyTags[i]);
        b->setCursor(Qt::PointingHandCursor);
        // Without autoDefault a focused button does not become the dialog's default, so Enter does
        // not press OK or Cancel just because one has focus.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] { lbApply_Click(i); });
        lbApply_[i] = b;
    }

    // Form_Load: OK disabled, Cancel enabled, texts of the current language.
    state_.okEnabled = false;
    // OK becomes available only once an arrow is used, so an unchanged dialog can only be
    // cancelled.
    state_.cancelEnabled = true;
    ChangeLanguage();
    render();
}

Form_List_Select::~Form_List_Select() = default;

void Form_List_Select::ChangeLanguage()
{
    Module_PublicFunction::LoadFormCaptions(*this);
}

void Form_List_Select::SetSettingLiveNVR(
    int16_t iMode, const QString& sNVRList, bool bSortByID, std::span<const RecorderSlot> kdtEditList)
{
    // A malformed number in sNVRList is only logged. Entries parsed before it stay selected, and
    // the dialog still opens.
    if (const auto error = prepareRecorders(state_, iMode, sNVRList, bSortByID, kdtEditList))
        Module_Log::LogError("Form_List_Select - SetSettingLiveNVR", error->toStdString());
}

void Form_List_Select::SetSettingPattern(
    int16_t iMode, std::span<const PatternEntry> PatternList, const QString& sPatternList, bool bSortByID)
{
    // The logged-in user's name decides which patterns can be preselected or listed at all.
    preparePatterns(state_, iMode, PatternList, sPatternList, bSortByID,
        QString::fromStdString(common::app::LoginUserName()));
}

void Form_List_Select::showEvent(QShowEvent* e)
{
    // Every show refills the lists from the state, so any earlier selection in the views is
    // dropped.
    QDialog::showEvent(e);
    Form_Activate();
}

void Form_List_Select::Form_Activate()
{
    // Down and Up are hidden when the selected list is sorted by ID, because its order cannot then
    // be changed by hand.
    cmdDirection_[2]->setVisible(!state_.bSortByID);
    cmdDirection_[3]->setVisible(!state_.bSortByID);
    setWindowTitle(
        Module_PublicFunction::GetLangText(isRecorderMode(state_) ? kTextRecorderTitle : kTextPatternTitle));
    setColumns();
    // activate refills the rows and clears both selections and the focus; render then shows the
    // fresh rows.
    activate(state_);
    render();
}

void Form_List_Select::setColumns()
{
    const bool recorders = isRecorderMode(state_);
    const QString middle = recorders ? QStringLiteral("CHs") : Module_PublicFunction::GetLangText(kTextSplit);
    const QString name = Module_PublicFunction::GetLangText(recorders ? kTextName : kTextPatternName);
    for (auto* list : lstSet_) {
        // Clearing here makes render see a count mismatch, so it rebuilds the items.
        list->clear();
        list->setColumnCount(3);
        list->setHeaderLabels({ QStringLiteral("ID"), middle, name });
        // A font set in pixels reports a point size of -1, so 9 points is used in that case.
        const double points = list->font().pointSizeF() > 0 ? list->font().pointSizeF() : 9;
        // The middle column is as wide as its heading's byte length in the list's font size.
        const double middleTwips
            = recorders ? points * kTwips * 5 : points * kTwips * middle.toLocal8Bit().size() + 100;
        // At 9 points the ID column is 450 / 15 = 30 pixels and the channel column is 9 * 15 * 5 =
        // 675 twips, or 45 pixels. A five-byte split heading gives 675 + 100 = 775 twips, or 51
        // pixels.
        list->setColumnWidth(0, kIdColumnTwips / kTwips);
        list->setColumnWidth(1, static_cast<int>(middleTwips / kTwips));
        list->headerItem()->setTextAlignment(1, Qt::AlignHCenter);
    }
}

// Returns the row numbers, counted from 0, of the items the view shows as selected.
std::set<int> Form_List_Select::viewSelection(ListSide side) const
{
    std::set<int> rows;
    const QTreeWidget* list = lstSet_[side];
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->isSelected())
            rows.insert(i);
    }
    return rows;
}

void Form_List_Select::render()
{
    // While refilling_ is set, item clicks and viewport releases are ignored, so changing items
    // and selection here does not feed back into the state.
    refilling_ = true;
    for (int side = 0; side < 2; ++side) {
        QTreeWidget* list = lstSet_[side];
        const auto& rows = state_.rows[side];
        // Items are rebuilt only when an id, middle value or name differs, so a change of
        // selection alone keeps the existing items.
        bool same = list->topLevelItemCount() == static_cast<int>(rows.size());
        for (int i = 0; same && i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = list->topLevelItem(i);
            same = it->text(0).toInt() == rows[static_cast<size_t>(i)].id
                && it->text(2) == rows[static_cast<size_t>(i)].name
                && it->text(1).toInt() == rows[static_cast<size_t>(i)].middle;
        }
        if (!same) {
            list->clear();
            for (const auto& r : rows) {
                auto* it
                    = new QTreeWidgetItem(list, { QString::number(r.id), QString::number(r.middle), r.name });
                it->setTextAlignment(1, Qt::AlignHCenter);
            }
        }
        // The selection is always set from the state, even when the items were kept.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            list->topLevelItem(i)->setSelected(state_.selection[side].count(i) > 0);
    }
    refilling_ = false;
    cmdDirection_[0]->setEnabled(state_.addEnabled);
    cmdDirection_[1]->setEnabled(state_.removeEnabled);
    cmdDirection_[2]->setEnabled(state_.downEnabled);
    cmdDirection_[3]->setEnabled(state_.upEnabled);
    lbApply_[0]->setEnabled(state_.okEnabled);
    lbApply_[1]->setEnabled(state_.cancelEnabled);
    // The focus is empty after activation, so no list takes focus then.
    if (state_.focus)
        lstSet_[*state_.focus]->setFocus();
}

void Form_List_Select::lstSet_ItemClick(ListSide side)
{
    // Skipped while render is changing the items.
    if (refilling_)
        return;
    listClicked(state_, side, viewSelection(side));
    render();
}

void Form_List_Select::lstSet_ColumnClick()
{
    columnClicked(state_);
    render();
}

void Form_List_Select::cmdDirection_Click(int index)
{
    // The view's selection is what the user sees; take it before acting.
    state_.selection[TotalList] = viewSelection(TotalList);
    state_.selection[SelectedList] = viewSelection(SelectedList);
    // An index outside 0 to 3 returns before render, leaving only the copied selections changed.
    switch (index) {
    case 0:
        addSelected(state_);
        break;
    case 1:
        removeSelected(state_);
        break;
    case 2:
        moveSelected(state_, true);
        break;
    case 3:
        moveSelected(state_, false);
        break;
    default:
        return;
    }
    render();
}

void Form_List_Select::lbApply_Click(int index)
{
    // Cancel disables both buttons, writes "cancel" and sets closing_ before done(), so a later
    // close or Escape is accepted without asking again.
    if (index == 1) {
        pressCancel(state_);
        render();
        ListSelectResult() = QStringLiteral("cancel");
        closing_ = true;
        done(QDialog::Rejected);
        return;
    }
    // A refused OK leaves the dialog open with OK disabled and Cancel enabled. Render runs before
    // the message, so the disabled OK shows while the message is up, and it runs again afterwards.
    if (pressOk(state_) == OkOutcome::Refused) {
        render();
        prompts_->information(Module_PublicFunction::GetLangText(kTextRefused));
        render();
        return;
    }
    render();
    // The result is built from the selected list's rows as shown, and closing_ is set before
    // done().
    ListSelectResult() = resultText(state_);
    closing_ = true;
    done(QDialog::Accepted);
}

void Form_List_Select::closeEvent(QCloseEvent* e)
{
    // Once OK or Cancel has closed the dialog, a close is accepted as it is.
    if (closing_) {
        e->accept();
        return;
    }
    e->ignore();
    // The close itself is always ignored; the outcome decides what follows. AskToSave comes up
    // when OK is enabled: Yes acts as OK and No as Cancel, and if OK is then refused the dialog
    // stays open. AlreadyClosing does nothing.
    switch (closeRequested(state_)) {
    case CloseOutcome::AskToSave:
        lbApply_Click(prompts_->askYesNo(Module_PublicFunction::GetLangText(kTextAskSave)) ? 0 : 1);
        break;
    case CloseOutcome::Cancel:
        lbApply_Click(1);
        break;
    case CloseOutcome::AlreadyClosing:
        break;
    }
}

// Escape closes the window the way its close box does.
void Form_List_Select::reject()
{
    // After closing has started, Escape falls back to QDialog's reject. Before that, it goes
    // through close() and closeEvent, which may ask to save.
    if (closing_) {
        QDialog::reject();
        return;
    }
    close();
}

bool Form_List_Select::eventFilter(QObject* watched, QEvent* e)
{
    // A release on either list's viewport reports that list's selection to the state and gives the
    // list focus. The base filter still sees the event, so the view goes on handling it.
    if (e->type() == QEvent::MouseButtonRelease) {
        for (int side = 0; side < 2; ++side) {
            if (watched == lstSet_[side]->viewport() && !refilling_) {
                listClicked(state_, static_cast<ListSide>(side), viewSelection(static_cast<ListSide>(side)));
                render();
                lstSet_[side]->setFocus();
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace common::dialogs
