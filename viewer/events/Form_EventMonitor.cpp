/*
 * A frameless window that lists current events and searched event-log entries in two grids and,
 * for a chosen event, shows its place on a map, its details and its video. The constructor builds
 * the controls, loads a nine-piece skin, lays everything out from the skin sizes, fills the lists
 * and then starts three timers. The 1 s tick animates the map icon, redraws the current list when
 * bmyEventListUpdate is set and may start live view of the newest event. The 100 ms tick polls the
 * log searcher and steps the EventPane state machine, which decides when to disconnect, connect
 * playback or connect live. The 990 ms tick shows the play time. unload runs once, from closing or
 * from destruction, and stops the timers before it releases the searcher, the video and the play
 * group.
 */
#include "viewer/events/Form_EventMonitor.h"

#include "common/db/KDTInfo.h"
#include "common/emapdb/EMap.h"
#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/mappicture/MapPictures.h"
#include "common/text/CutString.h"
#include "common/time/DateTime.h"
#include "common/time/modTimeZone.h"
#include "platform/flexgrid/FlexGrid.h"
#include "platform/quillon/Quillon.h"
#include "platform/tessaline/Tessaline.h"
#include "viewer/events/EventLogReplies.h"
#include "viewer/events/EventLogSearch.h"
#include "viewer/events/EventLogSearcher.h"
#include "viewer/events/EventPictures.h"
#include "viewer/events/EventPlayGroups.h"
#include "viewer/live/LiveKernel.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimeEdit>
#include <QToolButton>

namespace viewer::events {

namespace {

using Module_DB_Access::KDTInfo;
using Module_PublicFunction::GetLangText;
using platform::flexgrid::FlexGrid;
namespace L = EventMonitorLayout;
namespace Rows = EventMonitorRows;
namespace P = EventPane;

// Right codes passed to context_.allowed as the third argument, together with a zero-based server
// and channel.
constexpr int kRightLive = 0;
constexpr int kRightPtz = 1;
constexpr int kRightPlayback = 2;
// Caption id handed to context_.message as the title, beside the message ids 139 and 77.
constexpr int kTitleInformation = 570;
// Back colour painted over every cell of a clicked row to mark it as read.
constexpr platform::flexgrid::OleColor kReadColour = 0x8080FF;

// Copies the fields one for one: width and height carry over, not right and bottom.
QRect qrect(const L::Rect& r)
{
    return { r.left, r.top, r.width, r.height };
}

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// The window's own pictures, drawn in code: the border buttons, the next-page button and
// the four steps of the map icon.
QPixmap buttonPicture(int kind)
{
    QPixmap p(24, 24);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(0x4f, 0x81, 0xbd));
    g.setPen(QColor(0xe0, 0xe0, 0xe0));
    g.drawRoundedRect(1, 1, 22, 22, 4, 4);
    g.setPen(QPen(Qt::white, 2));
    // Kind 1 draws a cross, used by border button 1, which closes the window; any other kind draws
    // a circle with a handle.
    if (kind == 1) {
        g.drawLine(7, 7, 17, 17);
        g.drawLine(17, 7, 7, 17);
    } else {
        g.drawEllipse(6, 6, 9, 9);
        g.drawLine(14, 14, 18, 18);
    }
    return p;
}

// Steps run from 1 to 4. The ring radius is 4 + 3n, so step 1 gives 7 and step 4 gives 16, which
// just fits the 32-pixel square. The green channel is 40 + 50n, so step 4 gives 240 and stays
// below 255.
QPixmap iconStep(int n)
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(255, 40 + 50 * n, 0), 3));
    g.setBrush(Qt::NoBrush);
    g.drawEllipse(QPointF(16, 16), 4.0 + 3 * n, 4.0 + 3 * n);
    g.setBrush(Qt::red);
    g.drawEllipse(QPointF(16, 16), 4, 4);
    return p;
}

} // namespace

Form_EventMonitor::Form_EventMonitor(EventMonitorContext context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , context_(std::move(context))
{
    setObjectName(QStringLiteral("Form_EventMonitor"));
    // Closing must not delete the form: closeEvent and the destructor both call unload, and the
    // unloaded_ guard makes the second call do nothing.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // groupControl_ is created first because groups_ holds a reference to it, and the searcher
    // falls back to it when context_.control is absent.
    groupControl_ = std::make_unique<platform::quillon::Quillon>();
    groups_ = std::make_unique<EventPlayGroups>(*groupControl_);
    buildControls();
    // Any exception during setup is only logged, so the signal connections and the three timers
    // below are still set up for a partly built form.
    try {
        if (context_.registerNotify)
            context_.registerNotify(this);
        // Cleared after registering, so the 1 s tick redraws nothing until the flag is set again.
        bmyEventListUpdate = false;
        if (context_.control)
            searcher_ = std::make_unique<EventLogSearcher>(
                *context_.control, [this] { return recorders(); }, this);
        else
            searcher_ = std::make_unique<EventLogSearcher>(
                *groupControl_, [this] { return recorders(); }, this);
        // Lists recorders that have an address as "k+1 : name". optEventLogSearch_Click rebuilds
        // the list in another format, but cmbKDTNo_Click and lbSearch_Click read only the number
        // before the first ':', so both formats work.
        const auto list = recorders();
        for (size_t k = 0; k < list.size() && k < static_cast<size_t>(Module_DB_Access::kMaxKDT); ++k)
            if (!list[k].sKDT_IP.empty())
                cmbKDTNo_->addItem(QString::number(k + 1) + QStringLiteral(" : ") + qs(list[k].sKDT_Name));
        // With no monitor rectangle, a 15360 by 11520 twips area is used; at 15 twips per pixel
        // that would be 1024 by 768.
        const QRect screen = context_.monitor.isEmpty()
            ? QRect(0, 0, 15360 / L::kTwipsPerPixel, 11520 / L::kTwipsPerPixel)
            : context_.monitor;
        setGeometry(screen);
        if (context_.systemLog)
            context_.systemLog(QStringLiteral("Open Event Monitor"));
        // The order matters: layOut needs the skin piece sizes, setUpList needs the list geometry
        // and row count from layOut, and writeLabels splits the detail grid's size set by layOut.
        loadSkin();
        layOut();
        setUpList(0);
        setUpList(1);
        writeLabels();
        ChangeLanguage();
        // context_.clock is dereferenced without a check, so the context must supply one.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(context_.clock->wallSeconds());
        date_->setDate(now.date());
        time_->setTime(now.time());
        PrintCurrentEventList();
    } catch (const std::exception& e) {
        log("Form_Load", e);
    }
    // The middle argument of the status signal is dropped; only the channel index and the status
    // reach the pane logic.
    connect(video_, &platform::tessaline::Tessaline::OnConnectionStatus, this,
        [this](int index, int, int status) { Video_OnConnectionStatus(index, status); });
    timer100_.setInterval(100);
    timer1000_.setInterval(1000);
    // 990 ms rather than 1000, so the play-time text refreshes a little more often than once a
    // second.
    timerPlay_.setInterval(990);
    connect(&timer100_, &QTimer::timeout, this, &Form_EventMonitor::Timer100_Timer);
    connect(&timer1000_, &QTimer::timeout, this, &Form_EventMonitor::Timer1000_Timer);
    connect(&timerPlay_, &QTimer::timeout, this, &Form_EventMonitor::Time_Play_Timer);
    timer100_.start();
    timer1000_.start();
    timerPlay_.start();
}

// This does nothing when closeEvent has already unloaded the form.
Form_EventMonitor::~Form_EventMonitor()
{
    unload();
}

void Form_EventMonitor::log(const char* procedure, const std::exception& e) const
{
    Module_Log::LogError(std::string("Form_EventMonitor - ") + procedure, e.what());
}

// Gives an empty span when no provider is set, so every index check against its size fails safely.
std::span<const KDTInfo> Form_EventMonitor::recorders() const
{
    return context_.recorders ? context_.recorders() : std::span<const KDTInfo>();
}

// Pane timings use the monotonic clock, while dates shown to the user come from wallSeconds.
int64_t Form_EventMonitor::nowMs() const
{
    return context_.clock->monotonicMs();
}

// With no rights checker, every right is denied.
bool Form_EventMonitor::allowed(int server, int channel, int right) const
{
    return context_.allowed && context_.allowed(server, channel, right);
}

void Form_EventMonitor::buildControls()
{
    video_ = new platform::tessaline::Tessaline(this);
    video_->setObjectName(QStringLiteral("Video"));
    map_ = new QLabel(this);
    map_->setObjectName(QStringLiteral("imgMap"));
    map_->setStyleSheet(QStringLiteral("background: black;"));
    map_->setScaledContents(true);
    mapIcon_ = new QLabel(map_);
    mapIcon_->setObjectName(QStringLiteral("imgDevice"));
    // The icon is 480 twips square and is moved by ChangeIcon to a position scaled from the map's
    // size.
    mapIcon_->setFixedSize(480 / L::kTwipsPerPixel, 480 / L::kTwipsPerPixel);
    mapIcon_->setScaledContents(true);
    mapIcon_->hide();
    // iconPictures_ holds steps 1 to 4 at indexes 0 to 3; Timer1000_Timer subtracts 1 from the
    // step returned by IconTick.
    for (int i = 0; i < 4; ++i)
        iconPictures_[static_cast<size_t>(i)] = iconStep(i + 1);
    detailFrame_ = new QGroupBox(this);
    detailFrame_->setObjectName(QStringLiteral("frameDetail"));
    detailFrame_->setProperty(Module_PublicFunction::kTagProperty, QStringLiteral("Caption:184"));
    detail_ = new FlexGrid(detailFrame_);
    detail_->setObjectName(QStringLiteral("ChannelDetailGrid"));
    detail_->setRows(Rows::kPanelRows);
    detail_->setCols(2);
    detail_->setFixedRows(0);
    detail_->setFixedCols(0);
    for (int i = 0; i < 2; ++i) {
        auto* g = new FlexGrid(this);
        g->setObjectName(QStringLiteral("gridEventList_%1").arg(i));
        lists_[static_cast<size_t>(i)] = g;
        // The click passes that grid's MouseRow; gridEventList_Click rejects the title row and any
        // row out of range.
        connect(g, &FlexGrid::Click, this,
            [this, i] { gridEventList_Click(i, lists_[static_cast<size_t>(i)]->MouseRow()); });
    }
    // List 1 holds search results and stays hidden until picBorderBtn_Click switches to the log
    // view.
    lists_[1]->hide();
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("SyncProcess"));
    progress_->setTextVisible(false);
    progress_->hide();
    nextButton_ = new QLabel(this);
    nextButton_->setObjectName(QStringLiteral("imgSearchNext"));
    nextButton_->setStyleSheet(QStringLiteral("background: #4f81bd; border-radius: 4px;"));
    nextButton_->hide();
    next_ = new QToolButton(this);
    next_->setObjectName(QStringLiteral("lbSearchNext"));
    next_->setText(QStringLiteral("Next"));
    next_->setAutoRaise(true);
    next_->setEnabled(false);
    next_->hide();
    connect(next_, &QToolButton::clicked, this, &Form_EventMonitor::lbSearchNext_Click);
    for (int i = 0; i < 2; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("picBorderBtn_%1").arg(i));
        b->setIcon(buttonPicture(i));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        borderButtons_[static_cast<size_t>(i)] = b;
        connect(b, &QToolButton::clicked, this, [this, i] { picBorderBtn_Click(i); });
    }
    panelPointer_ = new QLabel(this);
    panelPointer_->setObjectName(QStringLiteral("imgPanel"));
    panelPointer_->setStyleSheet(QStringLiteral("background: #4f81bd;"));
    panelPointer_->hide();

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("picPanel"));
    panel_->setAutoFillBackground(true);
    QPalette pal = panel_->palette();
    pal.setColor(QPalette::Window, QColor(0x4f, 0x81, 0xbd));
    pal.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    panel_->setPalette(pal);
    panel_->hide();
    // Turns twips positions into pixels and sets Verdana 9; the search button's font is raised to
    // 12 afterwards.
    auto place = [](QWidget* w, int l, int t, int wd, int h) {
        w->setGeometry(
            l / L::kTwipsPerPixel, t / L::kTwipsPerPixel, wd / L::kTwipsPerPixel, h / L::kTwipsPerPixel);
        w->setFont(QFont(QStringLiteral("Verdana"), 9));
    };
    for (int i = 0; i < 2; ++i) {
        auto* o = new QRadioButton(panel_);
        o->setObjectName(QStringLiteral("optEventLogSearch_%1").arg(i));
        scope_[static_cast<size_t>(i)] = o;
        place(o, 60, 350 * i, 3495, 350);
        connect(o, &QRadioButton::clicked, this, [this, i] { optEventLogSearch_Click(i); });
    }
    scope_[0]->setProperty(Module_PublicFunction::kTagProperty, QStringLiteral("Caption:171"));
    // Option 0 searches every recorder and is the default; lbSearch_Click reads option 1 to search
    // only the recorder in cmbKDTNo_.
    scope_[0]->setChecked(true);
    scope_[1]->setText(QStringLiteral("NVR"));
    expand_ = new QToolButton(panel_);
    expand_->setObjectName(QStringLiteral("imgSearchPanelChange"));
    expand_->setArrowType(Qt::DownArrow);
    expand_->setAutoRaise(true);
    expand_->setCursor(Qt::PointingHandCursor);
    place(expand_, 3700, 50, 345, 330);
    connect(expand_, &QToolButton::clicked, this, &Form_EventMonitor::imgSearchPanelChange_Click);
    cmbKDTNo_ = new QComboBox(panel_);
    cmbKDTNo_->setObjectName(QStringLiteral("cmbKDTNo"));
    // The recorder combo stays disabled until option 1 is chosen.
    cmbKDTNo_->setEnabled(false);
    place(cmbKDTNo_, 540, 700, 3495, 330);
    // Each selection change refills the event-type combo; optEventLogSearch_Click blocks this
    // signal while it rebuilds the list.
    connect(cmbKDTNo_, &QComboBox::currentIndexChanged, this, [this] { cmbKDTNo_Click(); });
    for (int i = 0; i < 2; ++i) {
        auto* l = new QLabel(panel_);
        l->setObjectName(QStringLiteral("lbSearchTime_%1").arg(i));
        l->setProperty(Module_PublicFunction::kTagProperty, QStringLiteral("Caption:%1").arg(172 + i));
        searchLabels_[static_cast<size_t>(i)] = l;
        place(l, 120, i == 0 ? 1080 : 1680, 3615, 255);
    }
    date_ = new QDateEdit(panel_);
    date_->setObjectName(QStringLiteral("DTPicker1_0"));
    date_->setDisplayFormat(QStringLiteral("yyyy/M/d"));
    place(date_, 600, 1320, 1695, 345);
    time_ = new QTimeEdit(panel_);
    time_->setObjectName(QStringLiteral("DTPicker1_1"));
    time_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    place(time_, 2280, 1320, 1395, 345);
    cmbType_ = new QComboBox(panel_);
    cmbType_->setObjectName(QStringLiteral("cmb_EventType"));
    place(cmbType_, 600, 1920, 3465, 330);
    search_ = new QToolButton(panel_);
    search_->setObjectName(QStringLiteral("lbSearch"));
    search_->setText(QStringLiteral("Search"));
    search_->setAutoRaise(true);
    search_->setCursor(Qt::PointingHandCursor);
    place(search_, 2280, 2280, 1800, 480);
    search_->setFont(QFont(QStringLiteral("Verdana"), 12));
    connect(search_, &QToolButton::clicked, this, &Form_EventMonitor::lbSearch_Click);
    fillTypeCombo(0, true);
    typeList_ = { 0 };
}

void Form_EventMonitor::loadSkin()
{
    // Loads Tamsel_General_01 to 09. A missing file is logged and stored as a null pixmap, which
    // gives a 0 by 0 piece to the layout and is skipped by paintEvent.
    for (int n = 1; n <= 9; ++n) {
        const auto file = context_.appFolder / "Images" / "Skin"
            / (std::string("Tamsel_General_0") + std::to_string(n) + ".png");
        QPixmap p(qs(file.string()));
        if (p.isNull())
            Module_Log::LogError("Form_EventMonitor - Skin_Load", "cannot load " + file.string());
        skin_[static_cast<size_t>(n - 1)] = p;
    }
}

void Form_EventMonitor::layOut()
{
    L::Inputs in;
    in.width = width();
    in.height = height();
    for (size_t i = 0; i < 9; ++i)
        in.pieces[i] = { skin_[i].width(), skin_[i].height() };
    // geometry_ is the only source for every widget rectangle, the list1 row count and the skin
    // frames.
    geometry_ = L::LayOut(in);
    video_->setGeometry(qrect(geometry_.video));
    map_->setGeometry(qrect(geometry_.map));
    detailFrame_->setGeometry(qrect(geometry_.detail));
    // The grid is inset 5 pixels in its frame, with 10 pixels taken off the width and 12 off the
    // height, clamped at zero for tiny frames.
    detail_->setGeometry(
        5, 5, std::max(0, geometry_.detail.width - 10), std::max(0, geometry_.detail.height - 12));
    progress_->setGeometry(qrect(geometry_.progress));
    nextButton_->setGeometry(qrect(geometry_.nextButton));
    next_->setGeometry(qrect(geometry_.nextLabel));
    lists_[0]->setGeometry(qrect(geometry_.list0));
    lists_[1]->setGeometry(qrect(geometry_.list1));
    borderButtons_[0]->setGeometry(qrect(geometry_.viewButton));
    borderButtons_[1]->setGeometry(qrect(geometry_.closeButton));
    // Raised above siblings created after it, such as the border buttons and the panel.
    next_->raise();
    // Each layout ends with the search panel hidden (state 0).
    SearchPanelDisplay(0);
}

void Form_EventMonitor::SearchPanelDisplay(int state)
{
    panelState_ = state;
    const auto place = L::PlacePanel(state, geometry_, { 270, 30 }, 4200 / L::kTwipsPerPixel);
    panelPointer_->setVisible(place.visible);
    panel_->setVisible(place.visible);
    // Only state 0 hides and resets the progress bar, so a search running while the panel is
    // merely collapsed keeps its progress.
    if (state == 0) {
        progress_->setValue(0);
        progress_->hide();
    }
    panelPointer_->setGeometry(qrect(place.pointer));
    panel_->setGeometry(qrect(place.panel));
    expand_->setArrowType(place.expanded ? Qt::UpArrow : Qt::DownArrow);
    // Raised so the panel overlaps the lists beneath it.
    panel_->raise();
}

void Form_EventMonitor::imgSearchPanelChange_Click()
{
    // Toggles between expanded (2) and collapsed (1); from hidden (0) it goes to 2.
    SearchPanelDisplay(panelState_ == 2 ? 1 : 2);
}

void Form_EventMonitor::setUpList(int index)
{
    FlexGrid& g = grid(index);
    g.setCols(Rows::kListCols);
    g.setFixedCols(0);
    // List 0 starts with only its title row and grows with the events; list 1 keeps a fixed number
    // of rows from the layout, which sets the search page size.
    g.setRows(index == 1 ? geometry_.list1Rows : 1);
    g.setFixedRows(1);
    g.setScrollBars(index == 0 ? 2 : 0);
    for (int r = 0; r < g.Rows(); ++r)
        g.setRowHeight(r, Rows::kRowHeightTwips);
    for (int c = 0; c < Rows::kListCols; ++c) {
        // The name column takes the width the grid has left. Columns from kColName on are
        // left-aligned; the ones before it are centred.
        g.setColWidth(c,
            c == Rows::kColName ? Rows::NameColumnWidth(g.width())
                                : Rows::kColWidths[static_cast<size_t>(c)]);
        g.setColAlignment(c,
            c >= Rows::kColName ? platform::flexgrid::flexAlignLeftCenter
                                : platform::flexgrid::flexAlignCenterCenter);
    }
    SetEventGridTitles(index);
}

void Form_EventMonitor::SetEventGridTitles(int index)
{
    FlexGrid& g = grid(index);
    g.setTextMatrix(0, Rows::kColNvr, QStringLiteral("NVR"));
    g.setTextMatrix(0, Rows::kColOnline, QStringLiteral("NVR") + GetLangText(182));
    g.setTextMatrix(0, Rows::kColItem, GetLangText(174));
    g.setTextMatrix(0, Rows::kColEventId, GetLangText(175));
    g.setTextMatrix(0, Rows::kColTime, GetLangText(177));
    g.setTextMatrix(0, Rows::kColCh, GetLangText(179));
    g.setTextMatrix(0, Rows::kColMode, GetLangText(180));
    g.setTextMatrix(0, Rows::kColProcess, GetLangText(181));
    g.setTextMatrix(0, Rows::kColName, GetLangText(183));
}

void Form_EventMonitor::writeLabels()
{
    // Every row gets the same height, the grid height divided by kPanelRows. Column 0 is fixed at
    // 3500, and column 1 takes the rest or 0.
    const int h = detail_->Height() / Rows::kPanelRows;
    for (int r = 0; r < Rows::kPanelRows; ++r)
        detail_->setRowHeight(r, h);
    detail_->setColWidth(0, 3500);
    detail_->setColWidth(1, std::max(0, detail_->Width() - 3500));
    detail_->setColAlignment(0, platform::flexgrid::flexAlignRightCenter);
    detail_->setColAlignment(1, platform::flexgrid::flexAlignLeftCenter);
    const auto labels = Rows::PanelLabels();
    for (int r = 0; r < Rows::kPanelRows; ++r)
        detail_->setTextMatrix(r, 0, qs(labels[static_cast<size_t>(r)]));
}

void Form_EventMonitor::ChangeLanguage()
{
    Module_PublicFunction::LoadFormCaptions(*this);
    setWindowTitle(GetLangText(101));
    SetEventGridTitles(0);
    SetEventGridTitles(1);
    writeLabels();
    // The option button's circle takes 12 pixels of its room.
    const QString all = GetLangText(171);
    // The caption is cut to fit and the full text goes to the tooltip, so a shortened caption can
    // still be read.
    scope_[0]->setText(Module_PublicFunction::FitCaption(all, QFontMetrics(scope_[0]->font()),
        scope_[0]->width() - 12, Module_PublicFunction::IsRightToLeft()));
    scope_[0]->setToolTip(all);
}

// ---- Current events (1 s tick) ----

void Form_EventMonitor::fillRow(int index, int row, const Rows::EventRow& r)
{
    FlexGrid& g = grid(index);
    // The mode column gets an icon instead of text; setRow and setCol pick the cell that
    // setCellPicture paints.
    for (int c = 0; c < Rows::kListCols; ++c)
        if (c != Rows::kColMode)
            g.setTextMatrix(row, c, qs(r.cells[static_cast<size_t>(c)]));
    g.setRow(row);
    g.setCol(Rows::kColMode);
    g.setCellPicture(EventIcon(r.eventType));
    g.setCellPictureAlignment(platform::flexgrid::flexAlignCenterCenter);
}

void Form_EventMonitor::PrintCurrentEventList()
{
    try {
        FlexGrid& g = grid(0);
        // Redraw is turned off while the grid is rebuilt; the title row is written again after
        // Clear, and the row count is events plus one title row.
        g.setRedraw(false);
        g.Clear();
        SetEventGridTitles(0);
        g.setRows(1);
        if (context_.currentEvents) {
            const auto rows = Rows::RowsOf(context_.currentEvents(), recorders());
            g.setRows(static_cast<int>(rows.size()) + 1);
            for (size_t i = 0; i < rows.size(); ++i) {
                g.setRowHeight(static_cast<int>(i) + 1, Rows::kRowHeightTwips);
                fillRow(0, static_cast<int>(i) + 1, rows[i]);
            }
        }
        g.setRedraw(true);
    } catch (const std::exception& e) {
        // Redraw is turned back on before logging so a failed rebuild does not leave the grid
        // frozen.
        grid(0).setRedraw(true);
        log("PrintCurrentEventList", e);
    }
}

void Form_EventMonitor::Timer1000_Timer()
{
    try {
        // The icon animates on every tick, even when the list is unchanged.
        if (const auto picture = P::IconTick(pane_))
            mapIcon_->setPixmap(iconPictures_[static_cast<size_t>(*picture - 1)]);
        if (!bmyEventListUpdate)
            return;
        bmyEventListUpdate = false;
        if (pane_.listMode != P::CurrentView || !context_.currentEvents)
            return;
        // front() is taken as the newest event.
        const device::CurrentEventRec newest = context_.currentEvents().front();
        FlexGrid& g = grid(0);
        // Compared before PrintCurrentEventList overwrites row 1. The grid shows 1-based numbers,
        // so iServer 0 and iChannel 3 match a row showing NVR "1" and Ch "4". When they match,
        // ConnectLive is told nothing changed and keeps any running video.
        const bool same = g.Rows() > 1 && g.TextMatrix(1, Rows::kColNvr).toInt() == newest.iServer + 1
            && g.TextMatrix(1, Rows::kColCh).toInt() == newest.iChannel + 1;
        PrintCurrentEventList();
        pane_.iconAnimate = true;
        pane_.iconStep = 1;
        // The live view needs the live right, the right the connection itself checks.
        if (newest.lTime >= 1 && allowed(newest.iServer, newest.iChannel, kRightLive)
            && P::LiveDue(pane_, nowMs())) {
            ConnectLive(newest.iServer + 1, newest.iChannel + 1, newest.iEventType, newest.lTime, !same);
            P::LiveStarted(pane_, nowMs());
        }
    } catch (const std::exception& e) {
        log("Timer1000_Timer", e);
    }
}

// ---- The pane ----

void Form_EventMonitor::setPlayText(const QString& text)
{
    detail_->setTextMatrix(8, 1, text);
}

// The kernel may be absent, but the video surface is always cleaned.
void Form_EventMonitor::disconnectVideo()
{
    if (auto* k = context_.kernel ? context_.kernel() : nullptr)
        k->Disconnect(*video_);
    video_->CleanVideo();
}

void Form_EventMonitor::noRight()
{
    // Shows text 139 as a red on-screen message; the size grows with the video width, so 510
    // pixels gives 2 and anything under 255 gives 1.
    video_->SetOsdColor(255, 0, 0, 0, 0, 0);
    video_->set_lOsdPosition(4);
    video_->set_lOsdSize(std::max(1, video_->width() / 255));
    video_->set_sOsdString(GetLangText(139));
}

// Takes a 1-based server and channel. When PanelValues finds no such recorder or channel, the
// previous values stay on screen.
void Form_EventMonitor::ChangeInfo(int server, int channel, int16_t eventType, int64_t eventTime)
{
    const auto values
        = Rows::PanelValues(server, channel, eventType, eventTime, recorders(), context_.contact);
    if (!values) {
        Module_Log::LogError("Form_EventMonitor - ChangeInfo", "no such recorder or channel");
        return;
    }
    for (int r = 0; r < Rows::kPanelRows; ++r)
        detail_->setTextMatrix(r, 1, qs((*values)[static_cast<size_t>(r)]));
}

// Takes a 1-based server and channel; when either is out of range the icon stays where it was.
// dMapX and dMapY are fractions of the map, so 0.5 on a 640-pixel-wide map puts the icon's left
// edge at 320.
void Form_EventMonitor::ChangeIcon(int server, int channel)
{
    const auto& icons = Module_DB_Access::EMapIconList();
    if (server < 1 || server > static_cast<int>(icons.size()) || channel < 1
        || channel > Module_DB_Access::kMaxChannel)
        return;
    const auto& slot = icons[static_cast<size_t>(server - 1)].iconSlots[static_cast<size_t>(channel - 1)];
    mapIcon_->move(
        static_cast<int>(map_->width() * slot.dMapX), static_cast<int>(map_->height() * slot.dMapY));
}

// Takes a zero-based server and channel. The map is that of the group whose name matches the
// slot's parent, and the last match wins. MAP/Sub_Map.jpg is used when the index is out of range,
// the parent is empty or no group matches.
void Form_EventMonitor::drawMap(int server, int channel)
{
    const auto& icons = Module_DB_Access::EMapIconList();
    std::string path;
    if (server >= 0 && server < static_cast<int>(icons.size()) && channel >= 0
        && channel < Module_DB_Access::kMaxChannel) {
        const std::string& parent
            = icons[static_cast<size_t>(server)].iconSlots[static_cast<size_t>(channel)].sParent;
        for (const auto& g : Module_DB_Access::EMapGroupList())
            if (!parent.empty() && g.sName == parent)
                path = g.sMap_Path;
    }
    const QImage picture
        = common::mappicture::LoadMapPicture(path.empty() ? std::string("MAP/Sub_Map.jpg") : path,
            context_.appFolder, map_->size(), "Form_EventMonitor - LoadMapPicture");
    map_->setPixmap(QPixmap::fromImage(picture));
}

void Form_EventMonitor::ClearChannelDetail()
{
    const auto v = Rows::ClearedPanel(context_.contact);
    for (int r = 0; r < Rows::kPanelRows; ++r)
        detail_->setTextMatrix(r, 1, qs(v[static_cast<size_t>(r)]));
}

// Blanks the icon, the map and every detail value, then drops the video; this is used on each view
// switch.
void Form_EventMonitor::initVideoMapInfo()
{
    mapIcon_->hide();
    map_->clear();
    for (int r = 0; r < Rows::kPanelRows; ++r)
        detail_->setTextMatrix(r, 1, QString());
    disconnectVideo();
}

void Form_EventMonitor::gridEventList_Click(int index, int row)
{
    FlexGrid& g = grid(index);
    // Ignores the title row, an empty grid, rows past the end and rows with no event id.
    if (row < 1 || g.Rows() <= 1 || row >= g.Rows() || g.TextMatrix(row, Rows::kColEventId).isEmpty())
        return;
    P::RowClicked(pane_, index);
    try {
        Playback_Single(index, row);
    } catch (const std::exception& e) {
        log("gridEventList_Click", e);
    }
    // The row is marked read even when Playback_Single threw, since that exception is caught
    // above.
    for (int c = 0; c < g.Cols(); ++c) {
        g.setRow(row);
        g.setCol(c);
        g.setCellBackColor(kReadColour);
    }
    g.setTextMatrix(row, Rows::kColProcess, QStringLiteral("Read"));
}

void Form_EventMonitor::Playback_Single(int index, int row)
{
    FlexGrid& g = grid(index);
    std::array<std::string, Rows::kListCols> cells;
    for (int c = 0; c < Rows::kListCols; ++c)
        cells[static_cast<size_t>(c)] = g.TextMatrix(row, c).toStdString();
    // The event is parsed back from the row's displayed text, so the columns must keep the format
    // fillRow wrote.
    const auto event = Rows::EventOfRow(cells);
    if (!event)
        return;
    // For an offline recorder the details are cleared to their blank form and the video is
    // dropped.
    if (!event->online) {
        ClearChannelDetail();
        map_->clear();
        mapIcon_->hide();
        disconnectVideo();
        return;
    }
    mapIcon_->show();
    // EventChosen must come before ChangeInfo, which reads pane_.playStart.
    P::EventChosen(pane_, event->server, event->channel, event->eventType, event->time);
    drawMap(event->server, event->channel);
    ChangeIcon(event->server + 1, event->channel + 1);
    ChangeInfo(event->server + 1, event->channel + 1, event->eventType, pane_.playStart);
    // Map and details are already shown when the playback right is missing; only the video is
    // refused.
    if (!allowed(event->server, event->channel, kRightPlayback)) {
        disconnectVideo();
        if (context_.message)
            context_.message(139, kTitleInformation);
        return;
    }
    const auto list = recorders();
    if (static_cast<size_t>(event->server) >= list.size()
        || !list[static_cast<size_t>(event->server)].bKDT_Reachable) {
        if (context_.message)
            context_.message(77, kTitleInformation);
        return;
    }
    const int32_t id = groups_->SetUp(list, event->server, event->channel, pane_.playStart);
    // A failed id is only logged; GroupReady still runs and the pane goes on to its connect step.
    if (id < 1)
        Module_Log::LogError("Form_EventMonitor - gridEventList_Click", "GetPlaybackID Error !");
    P::GroupReady(pane_);
    setPlayText(QStringLiteral("-"));
}

void Form_EventMonitor::ConnectLive(
    int server, int channel, int16_t eventType, int64_t eventTime, bool changed)
{
    mapIcon_->show();
    pane_.iconAnimate = true;
    drawMap(server - 1, channel - 1);
    ChangeIcon(server, channel);
    ChangeInfo(server, channel, eventType, eventTime);
    // lCurrentChannel -1 means no video is connected. With the same event channel and a video
    // already up, the live view is kept.
    if (!changed && video_->lCurrentChannel() != -1) {
        setPlayText(GetLangText(187));
        return;
    }
    if (!allowed(server - 1, channel - 1, kRightLive)) {
        setPlayText(QStringLiteral("No permission!"));
        return;
    }
    // The connection is not made here; connectNewestLive makes it from the 100 ms tick when
    // P::Tick yields ConnectLive.
    if (auto* k = context_.kernel ? context_.kernel() : nullptr)
        k->Disconnect(*video_);
    setPlayText(GetLangText(187));
    P::LiveChosen(pane_);
}

void Form_EventMonitor::connectPlayback()
{
    if (!allowed(pane_.server, pane_.channel, kRightPlayback)) {
        noRight();
        return;
    }
    const auto list = recorders();
    auto* k = context_.kernel ? context_.kernel() : nullptr;
    if (static_cast<size_t>(pane_.server) >= list.size() || !k) {
        setPlayText(GetLangText(185));
        return;
    }
    const KDTInfo& slot = list[static_cast<size_t>(pane_.server)];
    live::ConnectRequest r;
    // Playback uses the playIndex window, the recorder's mapped sub-channel id, channel type 1 and
    // the play group id as user data. Live view instead uses playIndex + 1, channel + 1 and type 0
    // or 5.
    r.lChannelIndex = context_.playIndex;
    r.URL = slot.sKDT_IP;
    r.lHTTPPort = slot.iKDT_HttpPort;
    r.lVtcPort = slot.iKDT_VideoPort;
    r.User = slot.sKDT_UserName;
    r.Password = slot.sKDT_Password;
    r.lCameraID = slot.iSub_ChannelID[static_cast<size_t>(pane_.channel)];
    r.lChType = 1;
    r.lUserData = groups_->held().id;
    if (k->Connect(r, *video_) != 1)
        setPlayText(GetLangText(185));
}

void Form_EventMonitor::connectNewestLive()
{
    disconnectVideo();
    if (!context_.currentEvents)
        return;
    const device::CurrentEventRec e = context_.currentEvents().front();
    const auto list = recorders();
    if (e.lTime < 1 || e.iServer < 0 || static_cast<size_t>(e.iServer) >= list.size())
        return;
    if (!allowed(e.iServer, e.iChannel, kRightLive)) {
        noRight();
        return;
    }
    const KDTInfo& slot = list[static_cast<size_t>(e.iServer)];
    live::ConnectRequest r;
    r.lChannelIndex = context_.playIndex + 1;
    r.URL = slot.sKDT_IP;
    r.lHTTPPort = slot.iKDT_HttpPort;
    r.lVtcPort = slot.iKDT_VideoPort;
    r.User = slot.sKDT_UserName;
    r.Password = slot.sKDT_Password;
    r.lCameraID = e.iChannel + 1;
    // Channel type 0 is used only for the device type "KDT"; every other type gets 5.
    r.lChType = slot.sKDT_DeviceType == "KDT" ? 0 : 5;
    r.lUserData = 0;
    auto* k = context_.kernel ? context_.kernel() : nullptr;
    if (!k || k->Connect(r, *video_) != 1)
        setPlayText(GetLangText(609));
}

void Form_EventMonitor::Timer100_Timer()
{
    try {
        // The searcher and the pane step are in separate try blocks, so a failing search does not
        // stop video handling. Progress rises by one for each tick with news, up to its maximum.
        if (searcher_->Tick()) {
            PrinSearchEventList();
            if (progress_->value() < progress_->maximum())
                progress_->setValue(progress_->value() + 1);
        }
    } catch (const std::exception& e) {
        log("Timer100_Timer", e);
    }
    try {
        switch (P::Tick(pane_)) {
        case P::Step::DisconnectClean:
            disconnectVideo();
            break;
        case P::Step::ConnectPlayback:
            connectPlayback();
            break;
        case P::Step::ConnectLive:
            connectNewestLive();
            break;
        case P::Step::None:
            break;
        }
    } catch (const std::exception& e) {
        log("Timer100_Timer", e);
    }
}

void Form_EventMonitor::Video_OnConnectionStatus(int channelIndex, int status)
{
    // playIndex lets OnStatus tell the playback window from the live one. The play command is
    // stamped only when SendPlay succeeds.
    switch (P::OnStatus(pane_, channelIndex, status, context_.playIndex)) {
    case P::StatusAction::SendPlay:
        if (groups_->SendPlay(recorders(), pane_.playStart))
            P::PlayCommandSent(pane_, nowMs());
        break;
    case P::StatusAction::LiveUp:
        setPlayText(GetLangText(187));
        break;
    case P::StatusAction::Reconnect:
    case P::StatusAction::None:
        break;
    }
}

void Form_EventMonitor::Time_Play_Timer()
{
    try {
        if (pane_.playState != P::Playing)
            return;
        // Without a play-time provider the time is 0.
        const int64_t t = context_.playTime ? context_.playTime(*video_) : 0;
        const auto tick = P::OnPlayTick(pane_, nowMs(), t);
        if (tick.showTime)
            setPlayText(qs(Rows::LocalTimeWithDst(t)));
        if (tick.clipEnded) {
            ClearChannelDetail();
            setPlayText(GetLangText(187));
        }
    } catch (const std::exception& e) {
        log("Time_Play_Timer", e);
    }
}

// ---- Views and the search ----

void Form_EventMonitor::picBorderBtn_Click(int index)
{
    // Button 1 closes the window; button 0 switches between the current list and the log view.
    if (index == 1) {
        close();
        return;
    }
    try {
        P::ViewSwitched(pane_);
        initVideoMapInfo();
        // The log view opens the panel expanded and other views hide it; the visibility of the
        // lists and the next-page controls then follows the panel.
        SearchPanelDisplay(pane_.listMode == P::LogView ? 2 : 0);
        const bool log = !panel_->isHidden();
        lists_[1]->setVisible(log);
        nextButton_->setVisible(log);
        next_->setVisible(log);
        lists_[0]->setVisible(!log);
        nextButton_->raise();
        next_->raise();
        if (pane_.listMode == P::LogView) {
            scope_[0]->setChecked(true);
            optEventLogSearch_Click(0);
            // The log view starts its search time one hour before now.
            const QDateTime back = QDateTime::fromSecsSinceEpoch(context_.clock->wallSeconds() - 3600);
            date_->setDate(back.date());
            time_->setTime(back.time());
        }
    } catch (const std::exception& e) {
        log("picBorderBtn_Click", e);
    }
}

void Form_EventMonitor::fillTypeCombo(int list, bool firstTable)
{
    typeList_ = EventLogSearch::EventTypeList(list);
    cmbType_->clear();
    for (const std::string& t : EventLogSearch::EventTypeTexts(typeList_, firstTable))
        cmbType_->addItem(qs(t));
    cmbType_->setCurrentIndex(0);
}

void Form_EventMonitor::optEventLogSearch_Click(int index)
{
    // Option 0 keeps the default type list. Option 1 rebuilds the recorder list with signals
    // blocked, so cmbKDTNo_Click runs exactly once, for the first entry. With no searchable
    // recorder the type combo is left as it was.
    cmbKDTNo_->setEnabled(index != 0);
    if (index != 1) {
        fillTypeCombo(0, true);
        return;
    }
    const QSignalBlocker block(cmbKDTNo_);
    cmbKDTNo_->clear();
    const auto list = recorders();
    for (size_t k = 0; k < list.size() && k < static_cast<size_t>(Module_DB_Access::kMaxKDT); ++k)
        if (EventLogSearch::Searchable(list[k]))
            cmbKDTNo_->addItem(
                QStringLiteral("%1:[%2-%3]").arg(k + 1).arg(qs(list[k].sKDT_Name), qs(list[k].sKDT_IP)));
    if (cmbKDTNo_->count() > 0) {
        cmbKDTNo_->setCurrentIndex(0);
        cmbKDTNo_Click();
    }
}

void Form_EventMonitor::cmbKDTNo_Click()
{
    if (cmbKDTNo_->count() == 0 || cmbKDTNo_->currentIndex() < 0)
        return;
    // The recorder number is the text before the first ':', so "3:[Lobby-…]" gives server 2.
    const int server = cmbKDTNo_->currentText().section(QLatin1Char(':'), 0, 0).trimmed().toInt() - 1;
    const auto list = recorders();
    if (server < 0 || static_cast<size_t>(server) >= list.size())
        return;
    const KDTInfo& slot = list[static_cast<size_t>(server)];
    const auto family = EventLogSearch::FamilyOf(slot.sKDT_DeviceType);
    // The type list depends on the device family and on N-event support; the second table is used
    // only for the Kdt family.
    fillTypeCombo(EventLogSearch::EventTypeListOf(family, slot.bKDT_N_EventSupport),
        family != EventLogSearch::Family::Kdt);
}

void Form_EventMonitor::lbSearch_Click()
{
    try {
        // -1 asks the searcher for every recorder.
        int server = -1;
        if (scope_[1]->isChecked()) {
            if (cmbKDTNo_->count() == 0) {
                Module_Log::LogError("Form_EventMonitor - getSearchCondition", "no recorder chosen");
                // With option 1 but no recorder to choose, the searcher is reset and no search
                // starts.
                searcher_->Reset(grid(1).Rows());
                return;
            }
            server = cmbKDTNo_->currentText().section(QLatin1Char(':'), 0, 0).trimmed().toInt() - 1;
        }
        const QDate d = date_->date();
        const QTime t = time_->time();
        const auto local
            = common::time::MakeDateTime({ d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() });
        // A date and time that MakeDateTime rejects give a start of 0.
        const int64_t start = local ? modTimeZone::GetUnixTime(*local) : 0;
        const int i = cmbType_->currentIndex();
        const int16_t type
            = i >= 0 && static_cast<size_t>(i) < typeList_.size() ? typeList_[static_cast<size_t>(i)] : 0;
        // The page size is the result grid's row count, title row included.
        searcher_->Search(server, start, type, grid(1).Rows());
        progress_->setMaximum(searcher_->state().progressMax);
        progress_->setValue(0);
        progress_->show();
        cmbType_->setFocus();
        next_->setEnabled(false);
    } catch (const std::exception& e) {
        log("lbSearch_Click", e);
    }
}

void Form_EventMonitor::lbSearchNext_Click()
{
    // The next page restarts the progress bar; nextEnabled is read again after the searcher moves
    // on.
    searcher_->Next();
    progress_->setValue(0);
    progress_->show();
    next_->setEnabled(searcher_->state().nextEnabled);
}

void Form_EventMonitor::PrinSearchEventList()
{
    FlexGrid& g = grid(1);
    g.setRedraw(false);
    g.Clear();
    SetEventGridTitles(1);
    // Rows are capped at the grid's rows minus the title, and the grid size never changes, so each
    // result page fits the fixed list.
    const auto rows = Rows::RowsOf(
        searcher_->state().results, recorders(), static_cast<size_t>(std::max(0, g.Rows() - 1)));
    for (size_t i = 0; i < rows.size(); ++i)
        fillRow(1, static_cast<int>(i) + 1, rows[i]);
    g.setRedraw(true);
    // Redrawn receives the rows shown and the grid size, and from them the searcher updates
    // nextEnabled.
    searcher_->Redrawn(static_cast<int>(rows.size()), g.Rows());
    next_->setEnabled(searcher_->state().nextEnabled);
}

// ---- Drawing and closing ----

void Form_EventMonitor::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A dark fill first, so any skin piece that failed to load leaves a plain background.
    p.fillRect(rect(), QColor(0x20, 0x20, 0x20));
    for (size_t i = 0; i < 9; ++i)
        if (!skin_[i].isNull())
            p.drawPixmap(qrect(geometry_.frames[i]), skin_[i]);
}

void Form_EventMonitor::closeEvent(QCloseEvent* e)
{
    // Unloads before accepting, then tells the owner through closed.
    unload();
    e->accept();
    if (context_.closed)
        context_.closed();
}

void Form_EventMonitor::unload()
{
    if (unloaded_)
        return;
    // The flag is set first, so the destructor's later call returns at once.
    unloaded_ = true;
    // The timers stop before the searcher is reset, so Timer100_Timer never runs against an empty
    // searcher_.
    timer100_.stop();
    timer1000_.stop();
    timerPlay_.stop();
    try {
        searcher_.reset();
        if (auto* k = context_.kernel ? context_.kernel() : nullptr)
            k->Disconnect(*video_);
        // Release needs the recorder list and the start time of the group it set up.
        groups_->Release(recorders(), pane_.playStart);
        if (context_.unregisterNotify)
            context_.unregisterNotify(this);
    } catch (const std::exception& e) {
        log("Form_Unload", e);
    }
}

} // namespace viewer::events
