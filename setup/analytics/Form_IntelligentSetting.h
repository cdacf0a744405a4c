#pragma once
// The analytics settings form: page 0 picks a recorder and switches modes on for channels
// without analytics, page 1 edits one channel (modes, sensitivity, regions drawn over its live
// picture). A thin widget over IntelligentFormState: it draws the state, forwards clicks to the
// pure decisions and calls the controls. Each opening builds a new form.
#include "setup/analytics/AnalyticsPorts.h"
#include "setup/analytics/IntelligentLayout.h"
#include "setup/analytics/LiveSessionPort.h"
#include "setup/analytics/settings/IntelligentForm.h"
#include "setup/analytics/settings/SessionWait.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace common::login {
class MessageBoxSink;
}
namespace common::time {
class Clock;
}
namespace platform::flexgrid {
class FlexGrid;
}
namespace platform::glimmerpen {
class Glimmerpen;
}
namespace platform::quillon {
class Quillon;
}

namespace setup::analytics {

struct IntelligentFormPorts {
    common::login::MessageBoxSink* messages = nullptr;
    platform::quillon::Quillon* control = nullptr; // the recorders' CGI and XML commands
    LiveSessionPort* session = nullptr; // the control host's protocol control
    const common::time::Clock* clock = nullptr; // waits run on its monotonic time
    std::function<void()> saveCheck = [] {};
    // KDTMDDataList: the recorders' event data as the overview's poll read it.
    std::array<Module_XML::KDTMDData, Module_DB_Access::kMaxKDT>* eventData = nullptr;
};

class Form_IntelligentSetting : public QDialog {
    Q_OBJECT
public:
    Form_IntelligentSetting(IntelligentFormPorts ports, QWidget* owner);
    ~Form_IntelligentSetting() override;

    void AddIntelligent();
    void LoadFrame(int page);
    void ChannelIntelligentSetting(int16_t server, int16_t channel);
    void ChangeLanguage();

    // Handlers, public for the tests' clicks.
    void cmbNVRID_Click();
    void Grid_IntelligentChList_Click(int row, int column);
    void Grid_IntelligentCHSetting_Click(int column);
    void Cmb_IntelligentMode_Click();
    void Cmb_Sen_Click();
    void Timer_CheckConnection_Timer();
    void IntelligentModeChanged();
    void Video_Intelligent_SelROIChange();
    void lbROIOperation_Click();
    void lbOK_Click();
    void lbCancel_Click();

    const IntelligentFormState& state() const { return state_; }
    const SessionWait& sessionWait() const { return wait_; }
    platform::glimmerpen::Glimmerpen& drawing() { return *video_; }
    QComboBox& nvrCombo() { return *cmbNVRID_; }
    QComboBox& modeCombo() { return *cmbMode_; }
    QComboBox& sensitivityCombo() { return *cmbSen_; }
    platform::flexgrid::FlexGrid& choiceGrid() { return *choiceGrid_; }
    platform::flexgrid::FlexGrid& settingsGrid() { return *settingsGrid_; }
    bool waitingForPicture() const { return pictureWaitStart_.has_value(); }

protected:
    void reject() override; // Esc
    void closeEvent(QCloseEvent* event) override;

private:
    QFrame* buildChoicePage();
    QFrame* buildSettingsPage();
    void Grid_IntelligentChList_Draw();
    void Grid_IntelligentCHSetting_Draw();
    void openSession();
    void closeSession();
    void finishMotionLoad(int videoState);
    void showLoadResult(int result);
    void notice(int text);
    void noticeText(const QString& text);
    std::optional<AnalyticsTriggerMode> chosenMode() const;
    int64_t nowMs() const;

    IntelligentFormPorts ports_;
    IntelligentFormState state_;
    SessionWait wait_;
    std::optional<int64_t> pictureWaitStart_; // the motion mode's wait for the live picture
    bool bFillingSen_ = false;
    bool closing_ = false;
    std::array<QFrame*, 2> pages_ {};
    QComboBox* cmbNVRID_ = nullptr;
    platform::flexgrid::FlexGrid* choiceGrid_ = nullptr;
    platform::flexgrid::FlexGrid* settingsGrid_ = nullptr;
    QComboBox* cmbMode_ = nullptr;
    QComboBox* cmbSen_ = nullptr;
    platform::glimmerpen::Glimmerpen* video_ = nullptr;
    QTimer* timer_ = nullptr;
};

// The overview's opening: a new form for each call, on its add page (recorder kAddSettings) or
// on one channel's page, shown modally; returns when it closed.
void RunIntelligentSettings(const IntelligentFormPorts& ports, QWidget* owner, int recorder, int channel);

} // namespace setup::analytics
