/*
 * Implements the set-up program's main window: a column of menu buttons built from the page table,
 * and a single page frame shown beside them. A menu click records the current indicator, offers to
 * apply unsaved edits of the page being left, then lets OnMenuClick decide between showing a page,
 * refusing, asking to exit or staying. Pages are built on first show and then reused. Exit either
 * closes at once or, when ports are given, arms ExitMachine and drives it from a 500 ms timer.
 */
#include "setup/shell/Form_Initial.h"

#include "common/app/AppGlobals.h"
#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "common/login/MessageBoxSink.h"
#include "setup/grids/PageLeave.h"
#include "setup/shell/PageEdits.h"
#include "setup/shell/ShellLayout.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <filesystem>

namespace setup::shell {

namespace {

// The layout constants are in twips; each edge is converted to pixels separately.
QRect PixelRect(const TwipsRect& r)
{
    return { ToPixels(r.left), ToPixels(r.top), ToPixels(r.width), ToPixels(r.height) };
}

QString Caption(const PageInfo& info)
{
    // A nonzero menuText number picks the text in the current language; otherwise the fixed
    // caption bytes are read as UTF-8.
    return info.menuText
        ? Module_PublicFunction::GetLangText(info.menuText)
        : QString::fromUtf8(info.fixedCaption.data(), static_cast<qsizetype>(info.fixedCaption.size()));
}

// Stands in for a page whose table entry has no factory, or whose factory returned null.
QWidget* Placeholder(QWidget* parent, const PageInfo& info)
{
    auto* page = new QFrame(parent);
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(Caption(info) + QStringLiteral(": this page is not built yet."), page);
    label->setObjectName(QStringLiteral("pagePlaceholder"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return page;
}

} // namespace

Form_Initial::Form_Initial(const PageTable& pages, MenuRights rights, bool videoWallEdition,
    common::login::MessageBoxSink& messages, QWidget* parent, ExitPorts* exitPorts, int startPage)
    : QMainWindow(parent)
    , pages_(pages)
    , rights_(rights)
    , messages_(messages)
    , exitPorts_(exitPorts)
{
    closeTimer_ = new QTimer(this);
    closeTimer_->setInterval(500);
    connect(closeTimer_, &QTimer::timeout, this, &Form_Initial::TimerCloseSystem_Timer);
    auto* central = new QWidget(this);
    setCentralWidget(central);
    setFixedSize(ToPixels(kWindow.width), ToPixels(kWindow.height));

    auto* background = new QFrame(central);
    background->setObjectName(QStringLiteral("menuBackground"));
    background->setGeometry(PixelRect(kMenuBackground));

    // A button and indicator are made for every row, but only visible rows are placed. k counts
    // only placed rows, so hidden rows leave no gaps.
    const auto visible = VisibleRows(pages_, rights_, videoWallEdition);
    int k = 0;
    for (const auto* entry : pages_.rows()) {
        const int row = entry->info.entry;
        auto* button = new QPushButton(Caption(entry->info), central);
        button->setObjectName(QStringLiteral("lbMenu%1").arg(row));
        button->setFlat(true);
        if (entry->info.menuText)
            button->setProperty(
                Module_PublicFunction::kTagProperty, QStringLiteral("Caption:%1").arg(entry->info.menuText));
        if (row == 1)
            button->setToolTip(QStringLiteral("NVR"));
        auto* indicator = new QFrame(button);
        indicator->setGeometry(PixelRect(kIndicatorInRow));
        indicator->setStyleSheet(QStringLiteral("background: red"));
        indicator->hide();
        if (std::ranges::find(visible, row) != visible.end())
            button->setGeometry(PixelRect(MenuRowRect(k++)));
        else
            button->hide();
        // The row is captured by value, since the loop variable changes on each pass.
        connect(button, &QPushButton::clicked, this, [this, row] { lbMenu_Click(row); });
        menuRows_[row] = button;
        indicators_[row] = indicator;
    }
    // The default of -1 leaves the first page to StartPage for these rights.
    LoadFrame(startPage >= 0 ? startPage : StartPage(rights_));
}

void Form_Initial::TimerCloseSystem_Timer()
{
    // Without ports the timer does nothing; otherwise it stops once the sequence reports its end.
    if (exitPorts_ && !exit_.tick(*exitPorts_))
        closeTimer_->stop();
}

void Form_Initial::ChangeLanguage()
{
    Module_PublicFunction::LoadFormCaptions(*this);
    setWindowTitle(Module_PublicFunction::GetLangText(320));
}

void Form_Initial::setCloseTimerRunning(bool running)
{
    if (running)
        closeTimer_->start();
    else
        closeTimer_->stop();
}

void Form_Initial::mousePressEvent(QMouseEvent* e)
{
    // Dragging anywhere on the window moves it, through the window system's own move.
    if (auto* handle = windowHandle(); handle && e->button() == Qt::LeftButton)
        handle->startSystemMove();
    QMainWindow::mousePressEvent(e);
}

QWidget* Form_Initial::pageWidget(int page) const
{
    const auto it = pageWidgets_.find(page);
    return it == pageWidgets_.end() ? nullptr : it->second;
}

void Form_Initial::lbMenu_Click(int row)
{
    // The indicator moves to the clicked row first; any outcome other than a shown page moves it
    // back to the current page at the end.
    UpdateMenuIndicate(row);
    // Unsaved edits are offered before the click is decided, so even a refused click can apply or
    // drop them.
    CheckUnSave(row);
    const auto result = OnMenuClick(state_, pages_, row, rights_);
    const int16_t language = Module_PublicFunction::CurrentLanguage();
    switch (result.outcome) {
    case ClickOutcome::ShowPage:
        LoadFrame(result.page);
        return;
    case ClickOutcome::Unauthorised:
        messages_.Show(this, Module_PublicFunction::GetLangText(139), Module_PublicFunction::GetLangText(570),
            common::login::InfoBoxStyleFor(language));
        break;
    case ClickOutcome::AskExit:
        if (messages_.Show(this, Module_PublicFunction::GetLangText(509),
                Module_PublicFunction::GetLangText(570), common::login::QuestionBoxStyleFor(language))
            == common::login::kAnswerYes) {
            if (!exitPorts_) {
                close();
                return;
            }
            // The first tick, 500 ms later, runs the Ask state.
            exit_.begin();
            closeTimer_->start();
        }
        break;
    case ClickOutcome::Stay:
        break;
    }
    UpdateMenuIndicate(state_.currentPage);
}

void Form_Initial::CheckUnSave(int pageChosen)
{
    // Pages that do not implement PageEdits, or are not built yet, are not checked.
    auto* edits = dynamic_cast<PageEdits*>(pageWidget(state_.currentPage));
    if (!edits
        || setup::grids::CheckUnSave(state_.currentPage, pageChosen, edits->okEnabled())
            != setup::grids::LeaveAction::AskToSave)
        return;
    if (messages_.Show(this, Module_PublicFunction::GetLangText(514), Module_PublicFunction::GetLangText(570),
            common::login::QuestionBoxStyleFor(Module_PublicFunction::CurrentLanguage()))
        == common::login::kAnswerYes)
        edits->applyEdits();
    else
        edits->dropEdits();
}

void Form_Initial::LoadFrame(int page)
{
    const auto* entry = pages_.find(page);
    // A page missing from the table is ignored, and the current page stays shown.
    if (!entry)
        return;
    for (auto& [index, widget] : pageWidgets_)
        widget->hide();
    // A reference into the map: operator[] inserts null for a page never shown, and the build
    // below stores the new widget in place.
    QWidget*& widget = pageWidgets_[page];
    if (!widget) {
        widget = entry->make ? entry->make(centralWidget()) : nullptr;
        if (!widget)
            widget = Placeholder(centralWidget(), entry->info);
        widget->setObjectName(QStringLiteral("Frame_Setting%1").arg(page));
        widget->setGeometry(PixelRect(PageRect(page)));
    }
    widget->show();
    state_ = PageShown(state_, page);
    UpdateMenuIndicate(page);
}

void Form_Initial::UpdateMenuIndicate(int row)
{
    for (auto& [index, indicator] : indicators_)
        indicator->setVisible(index == row);
}

void Form_Initial::closeEvent(QCloseEvent* e)
{
    // With ports set, closing is left to the close sequence's unload, so the event is just
    // accepted.
    if (exitPorts_) {
        // The close sequence unloads the window itself; a close by the session ends at once.
        e->accept();
        return;
    }
    // Offer to start the viewer again when none runs (no Running.txt beside the programs).
    const auto folder = common::app::AppFolder();
    // ask_ is false after endWithoutQuestion, so a close by the session asks nothing.
    if (ask_ && !std::filesystem::exists(folder / "Running.txt")) {
        const int16_t language = Module_PublicFunction::CurrentLanguage();
        const int32_t answer = messages_.Show(this, Module_PublicFunction::GetLangText(508),
            Module_PublicFunction::GetLangText(570), common::login::QuestionBoxStyleFor(language));
        if (answer == common::login::kAnswerYes)
            QProcess::startDetached(QString::fromStdString((folder / "tarvex").string()), {});
    }
    e->accept();
}

} // namespace setup::shell
