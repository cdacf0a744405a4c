/*
 * Draws a ProgressBarState with Qt widgets. Each public setter loads the state, changes it through
 * the state functions and then calls render. render copies the range, value, caption, Cancel
 * visibility, status text and height onto the widgets, and starts or stops the 200 ms timer to
 * match timerRunning. Each timer tick updates the state and renders again. Sizes are converted
 * from twips at 15 twips per pixel. The dialog recentres over its owner window, or over the
 * screen, on every show and every activation.
 */
#include "common/dialogs/formProgressBar.h"

#include "common/lang/FormCaptions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <cmath>

namespace common::dialogs {
namespace {

// Integer division truncates, so 6495 twips becomes 433 pixels and 375 becomes 25.
constexpr int kTwips = 15;
constexpr int kWidthTwips = 6480;
constexpr int kFrameTwips = 405; // caption and borders of the tool window, in the outer height

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(left / kTwips, top / kTwips, width / kTwips, height / kTwips);
}

} // namespace

formProgressBar::formProgressBar()
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("formProgressBar");
    setWindowTitle("-");
    setModal(false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Highlight)); // the active caption's colour
    setPalette(pal);
    setFont(QFont("Verdana", 9)); // the form asks for 9.75 points; Qt takes whole sizes

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName("ProgressBar");
    progressBar_->setGeometry(twipsRect(0, 0, 6495, 375));
    progressBar_->setTextVisible(false);

    imgCancel_ = new QLabel(this);
    imgCancel_->setObjectName("ImgCancel");
    imgCancel_->setGeometry(twipsRect(4920, 480, 1500, 375));
    imgCancel_->setFrameShape(QFrame::Panel);
    imgCancel_->setFrameShadow(QFrame::Raised);
    imgCancel_->setAutoFillBackground(true);
    imgCancel_->setBackgroundRole(QPalette::Button);

    lbCancel_ = new QLabel("Cancel", this);
    lbCancel_->setObjectName("lbCancel");
    lbCancel_->setProperty(Module_PublicFunction::kTagProperty, "Caption:475");
    lbCancel_->setGeometry(twipsRect(5280, 510, 1095, 270));
    lbCancel_->setAlignment(Qt::AlignCenter);
    lbCancel_->setFont(QFont("Verdana", 11));
    lbCancel_->setCursor(Qt::PointingHandCursor);
    lbCancel_->installEventFilter(this);

    lbStatus_ = new QLabel("1111111", this);
    lbStatus_->setObjectName("lbStatus");
    lbStatus_->setGeometry(twipsRect(1680, 480, 225, 270));
    lbStatus_->setAlignment(Qt::AlignCenter);
    QFont bold("Verdana", 11);
    bold.setBold(true);
    lbStatus_->setFont(bold);
    lbStatus_->hide();

    timer1000_ = new QTimer(this);
    timer1000_->setObjectName("Timer1000");
    timer1000_->setInterval(kTimerInterval_ms);
    connect(timer1000_, &QTimer::timeout, this, [this] {
        tick(state_);
        render();
    });
    render();
}

formProgressBar::~formProgressBar() = default;

void formProgressBar::ensureLoaded()
{
    if (state_.loaded)
        return;
    // Loads only once per cycle, then applies the language captions and forgets any owner, so a
    // dialog reloaded after SetExit has no owner until a SetCount with an accepted maximum sets
    // one.
    loadProgress(state_);
    setWindowIcon(QApplication::windowIcon());
    ChangeLanguage();
    owner_.clear();
}

void formProgressBar::SetCount(
    int16_t tmpCount, const QString& pTittle, int16_t, QWidget* oForm, bool RecycleDisplay)
{
    const bool wasLoaded = state_.loaded;
    state_.title = pTittle; // stored first, so a load by this call shows it
    if (!wasLoaded)
        ensureLoaded();
    // A loaded dialog keeps its shown caption; only the stored title changes.
    const QString shown = state_.caption;
    const bool ok = setCount(state_, tmpCount, pTittle, RecycleDisplay);
    if (wasLoaded)
        state_.caption = shown;
    // The owner changes only when setCount accepted the maximum; a refused maximum keeps the
    // earlier window to centre over.
    if (ok)
        owner_ = oForm;
    render();
}

void formProgressBar::SetProgressCaption(const QString& sContent)
{
    ensureLoaded();
    setProgressCaption(state_, sContent);
    render();
}

void formProgressBar::SetProgressCancelVisable(bool bEnable)
{
    ensureLoaded();
    setCancelVisible(state_, bEnable);
    render();
}

void formProgressBar::setProgressValue(int value)
{
    ensureLoaded();
    common::dialogs::setProgressValue(state_, value);
    render();
}

void formProgressBar::SetExit()
{
    // The state is unloaded and the timer stopped before the dialog hides, so the next setter or
    // show reloads it with the bar at 1.
    setExit(state_);
    render();
    owner_.clear();
    hide();
}

void formProgressBar::ChangeLanguage()
{
    Module_PublicFunction::LoadFormCaptions(*this);
}

void formProgressBar::render()
{
    progressBar_->setRange(state_.minimum, state_.maximum);
    progressBar_->setValue(state_.value);
    setWindowTitle(state_.caption);
    imgCancel_->setVisible(state_.cancelVisible);
    lbCancel_->setVisible(state_.cancelVisible);
    lbStatus_->setText(state_.statusText);
    // The widget's height leaves out the 405-twip frame: 750 twips gives 23 pixels and 1275 gives
    // 58, and the width is 432 pixels.
    setFixedSize(kWidthTwips / kTwips, (state_.heightTwips - kFrameTwips) / kTwips);
    // The timer is started or stopped only when its state differs from timerRunning, so repeated
    // renders do not restart a running timer's interval.
    if (state_.timerRunning && !timer1000_->isActive())
        timer1000_->start();
    else if (!state_.timerRunning && timer1000_->isActive())
        timer1000_->stop();
}

void formProgressBar::showEvent(QShowEvent* e)
{
    // The dialog is loaded and rendered before the base show so that the first frame already has
    // the loaded caption and size; placement happens after it.
    ensureLoaded();
    render();
    QDialog::showEvent(e);
    placeOnActivate();
}

bool formProgressBar::event(QEvent* e)
{
    // Each activation recentres the dialog, so it follows an owner that has moved since the dialog
    // was last placed.
    if (e->type() == QEvent::WindowActivate)
        placeOnActivate();
    return QDialog::event(e);
}

void formProgressBar::placeOnActivate()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, the screen size counts as 0 by 0, and the screen-centred fallback
    // then gives negative coordinates.
    const QSize scr = screen ? screen->geometry().size() : QSize(0, 0);
    std::optional<TwipsRect> owner;
    if (owner_) {
        const QRect g = owner_->frameGeometry();
        owner = TwipsRect { double(g.left() * kTwips), double(g.top() * kTwips), double(g.width() * kTwips),
            double(g.height() * kTwips) };
    }
    const QSize outer = frameGeometry().size();
    // The owner and screen sizes are measured in pixels and converted to twips, but the dialog
    // height comes from the state rather than from the measured frame; the result is rounded back
    // to pixels.
    const TwipsPoint p = activatePosition(
        owner, outer.width() * kTwips, state_.heightTwips, scr.width() * kTwips, scr.height() * kTwips);
    move(static_cast<int>(std::lround(p.left / kTwips)), static_cast<int>(std::lround(p.top / kTwips)));
}

bool formProgressBar::eventFilter(QObject* watched, QEvent* e)
{
    // Only a press on the Cancel label counts. It is consumed and only sets bCancel; the dialog
    // stays open until the caller reads the flag and calls SetExit.
    if (watched == lbCancel_ && e->type() == QEvent::MouseButtonPress) {
        cancelClicked(state_);
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

// The dialog has no close box; Escape or a window manager's close only hides it until the
// caller's SetExit.
void formProgressBar::closeEvent(QCloseEvent* e)
{
    e->ignore();
}

} // namespace common::dialogs
