#pragma once
// The System page (row 0): application name, language, snapshot count, start-up mode and
// the system information block. Thin: SystemPageState decides, the ports store.
#include "common/db/Records.h"
#include "setup/shell/PageEdits.h"
#include "setup/shell/SystemPageState.h"

#include <QFrame>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace common::time {
class Clock;
}

namespace setup::shell {

struct SystemPagePorts {
    // The working system defaults (the page edits them only on OK).
    std::function<Module_DB_Access::BasicDefaultRecord&()> edit;
    // After OK: mark the working copy changed and save; the language is already current.
    std::function<void()> applied = [] {};
    // What the information block shows.
    std::function<QString()> osVersion = [] { return QString(); };
    std::function<QString()> computerName = [] { return QString(); };
    const common::time::Clock* clock = nullptr;
};

class SystemPage : public QFrame, public PageEdits {
    Q_OBJECT
public:
    SystemPage(SystemPagePorts ports, QWidget* parent);

    // Fills the controls from the working record; OK and Cancel disabled.
    void SystemControl_Frame_Set();
    // 0 OK, 1 Cancel.
    void lbSystemApply_Click(int index);
    SystemPageControls controls() const;
    bool okEnabled() const override;
    // Left through the menu with OK enabled, Yes to text 514: as OK.
    void applyEdits() override { lbSystemApply_Click(0); }
    void setControls(const SystemPageControls& c);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void changed();
    void tick();

    SystemPagePorts ports_;
    QLineEdit* name_ = nullptr;
    QComboBox* language_ = nullptr;
    QComboBox* snap_ = nullptr;
    QRadioButton* startup_[3] {};
    QPushButton* apply_[2] {};
    QLabel* clock_ = nullptr;
    QTimer* timer_ = nullptr;
    bool ready_ = false;
};

} // namespace setup::shell
