#pragma once
// The set-up program's main window: the menu rows of the page table on the left, one page
// at a time on the right. It builds and draws; ShellState decides, ShellLayout places.
#include "setup/shell/ExitMachine.h"
#include "setup/shell/PageTable.h"
#include "setup/shell/ShellState.h"

#include <QMainWindow>

#include <map>
#include <vector>

class QFrame;
class QPushButton;
class QTimer;

namespace common::login {
class MessageBoxSink;
}

namespace setup::shell {

class Form_Initial : public QMainWindow {
    Q_OBJECT
public:
    // `exitPorts`: what the close sequence does (the program's wiring); without it Exit
    // closes the window at once.
    Form_Initial(const PageTable& pages, MenuRights rights, bool videoWallEdition,
        common::login::MessageBoxSink& messages, QWidget* parent = nullptr, ExitPorts* exitPorts = nullptr,
        int startPage = -1);

    // A click on menu row `row`; tests call it directly.
    void lbMenu_Click(int row);
    int currentPage() const { return state_.currentPage; }
    QWidget* pageWidget(int page) const;
    // Stopped by the session: close without asking.
    void endWithoutQuestion() { ask_ = false; }
    ExitMachine& exitMachine() { return exit_; }
    // One tick of the close sequence (the 500 ms timer's; tests call it directly).
    void TimerCloseSystem_Timer();
    void setCloseTimerRunning(bool running);
    // Every caption and tooltip of the window in the current language.
    void ChangeLanguage();

protected:
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void LoadFrame(int page);
    void UpdateMenuIndicate(int row);
    // Offers to apply the edits of the page being left for `pageChosen` (text 514).
    void CheckUnSave(int pageChosen);

    const PageTable& pages_;
    MenuRights rights_;
    common::login::MessageBoxSink& messages_;
    ShellState state_;
    std::map<int, QPushButton*> menuRows_;
    std::map<int, QFrame*> indicators_;
    std::map<int, QWidget*> pageWidgets_; // built on first show
    bool ask_ = true;
    ExitPorts* exitPorts_ = nullptr;
    ExitMachine exit_;
    QTimer* closeTimer_ = nullptr;
};

} // namespace setup::shell
