#pragma once
// The recorder overview: one row per recorder slot, one cell per channel coloured by its
// status, polled every 10 s while the window is open; a click on a channel shows its
// settings and status in the detail grid below.
#include "viewer/overview/OverviewLogic.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class QTimer;
class QFrame;

namespace platform::flexgrid {
class FlexGrid;
}
namespace platform::quillon {
class Quillon;
}

namespace common::time {
class Clock;
}

namespace viewer::overview {

struct OverviewContext {
    // The control host's CGI control; none: nothing is sent.
    platform::quillon::Quillon* quillon = nullptr;
    // The viewer's closing flag (bSystemClosing).
    std::function<bool()> closing;
    // Where the send times of the status requests come from; none: the system's clock.
    const common::time::Clock* clock = nullptr;
};

class Form_OverView : public QDialog {
    Q_OBJECT
public:
    explicit Form_OverView(QWidget* parent = nullptr, OverviewContext context = {});
    ~Form_OverView() override;

    Q_INVOKABLE void ChangeLanguage();
    void InitOverviewGrids();
    void DrawGrid4KDTStatus();
    void Timer_GetNVRStatus_Timer();
    // A plain status reply routed by the control host (tag "camstatus_overview,s-0").
    void GetNVRStatus(int16_t server, int16_t channel, const std::string& reply);
    // Click on grid Index (0 status, 1 detail) at its current cell.
    void Info_Click(int16_t index);

    platform::flexgrid::FlexGrid& Info(int i) { return *info_.at(static_cast<size_t>(i)); }
    QTimer& Timer_GetNVRStatus() { return *timer_; }
    int16_t iSelectKDT() const { return selectKdt_; }
    int16_t iSelectCH() const { return selectCh_; }
    const PollBook& pollBook() const { return book_; }

private:
    void Form_Load();
    void recolourRow(int s, bool onlyWhenDifferent);
    void refreshSelectedStatus();
    void paintStatusCell(const StatusCell& cell, bool onlyWhenDifferent);
    bool closing() const { return context_.closing && context_.closing(); }
    int32_t sendTime() const;
    void sendPlain(int s);
    void sendXml(int s);

    OverviewContext context_;
    std::array<platform::flexgrid::FlexGrid*, 2> info_ {};
    QFrame* line1_ = nullptr;
    QTimer* timer_ = nullptr;
    int16_t selectKdt_ = -1;
    int16_t selectCh_ = -1;
    PollBook book_;
};

// Hands a "camstatus_overview" reply to the open overview window; false when none is open
// (the reply is then dropped).
bool RouteOverviewReply(int16_t server, int16_t channel, const std::string& reply);

} // namespace viewer::overview
