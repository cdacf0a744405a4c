#pragma once
// The event-server dialog: one slot of one server kind (mail, FTP, alert server, warning
// sound) edited on its page, OK stores it into the working entry and saves at once, Test
// tries the boxes as they stand. The decisions are in EventServerState; this builds, forwards
// and applies.
#include "common/login/MessageBoxSink.h"
#include "setup/events/EventServerState.h"
#include "setup/events/ServerTests.h"

#include <QDialog>

#include <array>
#include <filesystem>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace common::notify {
class WarningSound;
}

namespace setup::events {

struct ServerDialogPorts {
    common::login::MessageBoxSink* messages = nullptr;
    std::function<void()> saveCheck = [] {};
    ServerTestPorts tests;
    common::notify::WarningSound* sound = nullptr;
    std::filesystem::path waveFolder; // where the wave chooser starts
    // The wave chooser: the chosen file, or empty. Unset: the shared file chooser.
    std::function<QString(QWidget* owner, const QString& startFolder)> chooseWave;
};

class Form_EventServer : public QDialog {
    Q_OBJECT
public:
    Form_EventServer(ServerDialogPorts& ports, QWidget* owner);
    ~Form_EventServer() override;

    void ChangePage(int16_t iPage, int16_t iItemSel);
    void UpdateEventServerSettingButton(bool ok, bool cancel);
    void lbServerApply_Click(int index);
    void lbTest_Click(int index);
    void Img_file_Click(int index);

    int page() const { return page_; }
    bool testRunning() const { return run_->running(); }
    // The boxes of a page as they stand.
    ServerBoxes boxes(ServerPage page) const;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QLineEdit* box(ServerPage page, int index) const;
    void tell(int16_t text);
    void refuse(ServerPage page, const ServerRefusal& r);
    void setTesting(bool testing);

    ServerDialogPorts& ports_;
    int page_ = -1;
    int entry_ = 0;
    QLabel* title_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    std::array<std::array<QLineEdit*, 5>, kServerPages> boxes_ {};
    QLineEdit* mailClient_ = nullptr;
    std::array<QPushButton*, kServerPages> tests_ {};
    std::array<QPushButton*, 2> apply_ {};
    bool okBeforeTest_ = false;
    ServerTestRun* run_ = nullptr;
};

} // namespace setup::events
