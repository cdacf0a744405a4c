#pragma once
// The one progress dialog of each program: a bar, an optional Cancel button that only
// sets bCancel, shown modeless over the window whose task takes long. It draws a
// ProgressBarState and forwards the timer and the Cancel click to it.
#include "common/dialogs/ProgressBarState.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QTimer;

namespace common::dialogs {

class formProgressBar : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTimerInterval_ms = 200;

    formProgressBar();
    ~formProgressBar() override;

    // tmpCount: the bar's maximum; iTiming is not used; oForm: the window to centre over;
    // RecycleDisplay: cycling mode.
    void SetCount(
        int16_t tmpCount, const QString& pTittle, int16_t iTiming, QWidget* oForm, bool RecycleDisplay);
    void SetProgressCaption(const QString& sContent);
    void SetProgressCancelVisable(bool bEnable);
    void SetExit();
    void ChangeLanguage();

    bool bCancel() const { return state_.bCancel; }
    int ProgressValue() const { return state_.value; }
    void setProgressValue(int value);
    int ProgressMax() const { return state_.maximum; }
    const ProgressBarState& state() const { return state_; }
    QWidget* owner() const { return owner_; }

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override { } // Escape does not close it either

private:
    void ensureLoaded();
    void render();
    void placeOnActivate();

    ProgressBarState state_;
    QPointer<QWidget> owner_;
    QProgressBar* progressBar_ = nullptr;
    QLabel* imgCancel_ = nullptr;
    QLabel* lbCancel_ = nullptr;
    QLabel* lbStatus_ = nullptr;
    QTimer* timer1000_ = nullptr;
};

} // namespace common::dialogs
