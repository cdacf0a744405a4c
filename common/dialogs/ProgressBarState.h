#pragma once
// What the shared progress dialog shows and does, apart from drawing: its bar, caption,
// Cancel flag and modes, and where it stands on the screen. All sizes are twips.
#include <QString>
#include <cstdint>
#include <optional>

namespace common::dialogs {

struct ProgressBarState {
    // The dialog's outer height: the bar alone, or the bar with the Cancel button.
    static constexpr int kHeightBarOnly = 750;
    static constexpr int kHeightWithCancel = 1275;

    bool loaded = false;
    bool bCancel = false; // set by Cancel, never reset by the dialog
    bool exitFlag = false; // set by SetExit, never cleared
    bool cycling = false;
    bool timerRunning = false;
    QString title;
    QString caption = QStringLiteral("-");
    int maximum = 100;
    int minimum = 0;
    int value = 0;
    bool cancelVisible = false;
    int heightTwips = kHeightBarOnly;
    QString statusText = QStringLiteral("1111111");
};

// The load that the first use of a control or the first show causes: bar at 1, caption
// from the stored title, the 200 ms timer running.
void loadProgress(ProgressBarState& s);

// Stores the title, loads when not loaded, sets the maximum and the mode. A maximum below
// 1 is refused like the bar refuses it: the call ends there (title stored, dialog loaded).
// Returns false then.
bool setCount(ProgressBarState& s, int maximum, const QString& title, bool cycling);

// The caption becomes the title, a blank and the content; calls do not accumulate.
void setProgressCaption(ProgressBarState& s, const QString& content);

void setCancelVisible(ProgressBarState& s, bool visible);

// The caller's own value; a value outside the bar's range is refused and changes nothing.
bool setProgressValue(ProgressBarState& s, int value);

// One 200 ms tick: cycling runs the bar 1 .. maximum and round again; count mode stops
// the timer at once.
void tick(ProgressBarState& s);

// Exit flag set, bar full, timer stopped, dialog unloaded.
void setExit(ProgressBarState& s);

void cancelClicked(ProgressBarState& s);

struct TwipsRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

struct TwipsPoint {
    double left = 0;
    double top = 0;
};

// Centred over the owner when there is one, else on the screen; a top or left of exactly
// 0 is replaced by the screen-centred coordinate.
TwipsPoint activatePosition(std::optional<TwipsRect> owner, double dialogWidth, double dialogHeight,
    double screenWidth, double screenHeight);

} // namespace common::dialogs
