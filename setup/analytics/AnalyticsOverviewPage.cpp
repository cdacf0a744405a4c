/*
 * Lists every recorder channel with analytics in a grid and lets the user add, modify or remove
 * one. A non-spontaneous show redraws at once when the shared status marks the recorders as
 * polled. Otherwise it starts OverviewPoll, drives it with a 500 ms timer and shows a progress bar
 * in place of the grid until the poll ends. Each tick may read one recorder's trigger states into
 * the shared records by the route of its family. Removal pushes the cleared triggers from those
 * records back to the recorder, then updates the local lists and calls saveCheck.
 */
#include "setup/analytics/AnalyticsOverviewPage.h"

#include "setup/analytics/AnalyticsArtwork.h"

#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/devicecmd/ModuleCGI.h"
#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "platform/flexgrid/FlexGrid.h"
#include "platform/quillon/Quillon.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/deviceproto/EventTrigger.h"
#include "setup/grids/Overviews.h"
#include "setup/nvr/Artwork.h"
#include "setup/nvr/RecorderCommit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace setup::analytics {

namespace db = Module_DB_Access;
using Module_PublicFunction::GetLangText;

namespace {

// Columns that act on a left press; columns 0 and 1 hold the 1-based recorder and channel numbers.
constexpr int kModifyColumn = 4, kRemoveColumn = 5;
// Grid width handed to AnalyticsOverview, in twips.
constexpr int kGridWidthTwips = 9825;

} // namespace

AnalyticsOverviewPage::AnalyticsOverviewPage(AnalyticsPorts& ports, QWidget* parent)
    : QFrame(parent)
    , ports_(ports)
{
    setObjectName(QStringLiteral("Frame_Setting2"));
    auto* body = new QVBoxLayout(this);
    auto* title = new QLabel(GetLangText(679), this);
    title->setProperty(Module_PublicFunction::kTagProperty, QStringLiteral("Caption:679"));
    body->addWidget(title);
    grid_ = new platform::flexgrid::FlexGrid(this);
    grid_->setObjectName(QStringLiteral("Grid_MDList_Info"));
    // Only button 1 is handled, and it uses the grid's own mouse row and column.
    connect(grid_, &platform::flexgrid::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
        if (button == 1)
            Grid_MDList_Info_MouseDown(grid_->MouseRow(), grid_->MouseCol());
    });
    body->addWidget(grid_, 1);
    auto* row = new QHBoxLayout;
    auto* add = new QPushButton(GetLangText(385), this);
    add->setObjectName(QStringLiteral("lbIntelligentAdd"));
    add->setProperty(Module_PublicFunction::kTagProperty, QStringLiteral("Caption:385"));
    add->setCursor(Qt::PointingHandCursor);
    connect(add, &QPushButton::clicked, this, [this] { lbIntelligentAdd_Click(); });
    row->addStretch(1);
    row->addWidget(add);
    body->addLayout(row);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar_GetMDStatus"));
    body->addWidget(progress_);
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer_GetMDStatus"));
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, [this] { Timer_GetMDStatus_Timer(); });
}

void AnalyticsOverviewPage::showEvent(QShowEvent* e)
{
    QFrame::showEvent(e);
    // Only shows caused by the program reopen the page; those from the window system are skipped.
    if (!e->spontaneous())
        OpenIntelligentOverViewFrame();
}

void AnalyticsOverviewPage::OpenIntelligentOverViewFrame()
{
    // Once polled, the grid is redrawn from the stored records unless a poll is still running,
    // whose end draws it.
    if (ports_.status->overviewPolled) {
        if (!poll_.running())
            Grid_MDList_Info_Draw();
        return;
    }
    setCursor(Qt::WaitCursor);
    poll_.Start(db::KDTEditList(), *ports_.status, OverviewPoll::Clock::now());
    if (poll_.toPoll() > 0) {
        // The range 1 to toPoll+1 starts at 1. For example, 3 recorders give 1 to 4, and each read
        // moves the value one step toward 4.
        progress_->setRange(1, poll_.toPoll() + 1);
        progress_->setValue(1);
    }
    // The grid stays hidden until the poll ends.
    grid_->hide();
    timer_->start();
}

void AnalyticsOverviewPage::readRecorder(int slot, RecorderFamily family)
{
    auto* control = ports_.control();
    // Without a control nothing is read, and the record stays as it was.
    if (control == nullptr)
        return;
    auto& server = db::KDTEditList()[static_cast<size_t>(slot)];
    auto& record = ports_.status->records[static_cast<size_t>(slot)];
    // An XML recorder must give a GID first; if GetGID fails, its record stays unread.
    if (family == RecorderFamily::Xml) {
        if (ModuleCGI::GetGID(
                *control, server.sKDT_IP, server.iKDT_HttpPort, server.sKDT_UserName, server.sKDT_Password))
            Module_GridProcess::GetKDTMDData2PRO(*control, server, record);
    } else {
        Module_GridProcess::GetKDTMDData(*control, server, record);
    }
}

void AnalyticsOverviewPage::Timer_GetMDStatus_Timer()
{
    const bool ended
        = poll_.Tick(db::KDTEditList(), OverviewPoll::Clock::now(), [this](int slot, RecorderFamily f) {
              readRecorder(slot, f);
              // The cap keeps the value inside the bar's range even if done() passes toPoll.
              progress_->setValue(std::min(poll_.done() + 1, progress_->maximum())); // this one counted
          });
    // Until Tick reports the end, the timer keeps firing and the grid stays hidden.
    if (ended) {
        timer_->stop();
        progress_->hide();
        grid_->show();
        Grid_MDList_Info_Draw();
    }
    // The cursor is reset on every tick, so the wait cursor from the open lasts only until the
    // first tick.
    unsetCursor();
}

void AnalyticsOverviewPage::Grid_MDList_Info_Draw()
{
    // The grid is rebuilt from the current edit lists on each call, so changes from the settings
    // form show after a redraw.
    const grids::AnalyticsSources sources { db::KDTEditList(), db::IntelligentSettingEditList(),
        db::MotionROIList(), db::ObjectLossROIList(), db::TripwireLineList() };
    grids::FillGrid(
        *grid_, grids::AnalyticsOverview(sources, kGridWidthTwips), &nvr::RecorderArtwork, &KindIcon);
}

void AnalyticsOverviewPage::lbIntelligentAdd_Click()
{
    const auto& recorders = db::KDTEditList();
    // With no recorder that has an IP, a notice is shown instead of the add page.
    if (std::ranges::none_of(recorders, [](const db::KDTInfo& k) { return !k.sKDT_IP.empty(); })) {
        notice(GetLangText(92));
        return;
    }
    // kAddSettings for both recorder and channel opens the add page; the call returns once the
    // modal form closed, and then the grid is redrawn.
    ports_.openSettings(window(), kAddSettings, kAddSettings);
    Grid_MDList_Info_Draw();
}

void AnalyticsOverviewPage::Grid_MDList_Info_MouseDown(int row, int column)
{
    // Row 0 is the header, so only rows 1 to Rows-1 are data.
    if (row < 1 || row >= grid_->Rows())
        return;
    const int r = grid_->TextMatrix(row, 0).toInt() - 1;
    const int c = grid_->TextMatrix(row, 1).toInt() - 1;
    // Rows whose numbers fall outside the recorder or channel range are ignored.
    if (r < 0 || r >= db::kMaxKDT || c < 0 || c >= db::kMaxChannel)
        return;
    if (column == kModifyColumn) {
        setCursor(Qt::WaitCursor);
        ports_.openSettings(window(), r, c);
        Grid_MDList_Info_Draw();
        unsetCursor();
    } else if (column == kRemoveColumn) {
        grid_->setCursor(Qt::WaitCursor);
        // Without a message sink the answer counts as No, so nothing is removed, though the grid
        // is still redrawn.
        const int32_t answer = ports_.messages
            ? ports_.messages->Show(this, GetLangText(842), GetLangText(570),
                common::login::QuestionBoxStyleFor(Module_PublicFunction::CurrentLanguage()))
            : common::login::kAnswerNo;
        if (answer == common::login::kAnswerYes)
            RemoveIntelligent(r, c);
        Grid_MDList_Info_Draw();
        grid_->unsetCursor();
    }
}

void AnalyticsOverviewPage::notice(const QString& text)
{
    if (ports_.messages)
        ports_.messages->Show(this, text, GetLangText(570),
            common::login::InfoBoxStyleFor(Module_PublicFunction::CurrentLanguage()));
}

void AnalyticsOverviewPage::RemoveIntelligent(int r, int c)
{
    auto& server = db::KDTEditList()[static_cast<size_t>(r)];
    auto& settings = db::IntelligentSettingEditList()[static_cast<size_t>(r)];
    // The record is worked on as a copy and stored back only at the end.
    Module_XML::KDTMDData copy = ports_.status->records[static_cast<size_t>(r)];
    const RecorderFamily family = FamilyOf(server);
    auto* control = ports_.control();
    const auto noticeSink = [this](const QString& text) { notice(text); };
    const QString failed = Module_GridProcess::RecorderPrefix(server) + GetLangText(9);
    // Without the recorder's states a push would switch off what the other channels use.
    bool readable = control != nullptr;
    // A CGI recorder whose record never answered is read now; if it still gives no answer, it
    // counts as unreadable.
    if (readable && family == RecorderFamily::Cgi && !copy.bAnswered) {
        Module_GridProcess::GetKDTMDData(*control, server, copy);
        readable = copy.bAnswered;
    }
    // PlanRemoval decides, from the recorder, its settings and the states read, whether the custom
    // trigger, the camera trigger or neither is cleared.
    const RemovalPlan plan = PlanRemoval(server, settings, r, c, copy);
    // An unreadable recorder gets no push when something must be cleared. When nothing must be
    // cleared, the branches below run but make no call, so a null control is never dereferenced.
    if (!readable && (plan.clearCustom || plan.clearCamera)) {
        notice(failed);
    } else if (family == RecorderFamily::Xml) {
        // Selector 0 clears the custom trigger and 1 the camera trigger; a result of -1 shows the
        // failure notice.
        if (plan.clearCustom
            && Module_GridProcess::SetEventTriggerTo800(
                   *control, noticeSink, static_cast<int16_t>(r), 0, server, copy)
                == -1)
            notice(failed);
        if (plan.clearCamera
            && Module_GridProcess::SetEventTriggerTo800(
                   *control, noticeSink, static_cast<int16_t>(r), 1, server, copy)
                == -1)
            notice(failed);
    } else if (family == RecorderFamily::Cgi) {
        // CGI pushes use the same 0 and 1 selectors, and their results are not checked here.
        if (plan.clearCustom)
            Module_GridProcess::SetEventTriggerToNVR(*control, noticeSink, server, 0, copy);
        if (plan.clearCamera)
            Module_GridProcess::SetEventTriggerToNVR(*control, noticeSink, server, 1, copy);
    }
    // The local removal, the write-back of the record, the region drop and saveCheck all run
    // whatever the push did.
    RemoveLocally(server, settings, c);
    ports_.status->records[static_cast<size_t>(r)] = std::move(copy);
    nvr::DropChannelRegions(r, c);
    ports_.saveCheck();
}

} // namespace setup::analytics
