/*
 * Edits a recorder's video-analytics settings in a modal, frameless dialog with two pages: page 0
 * picks a recorder and ticks modes on for its channels, and page 1 edits one channel over its live
 * picture. Each handler hands its click to a free function over state_, then redraws a grid from
 * the model that comes back or updates one cell. Page 1 opens its own session through
 * ports_.session; statuses reach wait_ through the listener, and timer_ polls Tick until the
 * session is ready, when IntelligentModeChanged attaches the video and loads the chosen mode's
 * drawing. OK sends through SendOk and then writes back, while cancel, Esc and close all end in
 * lbCancel_Click. AddIntelligent or ChannelIntelligentSetting must run before LoadFrame and exec.
 */
#include "setup/analytics/Form_IntelligentSetting.h"

#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "common/login/MessageBoxSink.h"
#include "common/time/Clock.h"
#include "platform/flexgrid/FlexGrid.h"
#include "platform/glimmerpen/Glimmerpen.h"
#include "platform/quillon/Quillon.h"
#include "setup/analytics/AnalyticsArtwork.h"
#include "setup/analytics/IntelligentGrids.h"
#include "setup/analytics/IntelligentOk.h"
#include "setup/analytics/settings/ChannelSettings.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/nvr/Artwork.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace setup::analytics {

namespace db = Module_DB_Access;
namespace gp = platform::glimmerpen;
using Module_PublicFunction::GetLangText;

namespace {

constexpr const char* kApplication = "Tarvex";

// Converts with QString::fromStdString, which reads the bytes as UTF-8.
QString fromStd(const std::string& s)
{
    return QString::fromStdString(s);
}

// The label carries its text id in the tag property as "Caption:<id>", the same tag form the
// buttons and the ROI group box get.
QLabel* captionLabel(QWidget* parent, int text, QRect where)
{
    auto* l = new QLabel(GetLangText(text), parent);
    l->setProperty(Module_PublicFunction::kTagProperty, QStringLiteral("Caption:%1").arg(text));
    l->setGeometry(where);
    return l;
}

// autoDefault is turned off because QDialog makes auto-default push buttons react to Enter; flat
// buttons with a pointing cursor look and act like links.
QPushButton* labelButton(QWidget* parent, const char* name, int text, QRect where)
{
    auto* b = new QPushButton(GetLangText(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty(Module_PublicFunction::kTagProperty, QStringLiteral("Caption:%1").arg(text));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    b->setGeometry(where);
    return b;
}

// While a push waits for the recorder the window is repainted; it takes no input.
class PushWait {
public:
    // Disables the whole window and installs a wait tick that repaints it, so the window keeps
    // drawing but takes no input while a push blocks.
    PushWait(QWidget& window, platform::quillon::Quillon* control)
        : window_(window)
        , control_(control)
    {
        window_.setEnabled(false);
        if (control_)
            control_->setWaitTick([w = &window_] { w->repaint(); });
    }
    // Reverses the constructor in the opposite order: the tick is removed first, then input comes
    // back.
    ~PushWait()
    {
        if (control_)
            control_->setWaitTick({});
        window_.setEnabled(true);
    }
    // Copies are deleted because each copy would clear the tick and re-enable the window again.
    PushWait(const PushWait&) = delete;
    PushWait& operator=(const PushWait&) = delete;

private:
    QWidget& window_;
    platform::quillon::Quillon* control_;
};

} // namespace

// The example centres the form on the owner's top-level frame: a frame at (100, 50), 1200 x 800,
// moves the 840 x 550 form to (280, 175).
Form_IntelligentSetting::Form_IntelligentSetting(IntelligentFormPorts ports, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , ports_(std::move(ports))
{
    setObjectName(QStringLiteral("Form_IntelligentSetting"));
    setModal(true);
    setFixedSize(layout::kForm);
    // The index into pages_ is the page number that LoadFrame shows.
    pages_[0] = buildChoicePage();
    pages_[1] = buildSettingsPage();
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer_CheckConnection"));
    timer_->setInterval(layout::kWaitTickMs);
    connect(timer_, &QTimer::timeout, this, [this] { Timer_CheckConnection_Timer(); });
    // The listener captures this, so the destructor replaces it with an empty one; every status
    // goes into wait_ through StatusArrived.
    if (ports_.session)
        ports_.session->setStatusListener(
            [this](int id, int status) { StatusArrived(wait_, id, static_cast<int16_t>(status)); });
    ChangeLanguage();
    if (owner) {
        const QRect main = owner->window()->frameGeometry();
        move(main.left() + (main.width() - width()) / 2, main.top() + (main.height() - height()) / 2);
    }
}

Form_IntelligentSetting::~Form_IntelligentSetting()
{
    // The session is ended while the listener is still set, and only then is the listener dropped.
    closeSession();
    if (ports_.session)
        ports_.session->setStatusListener({});
}

QFrame* Form_IntelligentSetting::buildChoicePage()
{
    auto* page = new QFrame(this);
    page->setObjectName(QStringLiteral("Frame_Intelligent0"));
    page->setGeometry(layout::kPage);
    captionLabel(page, 780, layout::kTitle);
    auto* nvr = new QLabel(QStringLiteral("NVR ID:"), page);
    nvr->setGeometry(layout::kNvrLabel);
    cmbNVRID_ = new QComboBox(page);
    cmbNVRID_->setObjectName(QStringLiteral("cmbNVRID"));
    cmbNVRID_->setGeometry(layout::kNvrCombo);
    // Fires on any index change, including programmatic ones, so AddIntelligent fills the combo
    // under a signal blocker.
    connect(cmbNVRID_, &QComboBox::currentIndexChanged, this, [this](int) { cmbNVRID_Click(); });
    choiceGrid_ = new platform::flexgrid::FlexGrid(page);
    choiceGrid_->setObjectName(QStringLiteral("Grid_IntelligentChList"));
    choiceGrid_->setGeometry(layout::kChoiceGrid);
    // Only button 1 counts, and the cell comes from the grid's MouseRow and MouseCol rather than
    // the signal's coordinates.
    connect(choiceGrid_, &platform::flexgrid::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
        if (button == 1)
            Grid_IntelligentChList_Click(choiceGrid_->MouseRow(), choiceGrid_->MouseCol());
    });
    auto* ok = labelButton(page, "lbOK", 755, layout::kOk);
    connect(ok, &QPushButton::clicked, this, [this] { lbOK_Click(); });
    auto* cancel = labelButton(page, "lbCancel", 475, layout::kCancel);
    connect(cancel, &QPushButton::clicked, this, [this] { lbCancel_Click(); });
    return page;
}

QFrame* Form_IntelligentSetting::buildSettingsPage()
{
    auto* page = new QFrame(this);
    page->setObjectName(QStringLiteral("Frame_Intelligent1"));
    page->setGeometry(layout::kPage);
    captionLabel(page, 679, layout::kTitle);
    settingsGrid_ = new platform::flexgrid::FlexGrid(page);
    settingsGrid_->setObjectName(QStringLiteral("Grid_IntelligentCHSetting"));
    settingsGrid_->setGeometry(layout::kSettingsGrid);
    connect(settingsGrid_, &platform::flexgrid::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
        // Row 1 is the settings grid's only data row, and row 0 holds the headers, so only the
        // column is passed on.
        if (button == 1 && settingsGrid_->MouseRow() == 1)
            Grid_IntelligentCHSetting_Click(settingsGrid_->MouseCol());
    });
    auto* roi = new QGroupBox(GetLangText(782), page);
    roi->setProperty(Module_PublicFunction::kTagProperty, QStringLiteral("Caption:782"));
    roi->setGeometry(layout::kRoiFrame);
    captionLabel(roi, 783, layout::kModeLabel);
    cmbMode_ = new QComboBox(roi);
    cmbMode_->setObjectName(QStringLiteral("Cmb_IntelligentMode"));
    cmbMode_->setGeometry(layout::kModeCombo);
    // activated fires only on a user's choice, so ChannelIntelligentSetting calls the mode handler
    // itself after setting index 0; the sensitivity combo uses currentIndexChanged and so needs
    // bFillingSen_.
    connect(cmbMode_, &QComboBox::activated, this, [this](int) { Cmb_IntelligentMode_Click(); });
    captionLabel(roi, 398, layout::kSenLabel);
    cmbSen_ = new QComboBox(roi);
    cmbSen_->setObjectName(QStringLiteral("Cmb_Sen"));
    cmbSen_->setGeometry(layout::kSenCombo);
    connect(cmbSen_, &QComboBox::currentIndexChanged, this, [this](int) { Cmb_Sen_Click(); });
    auto* clear = labelButton(roi, "lbROIOperation", 405, layout::kClearAll);
    connect(clear, &QPushButton::clicked, this, [this] { lbROIOperation_Click(); });
    video_ = new gp::Glimmerpen(roi);
    video_->setObjectName(QStringLiteral("Video_Intelligent"));
    video_->setGeometry(layout::kDrawing);
    connect(video_, &gp::Glimmerpen::SelROIChange, this,
        [this](const QString&) { Video_Intelligent_SelROIChange(); });
    auto* ok = labelButton(page, "lbOK", 755, layout::kOk);
    connect(ok, &QPushButton::clicked, this, [this] { lbOK_Click(); });
    auto* cancel = labelButton(page, "lbCancel", 475, layout::kCancel);
    connect(cancel, &QPushButton::clicked, this, [this] { lbCancel_Click(); });
    return page;
}

void Form_IntelligentSetting::ChangeLanguage()
{
    Module_PublicFunction::LoadFormCaptions(*this);
}

int64_t Form_IntelligentSetting::nowMs() const
{
    // Waits run on the injected clock when one is given, otherwise on the system clock, always in
    // monotonic milliseconds.
    return ports_.clock ? ports_.clock->monotonicMs() : common::time::TheSystemClock().monotonicMs();
}

void Form_IntelligentSetting::noticeText(const QString& text)
{
    // Without a message sink the notice is dropped and nothing is shown.
    if (ports_.messages)
        ports_.messages->Show(this, text, GetLangText(570),
            common::login::InfoBoxStyleFor(Module_PublicFunction::CurrentLanguage()));
}

void Form_IntelligentSetting::notice(int text)
{
    noticeText(GetLangText(text));
}

void Form_IntelligentSetting::LoadFrame(int page)
{
    // Any page other than 1 becomes 0, and exactly one of the two frames stays visible.
    state_.page = static_cast<int16_t>(page == 1 ? 1 : 0);
    for (std::size_t i = 0; i < pages_.size(); ++i)
        pages_[i]->setVisible(int(i) == state_.page);
}

// ---- page 0 ----

void Form_IntelligentSetting::AddIntelligent()
{
    // The blocker keeps each addItem and the setCurrentIndex(0) from firing cmbNVRID_Click; it is
    // then called once by hand. Items show the recorder index plus one, and cmbNVRID_Click
    // subtracts one, so recorder 0 is shown as "1". With no recorders the grid is never drawn.
    const QSignalBlocker block(cmbNVRID_);
    for (int16_t s : AnalyticsRecorders(db::KDTEditList()))
        cmbNVRID_->addItem(QString::number(s + 1));
    if (cmbNVRID_->count() > 0) {
        cmbNVRID_->setCurrentIndex(0);
        cmbNVRID_Click();
    }
}

void Form_IntelligentSetting::cmbNVRID_Click()
{
    // No selection or no event data leaves the state and grid untouched.
    if (cmbNVRID_->currentIndex() < 0 || ports_.eventData == nullptr)
        return;
    const auto server = static_cast<int16_t>(cmbNVRID_->currentText().toInt() - 1);
    ChooseRecorder(
        state_, server, { db::KDTEditList(), db::IntelligentSettingEditList(), *ports_.eventData });
    Grid_IntelligentChList_Draw();
}

void Form_IntelligentSetting::Grid_IntelligentChList_Draw()
{
    grids::FillGrid(*choiceGrid_, ChannelChoiceGrid(state_, choiceGrid_->Width()), &nvr::RecorderArtwork);
    // FillGrid does not set the header pictures, so row 0 of columns 3 to 7 gets them from
    // kChoiceHeaderIcons, in order.
    for (std::size_t i = 0; i < kChoiceHeaderIcons.size(); ++i) {
        choiceGrid_->setRow(0);
        choiceGrid_->setCol(int(i) + 3);
        choiceGrid_->setCellPicture(KindIcon(kChoiceHeaderIcons[i]));
        choiceGrid_->setCellPictureAlignment(grids::kAlignCentre);
    }
}

void Form_IntelligentSetting::Grid_IntelligentChList_Click(int row, int column)
{
    // Clicks on the header row, past the last row, or on the text columns 0 to 2 are ignored.
    if (row < 1 || row >= choiceGrid_->Rows() || column < 3)
        return;
    // Rows skip channels, so the channel comes from the row's column-1 text minus one, not from
    // the row number.
    const auto channel = static_cast<int16_t>(choiceGrid_->TextMatrix(row, 1).toInt() - 1);
    const ChoiceClick click
        = ChannelChoiceClick(state_, db::KDTEditList(), static_cast<int16_t>(column), channel);
    // The refusal notice and the change are checked separately; a change redraws only the clicked
    // cell.
    if (click.refusedText != 0)
        notice(click.refusedText);
    if (click.changed) {
        choiceGrid_->setRow(row);
        choiceGrid_->setCol(column);
        choiceGrid_->setCellPicture(nvr::RecorderArtwork(
            ChoiceBoxChecked(state_, static_cast<int16_t>(column), channel) ? grids::Picture::Ticked
                                                                            : grids::Picture::Unticked));
    }
}

// ---- page 1 ----

void Form_IntelligentSetting::ChannelIntelligentSetting(int16_t server, int16_t channel)
{
    if (ports_.eventData == nullptr)
        return;
    // A false return from OpenChannel leaves the form as it was, with no session closed and the
    // combos unchanged.
    if (!OpenChannel(state_, server, channel,
            { db::KDTEditList(), db::IntelligentSettingEditList(), *ports_.eventData },
            { db::MotionROIEditList(), db::ObjectLossROIEditList(), db::TripwireLineEditList() }))
        return;
    // A session from an earlier channel is closed before the combos are refilled for this one.
    closeSession();
    {
        const QSignalBlocker a(cmbSen_), b(cmbMode_);
        cmbSen_->clear();
        for (int text : kSensitivityTexts)
            cmbSen_->addItem(GetLangText(text));
        // Sensitivity starts with no selection; Cmb_IntelligentMode_Click then shows the stored
        // value for mode 0.
        cmbSen_->setCurrentIndex(-1);
        cmbMode_->clear();
        for (int text : kTriggerModeTexts)
            cmbMode_->addItem(GetLangText(text));
        cmbMode_->setCurrentIndex(0);
    }
    Grid_IntelligentCHSetting_Draw();
    // Called by hand because the blocked setCurrentIndex(0) fired no signal; this loads mode 0 and
    // starts the session.
    Cmb_IntelligentMode_Click();
}

void Form_IntelligentSetting::Grid_IntelligentCHSetting_Draw()
{
    grids::FillGrid(
        *settingsGrid_, ChannelSettingsGrid(state_, settingsGrid_->Width()), &nvr::RecorderArtwork);
}

void Form_IntelligentSetting::Grid_IntelligentCHSetting_Click(int column)
{
    const ChoiceClick click = SettingsGridClick(state_, db::KDTEditList(), column);
    if (click.refusedText != 0)
        notice(click.refusedText);
    if (click.changed) {
        settingsGrid_->setRow(1);
        settingsGrid_->setCol(column);
        settingsGrid_->setCellPicture(nvr::RecorderArtwork(
            SettingsBoxChecked(state_, column) ? grids::Picture::Ticked : grids::Picture::Unticked));
    }
}

std::optional<AnalyticsTriggerMode> Form_IntelligentSetting::chosenMode() const
{
    const int i = cmbMode_->currentIndex();
    // The combo index maps directly onto AnalyticsTriggerMode in kTriggerModeTexts order; index -1
    // or any index past the list gives nullopt.
    if (i < 0 || i >= int(kTriggerModeTexts.size()))
        return std::nullopt;
    return static_cast<AnalyticsTriggerMode>(i);
}

void Form_IntelligentSetting::Cmb_IntelligentMode_Click()
{
    // The wait cursor is cleared later by showLoadResult, by a failed or skipped openSession, or
    // by the timer's Failed case.
    setCursor(Qt::WaitCursor);
    // bFillingSen_ makes Cmb_Sen_Click skip the index set here, so showing a mode's stored value
    // never writes it back.
    bFillingSen_ = true;
    if (const auto mode = chosenMode())
        if (const auto index = SensitivityIndexOf(state_, *mode))
            cmbSen_->setCurrentIndex(*index);
    bFillingSen_ = false;
    // The session check.
    if (OnModeClick(wait_) == ModeClick::LoadMode) {
        IntelligentModeChanged();
        return;
    }
    closeSession();
    openSession();
}

void Form_IntelligentSetting::Cmb_Sen_Click()
{
    if (bFillingSen_)
        return;
    // The mode may be nullopt and the index may be -1; StoreSensitivity receives both as they are.
    StoreSensitivity(state_, chosenMode(), cmbSen_->currentIndex());
}

void Form_IntelligentSetting::openSession()
{
    // With no session port or no recorder chosen, only the cursor is reset and no drawing loads.
    if (ports_.session == nullptr || !state_.server) {
        unsetCursor();
        return;
    }
    const auto& k = state_.TmpKDT;
    // Action-list devices connect on the video port with flag 0, and every other device connects
    // on the HTTP port with flag 1.
    const bool actionList = k.sKDT_DeviceType == kActionListDeviceType;
    const int id = ports_.session->Connect(fromStd(k.sKDT_IP),
        actionList ? k.iKDT_VideoPort : k.iKDT_HttpPort, fromStd(k.sKDT_UserName), fromStd(k.sKDT_Password),
        QString::fromLatin1(kApplication), actionList ? 0 : 1);
    // If the session is not refused, SessionOpened records the id and start time, and the timer
    // then polls Tick on kWaitTickMs ticks.
    if (SessionOpened(wait_, id, nowMs()) == OpenOutcome::Refused) {
        unsetCursor();
        notice(kTextUnableToConnect);
        return;
    }
    timer_->start();
}

void Form_IntelligentSetting::closeSession()
{
    // Detach and disconnect run only for a live id (zero or more); SessionClosed resets wait_ and
    // any picture wait is dropped whether or not a session existed.
    if (wait_.connectionId >= 0 && ports_.session) {
        ports_.session->DetachVideo(*video_);
        ports_.session->Disconnect(wait_.connectionId);
    }
    SessionClosed(wait_);
    pictureWaitStart_.reset();
}

void Form_IntelligentSetting::Timer_CheckConnection_Timer()
{
    // The picture wait takes precedence over the session wait. With a start at 1000 ms and a tick
    // at 6100 ms, 5100 exceeds kVideoStateWaitMs (5000), so the load finishes with whatever state
    // was read. A missing port gives -1, which shows the failure.
    if (pictureWaitStart_) {
        const int r = ports_.session ? ports_.session->VideoState(*video_) : -1;
        if (r == 1 || nowMs() - *pictureWaitStart_ > layout::kVideoStateWaitMs)
            finishMotionLoad(r);
        return;
    }
    // Every outcome except Waiting stops the timer; Ready goes on to load the mode's drawing.
    switch (Tick(wait_, nowMs())) {
    case WaitTick::Idle:
        timer_->stop();
        break;
    case WaitTick::Waiting:
        break;
    case WaitTick::Failed:
        timer_->stop();
        unsetCursor();
        notice(kTextUnableToConnect);
        break;
    case WaitTick::Ready:
        timer_->stop();
        IntelligentModeChanged();
        break;
    }
}

void Form_IntelligentSetting::IntelligentModeChanged()
{
    // The live picture is reattached to this session, where the channel is one-based, before any
    // drawing loads.
    if (ports_.session) {
        ports_.session->DetachVideo(*video_);
        ports_.session->AttachVideo(*video_, wait_.connectionId, state_.channel + 1, 0);
    }
    // All three layers are emptied and the draw mode is reset, so a mode switch never shows the
    // previous mode's shapes.
    video_->ShowMotionMask(0);
    video_->LoadMotionMask({});
    video_->ShowRectangles(0);
    video_->LoadRectangles({});
    video_->ShowLines(0);
    video_->LoadLines({});
    video_->SetDrawMode(0);
    const auto mode = chosenMode();
    if (!mode) {
        showLoadResult(-1);
        return;
    }
    // iDrawKind decides which layer Clear All empties.
    state_.iDrawKind = DrawKindOf(*mode);
    const QString text = QString::fromStdString(ModeLoadText(state_, *mode));
    int result = -1;
    switch (*mode) {
    case AnalyticsTriggerMode::Motion: {
        const int r = ports_.session ? ports_.session->VideoState(*video_) : -1;
        // If the picture is already showing, the mask loads now; otherwise page 1 is disabled and
        // the timer is restarted for the picture wait, even when the timer has just stopped after
        // Ready.
        if (r == 1) {
            finishMotionLoad(r);
        } else {
            // The picture is awaited on the timer: the window keeps painting, takes no input.
            pictureWaitStart_ = nowMs();
            pages_[1]->setEnabled(false);
            timer_->start();
        }
        return;
    }
    case AnalyticsTriggerMode::Threat:
        // Threat has no shapes to draw, so it counts as a good load.
        result = 1;
        break;
    case AnalyticsTriggerMode::ObjectLoss:
        // The loader's return value becomes the result, so a negative value shows the failure.
        result = video_->LoadRectangles(text);
        video_->ShowRectangles(1);
        video_->SetDrawMode(2);
        break;
    case AnalyticsTriggerMode::Tripwire:
        result = video_->LoadLines(text);
        video_->ShowLines(1);
        video_->SelectLine(0);
        video_->SetDrawMode(4);
        break;
    }
    showLoadResult(result);
}

void Form_IntelligentSetting::finishMotionLoad(int videoState)
{
    // Ends the picture wait and gives page 1 back its input. The result shown is the video state
    // passed in, not the return of LoadMotionMask.
    pictureWaitStart_.reset();
    timer_->stop();
    pages_[1]->setEnabled(true);
    video_->LoadMotionMask(QString::fromStdString(ModeLoadText(state_, AnalyticsTriggerMode::Motion)));
    video_->ShowMotionMask(1);
    video_->SetDrawMode(1);
    showLoadResult(videoState);
}

void Form_IntelligentSetting::showLoadResult(int result)
{
    unsetCursor();
    // Colour slot 2 turns red with notice 75 on any negative result and blue otherwise, and the
    // cursor is always restored.
    if (result < 0) {
        video_->SetColor(2, 255, 0, 0);
        notice(75);
    } else {
        video_->SetColor(2, 0, 0, 255);
    }
}

void Form_IntelligentSetting::Video_Intelligent_SelROIChange()
{
    // All three layers are read whatever the mode, and the picture size is parsed from the "w,h"
    // text when a session port exists. The settings grid is redrawn because its boxes come from
    // state_.
    ReportedDrawing drawing;
    drawing.maskText = video_->MotionMask().toStdString();
    drawing.rectangleNumbers = video_->Rectangles().toStdString();
    drawing.linesText = video_->Lines().toStdString();
    if (ports_.session)
        drawing.picture = ParseVideoSize(ports_.session->VideoSize(*video_).toStdString());
    CaptureDrawing(state_, drawing);
    Grid_IntelligentCHSetting_Draw();
}

void Form_IntelligentSetting::lbROIOperation_Click()
{
    // Only the layer of the current drawing kind is emptied, and any other kind clears nothing.
    // Both cases still go through the capture, so state_ follows the control.
    switch (state_.iDrawKind) {
    case AnalyticsDrawKind::Motion:
        video_->LoadMotionMask({});
        break;
    case AnalyticsDrawKind::ObjectLoss:
        video_->LoadRectangles({});
        break;
    case AnalyticsDrawKind::Tripwire:
        video_->LoadLines({});
        break;
    default:
        break;
    }
    Video_Intelligent_SelROIChange();
}

// ---- both pages ----

void Form_IntelligentSetting::lbOK_Click()
{
    // Once closing has begun, a second OK does nothing; lbCancel_Click has no such check.
    if (closing_)
        return;
    // If DecideOk says cancel, or there is no event data, OK works exactly like cancel: nothing is
    // sent or written.
    if (DecideOk(state_) == OkAction::Cancel || ports_.eventData == nullptr) {
        lbCancel_Click();
        return;
    }
    closing_ = true;
    const auto s = std::size_t(*state_.server);
    // By-value copies of the recorder's working-copy records, taken before SendOk so it can
    // compare against them.
    const KDTInfo saved = db::KDTEditList()[s];
    const IntelligentSettingInfo savedSettings = db::IntelligentSettingEditList()[s];
    bool sent = false;
    {
        setCursor(Qt::WaitCursor);
        const PushWait wait(*this, ports_.control);
        sent = SendOk(
            ports_.control, [this](const QString& text) { noticeText(text); }, state_, saved, savedSettings);
    }
    // Only page 1 opens a session.
    if (state_.page == 1)
        closeSession();
    // Working copies are written back and saveCheck runs only when the sends went out. A failed
    // send has already shown its notice, and the dialog is still accepted with nothing written.
    if (sent) {
        WriteBack(state_, { db::KDTEditList(), db::IntelligentSettingEditList(), *ports_.eventData },
            { db::MotionROIEditList(), db::ObjectLossROIEditList(), db::TripwireLineEditList() });
        ports_.saveCheck();
    }
    unsetCursor();
    done(QDialog::Accepted);
}

void Form_IntelligentSetting::lbCancel_Click()
{
    // Sets closing_ first and calls the base reject, because the override would route Esc back
    // here.
    closing_ = true;
    closeSession();
    timer_->stop();
    QDialog::reject();
}

void Form_IntelligentSetting::reject()
{
    // Esc takes the cancel path only if closing has not yet begun.
    if (!closing_)
        lbCancel_Click();
}

void Form_IntelligentSetting::closeEvent(QCloseEvent* event)
{
    // A window close also takes the cancel path once, and the event is always accepted.
    if (!closing_)
        lbCancel_Click();
    event->accept();
}

void RunIntelligentSettings(const IntelligentFormPorts& ports, QWidget* owner, int recorder, int channel)
{
    // A new form is built for each call from a copy of the ports. Its destructor closes the
    // session when exec returns.
    Form_IntelligentSetting form(ports, owner);
    // kAddSettings fills the recorder list and shows page 0; any other value is a recorder index
    // whose channel page is opened before page 1 is shown.
    if (recorder == kAddSettings) {
        form.AddIntelligent();
        form.LoadFrame(0);
    } else {
        form.ChannelIntelligentSetting(static_cast<int16_t>(recorder), static_cast<int16_t>(channel));
        form.LoadFrame(1);
    }
    form.exec();
}

} // namespace setup::analytics
