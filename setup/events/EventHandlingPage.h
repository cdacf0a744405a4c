#pragma once
// The event-handling page (menu row 4): which happenings notify and what a notification does.
// OK stores the page into the working record and saves at once; Cancel shows the working
// record again; the Test buttons queue test notifications for the alert sender.
#include "setup/events/EventHandlingState.h"
#include "setup/events/EventPorts.h"
#include "setup/shell/PageEdits.h"

#include <QFrame>

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace setup::events {

class EventHandlingPage : public QFrame, public shell::PageEdits {
    Q_OBJECT
public:
    EventHandlingPage(EventPorts& ports, QWidget* parent);

    void SetEventHandlingInfo();
    void lbEventHandlingApply_Click(int index);
    void CmdTest_Click(int index);
    // The page as it stands.
    EventHandlingForm form() const;
    bool okEnabled() const override;
    // Leaving the page with OK enabled and Yes to text 514: as OK. No keeps the controls.
    void applyEdits() override { lbEventHandlingApply_Click(0); }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void edited();
    void tell(int16_t text);
    QLineEdit* boxOf(EventBox box) const;

    EventPorts& ports_;
    std::array<QCheckBox*, 4> triggerBy_ {};
    std::array<QCheckBox*, 5> actions_ {};
    QLineEdit* addresses_ = nullptr;
    QLineEdit* uploadPath_ = nullptr;
    QLineEdit* content_ = nullptr;
    QLineEdit* contentMsg_ = nullptr;
    std::array<QPushButton*, 2> apply_ {};
};

} // namespace setup::events
