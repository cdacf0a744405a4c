/*
 * Implements the progress dialog's behaviour without any widget. Every setter first calls
 * loadProgress, which does its work only while loaded is false, so the first use of a dialog puts
 * the bar at 1 and copies the stored title into the caption. tick either advances a cycling bar or
 * stops the timer in count mode. setExit fills the bar, stops the timer and clears loaded, so the
 * next use loads again. activatePosition computes the dialog's position from plain twips numbers
 * and does not depend on Qt.
 */
#include "common/dialogs/ProgressBarState.h"

namespace common::dialogs {

void loadProgress(ProgressBarState& s)
{
    if (s.loaded)
        return;
    s.loaded = true;
    // A maximum of at least 1 starts the bar at 1, so the default range 0..100 gives 1; a smaller
    // maximum leaves the value at the minimum.
    s.value = s.maximum >= 1 ? 1 : s.minimum;
    s.caption = s.title;
    // The timer is started only when setExit has not run; because exitFlag is never cleared, any
    // reload after setExit leaves the timer stopped.
    s.timerRunning = !s.exitFlag;
}

bool setCount(ProgressBarState& s, int maximum, const QString& title, bool cycling)
{
    s.title = title;
    loadProgress(s);
    // The load happens before this check, so a refused maximum still leaves the title stored and
    // the dialog loaded. With minimum 0, a maximum of 0 or below is refused.
    if (maximum <= s.minimum)
        return false;
    s.maximum = maximum;
    // Keeps the value inside a lowered range: a value of 50 with a new maximum of 10 becomes 10.
    if (s.value > maximum)
        s.value = maximum;
    s.cycling = cycling;
    return true;
}

void setProgressCaption(ProgressBarState& s, const QString& content)
{
    loadProgress(s);
    s.caption = s.title + QLatin1Char(' ') + content;
}

void setCancelVisible(ProgressBarState& s, bool visible)
{
    loadProgress(s);
    s.cancelVisible = visible;
    s.heightTwips = visible ? ProgressBarState::kHeightWithCancel : ProgressBarState::kHeightBarOnly;
}

bool setProgressValue(ProgressBarState& s, int value)
{
    loadProgress(s);
    if (value < s.minimum || value > s.maximum)
        return false;
    s.value = value;
    return true;
}

void tick(ProgressBarState& s)
{
    if (s.exitFlag)
        return;
    if (!s.cycling) {
        s.timerRunning = false;
        return;
    }
    // With maximum 3 the bar shows 1, 2, 3 and then 1 again, and the status text is cleared at
    // each wrap.
    if (s.value != s.maximum) {
        ++s.value;
    } else {
        s.value = 1;
        s.statusText.clear();
    }
}

void setExit(ProgressBarState& s)
{
    s.exitFlag = true;
    s.value = s.maximum;
    s.timerRunning = false;
    s.loaded = false;
}

void cancelClicked(ProgressBarState& s)
{
    s.bCancel = true;
}

TwipsPoint activatePosition(std::optional<TwipsRect> owner, double dialogWidth, double dialogHeight,
    double screenWidth, double screenHeight)
{
    const double screenTop = (screenHeight - dialogHeight) / 2;
    const double screenLeft = (screenWidth - dialogWidth) / 2;
    TwipsPoint p;
    if (owner) {
        p.top = (owner->height - dialogHeight) / 2 + owner->top;
        p.left = (owner->width - dialogWidth) / 2 + owner->left;
    } else {
        p.top = screenTop;
        p.left = screenLeft;
    }
    // A result of exactly 0 falls back to the screen-centred value. For example, an owner at left
    // 0 that is exactly as wide as the dialog gives left 0, so the dialog is centred on the screen
    // instead.
    if (p.top == 0)
        p.top = screenTop;
    if (p.left == 0)
        p.left = screenLeft;
    return p;
}

} // namespace common::dialogs
