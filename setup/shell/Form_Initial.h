#pragma once
// The set-up program's main window: the menu rows of the page table on the left, one page
// at a time on the right. It builds and draws; ShellState decides, ShellLayout places.
#include "setup/shell/PageTable.h"
#include "setup/shell/ShellState.h"

#include <QMainWindow>

#include <map>
#include <vector>

class QFrame;
class QPushButton;

namespace common::login {
class MessageBoxSink;
}

namespace setup::shell {

class Form_Initial : public QMainWindow {
    Q_OBJECT
public:
    Form_Initial(const PageTable& pages, MenuRights rights, bool videoWallEdition,
        common::login::MessageBoxSink& messages, QWidget* parent = nullptr);

    // A click on menu row `row`; tests call it directly.
    void lbMenu_Click(int row);
    int currentPage() const { return state_.currentPage; }
    QWidget* pageWidget(int page) const;
    // Stopped by the session: close without asking.
    void endWithoutQuestion() { ask_ = false; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void LoadFrame(int page);
    void UpdateMenuIndicate(int row);

    const PageTable& pages_;
    MenuRights rights_;
    common::login::MessageBoxSink& messages_;
    ShellState state_;
    std::map<int, QPushButton*> menuRows_;
    std::map<int, QFrame*> indicators_;
    std::map<int, QWidget*> pageWidgets_; // built on first show
    bool ask_ = true;
};

} // namespace setup::shell
