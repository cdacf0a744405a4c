#pragma once
// The analytics overview (menu row 2): every channel with analytics or camera motion bound to
// the recorder's events, with modify and remove. The first visit (and the first after a
// recorder was saved) asks the recorders for their trigger states first, so a removal can
// send a complete configuration back.
#include "setup/analytics/AnalyticsPorts.h"

#include <QFrame>

class QProgressBar;
class QPushButton;
class QTimer;

namespace platform::flexgrid {
class FlexGrid;
}

namespace setup::analytics {

class AnalyticsOverviewPage : public QFrame {
    Q_OBJECT
public:
    AnalyticsOverviewPage(AnalyticsPorts& ports, QWidget* parent);

    void OpenIntelligentOverViewFrame();
    void Timer_GetMDStatus_Timer();
    void Grid_MDList_Info_Draw();
    void lbIntelligentAdd_Click();
    // A left press on a data row's modify (4) or remove (5) column.
    void Grid_MDList_Info_MouseDown(int row, int column);
    void RemoveIntelligent(int r, int c);
    bool polling() const { return poll_.running(); }
    const OverviewPoll& poll() const { return poll_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void readRecorder(int slot, RecorderFamily family);
    void notice(const QString& text);

    AnalyticsPorts& ports_;
    OverviewPoll poll_;
    platform::flexgrid::FlexGrid* grid_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTimer* timer_ = nullptr;
};

} // namespace setup::analytics
