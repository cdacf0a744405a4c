/*
 * Runs the recorder overview dialog: a status grid with one row per recorder slot and one coloured
 * cell per channel, and below it a detail grid for the clicked channel. A timer polls every
 * recorder that has an address. "KDT" recorders get a CGI camstatus request and all others an XML
 * channel-status post, unless their last request is still queued or, for XML, a session already
 * reports. Plain replies come in through RouteOverviewReply and GetNVRStatus, and XML completions
 * through the Quillon signal. Both mark the recorder answered in the PollBook, whose pass count
 * makes long-silent recorders show in the unknown colour.
 */
#include "viewer/overview/Form_OverView.h"

#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/devicecmd/ModuleCGI.h"
#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/text/AddressText.h"
#include "common/text/Module_GetIpbyName.h"
#include "common/time/Clock.h"
#include "common/util/SyncSlots.h"
#include "platform/flexgrid/FlexGrid.h"
#include "platform/quillon/Quillon.h"
#include "viewer/device/ProSessions.h"

#include <QApplication>
#include <QFrame>
#include <QTimer>

#include <stdexcept>

namespace viewer::overview {

namespace {

using Module_PublicFunction::GetLangText;
using platform::flexgrid::FlexGrid;

// Twips per pixel: the form's layout values are written in twips and divided by this for Qt's
// pixel geometry.
constexpr int kTw = platform::flexgrid::kTwipsPerPixel;
// The detail grid holds label/value pairs, with labels in columns 0 and 2 and values in columns 1
// and 3.
constexpr int kDetailRows = 10;
constexpr int kDetailCols = 4;
constexpr int kLabelColWidth = 2000;
constexpr OleColor kHeadingGrey = oleRgb(150, 150, 150);

void logError(const char* procedure, const std::string& text)
{
    Module_Log::LogError(std::string("Form_OverView - ") + procedure, text);
}

// A channel counts as configured only if its index lies in 0..kMaxChannel-1 and it has a
// sub-channel IP, so callers can pass a grid column minus one without a separate range check.
bool configured(const Module_DB_Access::KDTInfo& kdt, int channel)
{
    return channel >= 0 && channel < Module_DB_Access::kMaxChannel
        && !kdt.sSub_CH_IP[static_cast<size_t>(channel)].empty();
}

} // namespace

Form_OverView::Form_OverView(QWidget* parent, OverviewContext context)
    : QDialog(parent)
    , context_(std::move(context))
{
    setObjectName("Form_OverView");
    // Closing the dialog hides it rather than deleting it, so the object and its poll bookkeeping
    // outlive a close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    setFixedSize(15240 / kTw, 11010 / kTw);
    for (int i = 0; i < 2; ++i) {
        info_[static_cast<size_t>(i)] = new FlexGrid(this);
        info_[static_cast<size_t>(i)]->setObjectName(QStringLiteral("Info_%1").arg(i));
        info_[static_cast<size_t>(i)]->setProperty(Module_PublicFunction::kTagProperty, "SET");
        info_[static_cast<size_t>(i)]->setFixedRows(0);
        info_[static_cast<size_t>(i)]->setFixedCols(0);
    }
    Info(0).move(120 / kTw, 120 / kTw);
    Info(0).setWidth(15015);
    Info(0).setHeight(8175);
    Info(1).move(120 / kTw, 8520 / kTw);
    Info(1).setWidth(15015);
    Info(1).setHeight(2520);
    Info(1).setRows(kDetailRows);
    Info(1).setCols(kDetailCols);
    Info(1).setScrollBars(0);
    line1_ = new QFrame(this);
    line1_->setObjectName("Line1");
    line1_->setFrameShape(QFrame::HLine);
    line1_->setGeometry(0, 8400 / kTw, width(), 2);
    timer_ = new QTimer(this);
    timer_->setObjectName("Timer_GetNVRStatus");
    connect(timer_, &QTimer::timeout, this, &Form_OverView::Timer_GetNVRStatus_Timer);
    connect(&Info(0), &FlexGrid::Click, this, [this] { Info_Click(0); });
    connect(&Info(1), &FlexGrid::Click, this, [this] { Info_Click(1); });
    if (context_.quillon) {
        // An XML recorder's reply is applied by the control host and no window is told;
        // its completion is what tells this window the recorder still answers.
        connect(context_.quillon, &platform::quillon::Quillon::TransmitCommandReceive, this,
            [this](int handle, int status) {
                // Only status 1 counts as a completed reply; any other completion leaves the
                // recorder unanswered, so it can drift into the stale state.
                if (status != 1)
                    return;
                const auto& kdt = Module_DB_Access::KDTList();
                // The handle is matched against each slot's last sent handle, and only XML-family
                // slots are marked; plain replies are counted in GetNVRStatus instead.
                for (int s = 0; s < Module_DB_Access::kMaxKDT; ++s)
                    if (book_.lastHandle(s) == handle
                        && FamilyOf(kdt[static_cast<size_t>(s)].sKDT_DeviceType) == Family::Xml)
                        book_.answered(s);
            });
    }
    // Load runs last, once the grids, the timer and every connection exist.
    Form_Load();
}

Form_OverView::~Form_OverView() = default;

void Form_OverView::Form_Load()
{
    // Each load step runs in its own try block, so a failing step is logged and the later ones
    // still run; for example, a failing ChangeLanguage still starts the timer and draws the grids.
    const auto step = [](auto&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            logError("Form_Load", e.what());
        }
    };
    step([this] { ChangeLanguage(); });
    step([this] { setWindowIcon(QApplication::windowIcon()); });
    step([this] {
        // The 1 ms first interval makes the first poll run right after opening; the timer handler
        // then switches to kPollInterval_ms.
        timer_->setInterval(kFirstPollDelay_ms);
        timer_->start();
    });
    step([this] {
        // With no channel selected, refreshSelectedStatus does nothing until a valid click.
        selectKdt_ = -1;
        selectCh_ = -1;
    });
    step([this] { DrawGrid4KDTStatus(); });
}

void Form_OverView::ChangeLanguage()
{
    // Both grids carry the tag "SET", so the tag pass leaves them alone.
    Module_PublicFunction::LoadFormCaptions(*this);
    setWindowTitle(GetLangText(748));
}

void Form_OverView::InitOverviewGrids()
{
    // Rebuilds the detail grid in its empty state of labels and "-" values. It runs on load and on
    // every valid click, so it also wipes the previous channel's values.
    auto& g = Info(1);
    g.setRedraw(false);
    g.setRows(kDetailRows);
    g.setCols(kDetailCols);
    const QString dash = QStringLiteral("-");
    // Language text ids for the labels in columns 0 and 2, one pair per row; the pairs for heading
    // rows 0 and 4 are never read.
    const std::array<std::array<int, 2>, kDetailRows> labels { { { 0, 0 }, { 362, 725 }, { 550, 551 },
        { 580, 757 }, { 0, 0 }, { 179, 579 }, { 550, 551 }, { 582, 581 }, { 758, 583 }, { 150, 107 } } };
    for (int r = 0; r < kDetailRows; ++r) {
        if (r == 0 || r == 4) {
            // The heading goes into every column so that, once merged, it spans the full width.
            const QString heading = r == 0 ? QStringLiteral("NVR") : GetLangText(184);
            for (int c = 0; c < kDetailCols; ++c)
                g.setTextMatrix(r, c, heading);
            continue;
        }
        g.setTextMatrix(r, 0, GetLangText(labels[static_cast<size_t>(r)][0]));
        g.setTextMatrix(r, 1, dash);
        g.setTextMatrix(r, 2, GetLangText(labels[static_cast<size_t>(r)][1]));
        g.setTextMatrix(r, 3, dash);
    }
    g.setColWidth(0, kLabelColWidth);
    g.setColAlignment(0, platform::flexgrid::flexAlignRightCenter);
    // Every row takes row 0's height, and the grid is made exactly ten rows tall, so all rows show
    // with the detail grid's scroll bars off.
    const int rowHeight = g.RowHeight(0);
    for (int r = 0; r < kDetailRows; ++r)
        g.setRowHeight(r, rowHeight);
    g.setHeight(rowHeight * kDetailRows);
    g.setColAlignment(1, platform::flexgrid::flexAlignLeftCenter);
    g.setColWidth(2, kLabelColWidth);
    g.setColAlignment(2, platform::flexgrid::flexAlignRightCenter);
    g.setColAlignment(3, platform::flexgrid::flexAlignLeftCenter);
    // The two value columns share whatever the two 2000-twip label columns leave; at width 15015
    // that is (15015 - 4000) / 2 = 5507.5, rounded to 5508.
    const int valueWidth = DetailValueWidth(g.Width());
    g.setColWidth(1, valueWidth);
    g.setColWidth(3, valueWidth);
    g.setRedraw(true);
    g.setMergeCells(2);
    // Rows 0 and 4 hold equal text in every cell and are marked mergeable, so each shows as one
    // centred grey band.
    for (int r : { 0, 4 }) {
        g.setMergeRow(r, true);
        for (int c = 0; c < kDetailCols; ++c) {
            g.setRow(r);
            // Cell alignment and back colour act on the current cell, so row and column are set
            // before each cell.
            g.setCol(c);
            g.setCellAlignment(platform::flexgrid::flexAlignCenterCenter);
            g.setCellBackColor(kHeadingGrey);
        }
    }
}

void Form_OverView::DrawGrid4KDTStatus()
{
    // A failure while building the detail grid is logged and the status grid is still drawn.
    try {
        InitOverviewGrids();
    } catch (const std::exception& e) {
        logError("DrawGrid4KDTStatus", e.what());
    }
    auto& g = Info(0);
    const auto& kdt = Module_DB_Access::KDTList();
    const StatusGridShape shape = StatusGridLayout(
        g.Width(), g.Height(), Module_DB_Access::MaxKDTNum(), Module_DB_Access::MaxKDTChannelCount());
    g.setRedraw(false);
    g.setScrollBars(2);
    g.setRows(shape.rows);
    g.setCols(shape.cols);
    // With no recorder rows, the grid is left empty and nothing more is drawn.
    if (shape.rows == 0) {
        g.setRedraw(true);
        return;
    }
    QFont f = g.Font();
    f.setPointSizeF(shape.fontPt);
    g.setGridFont(f);
    g.setColWidth(0, shape.col0Width);
    for (int r = 0; r < shape.rows; ++r) {
        g.setRowHeight(r, shape.rowHeight);
        for (int c = 0; c < shape.cols; ++c) {
            g.setRow(r);
            g.setCol(c);
            g.setCellAlignment(platform::flexgrid::flexAlignCenterCenter);
            if (c == 0) {
                // Column 0 numbers the slots from 1, with greys alternating by row.
                g.setTextMatrix(r, 0, QString::number(r + 1));
                g.setCellBackColor(r % 2 == 0 ? oleRgb(150, 150, 150) : oleRgb(200, 200, 200));
            } else {
                g.setColWidth(c, shape.colWidth);
                // A channel cell shows its 1-based channel number only for an existing slot with
                // that channel configured; all other cells stay blank.
                if (r < Module_DB_Access::kMaxKDT && configured(kdt[static_cast<size_t>(r)], c - 1))
                    g.setTextMatrix(r, c, QString::number(c));
            }
        }
    }
    g.setRedraw(true);
}

void Form_OverView::sendPlain(int s)
{
    auto& kdt = Module_DB_Access::KDTList()[static_cast<size_t>(s)];
    auto& queue = device::ProXMLReturnArray();
    // An address that CheckIP accepts is used as it is; anything else is looked up as a host name.
    const std::string address = Module_PublicFunction::CheckIP(kdt.sKDT_IP)
        ? kdt.sKDT_IP
        : Module_GetIpbyName::GetIPFromHostName(kdt.sKDT_IP);
    // A reply-queue entry is reserved before sending; if the request is refused the entry is
    // released again, so it is not lost.
    const int32_t k = Module_PublicFunction::GetFreeSyncSlot(1, device::KDTGroupReturnArray(), queue);
    int32_t timeout_s = 2;
    // The tag carries the server slot, for example "camstatus_overview,3-0" for slot 3, so the
    // reply can be routed back to its recorder.
    const std::string tag = "camstatus_overview," + std::to_string(s) + "-0";
    const std::string handle = ModuleCGI::SendCGIRequest(*context_.quillon, address, kdt.iKDT_HttpPort,
        kdt.sKDT_UserName, kdt.sKDT_Password, "/camstatus.cgi", "", timeout_s, tag, 0, 1);
    auto& entry = queue[static_cast<size_t>(k)];
    if (handle.empty()) {
        entry.bInUse = false; // nothing was sent: the entry is free again
        throw std::runtime_error("camstatus request refused for server " + std::to_string(s));
    }
    // The handle is stored in both the queue entry and the book, so that on the next pass
    // outstanding() sees the request as waiting for as long as the entry holds it.
    entry.lHandle = std::stoi(handle);
    entry.lServer = s;
    entry.sTag = tag;
    entry.lSendTime = sendTime();
    book_.sent(s, entry.lHandle);
}

void Form_OverView::sendXml(int s)
{
    auto& kdt = Module_DB_Access::KDTList()[static_cast<size_t>(s)];
    auto& queue = device::ProXMLReturnArray();
    const int32_t k = Module_PublicFunction::GetFreeSyncSlot(1, device::KDTGroupReturnArray(), queue);
    // The XML command's UserData names the server slot, for example "GetCHSt,3".
    const QString body = QStringLiteral("type=action&xml=<CMD ID=\"24578\"><UserData>GetCHSt,%1</UserData>"
                                        "<Param></Param></CMD>")
                             .arg(s);
    const int handle = context_.quillon->PostXML(QString::fromStdString(kdt.sKDT_IP), kdt.iKDT_HttpPort,
        QString::fromStdString(kdt.sKDT_UserName), QString::fromStdString(kdt.sKDT_Password), 1, body, 0, -1);
    auto& entry = queue[static_cast<size_t>(k)];
    // A handle of zero or below means the post was refused.
    if (handle <= 0) {
        entry.bInUse = false;
        throw std::runtime_error("status post refused for server " + std::to_string(s));
    }
    entry.lHandle = handle;
    entry.lServer = s;
    entry.lSendTime = sendTime();
    book_.sent(s, handle);
}

int32_t Form_OverView::sendTime() const
{
    // An injected clock is used when one is given, so send times can be fixed; otherwise the
    // system clock is used, truncated to 32-bit seconds.
    const auto& clock = context_.clock ? *context_.clock : common::time::TheSystemClock();
    return static_cast<int32_t>(clock.wallSeconds());
}

void Form_OverView::Timer_GetNVRStatus_Timer()
{
    // After the first 1 ms tick the timer settles at the regular poll interval.
    timer_->setInterval(kPollInterval_ms);
    if (closing()) {
        timer_->stop();
        return;
    }
    // The pass counter advances once per tick, and staleness is measured in these passes.
    book_.beginPass();
    const auto& kdtList = Module_DB_Access::KDTList();
    for (int s = 0; s < Module_DB_Access::kMaxKDT; ++s) {
        const auto& kdt = kdtList[static_cast<size_t>(s)];
        // A slot without a recorder address gets neither a request nor a recolour.
        if (kdt.sKDT_IP.empty())
            continue;
        // A recorder whose last request is still waiting gets no second one: requests to a
        // slow recorder would otherwise pile up in the queue pass after pass.
        const bool waiting = book_.outstanding(s, device::ProXMLReturnArray());
        try {
            if (FamilyOf(kdt.sKDT_DeviceType) == Family::PlainCgi) {
                if (!waiting && context_.quillon)
                    sendPlain(s);
                // The closing flag is checked again after each plain send, so a pass stops as soon
                // as the flag is set.
                if (closing()) {
                    timer_->stop();
                    return;
                }
                // Plain rows are repainted from replies in GetNVRStatus; here they are repainted
                // only once the recorder is stale, to show the unknown colour.
                if (book_.stale(s))
                    recolourRow(s, false);
            } else {
                const int32_t c = Module_PublicFunction::FindProConnection(s);
                const auto& table = device::ProConnectionTable();
                // A connection index outside the table reads as status 0, which means no session.
                const int16_t status = c >= 0 && c < static_cast<int32_t>(table.size())
                    ? table[static_cast<size_t>(c)].iServiceStatus
                    : int16_t { 0 };
                // The session counts as up for status 1 or above, except 16.
                const bool sessionUp = c >= 0 && status >= 1 && status != 16;
                if (sessionUp)
                    book_.answered(s); // the session reports channel states by itself
                else if (!waiting && context_.quillon)
                    sendXml(s);
                // XML rows are repainted on every pass, but only cells whose colour actually
                // changes are written.
                recolourRow(s, true);
            }
        } catch (const std::exception& e) {
            // The catch is per slot, so one recorder's failure is logged and the pass moves on to
            // the next slot.
            logError("Timer_GetNVRStatus_Timer", e.what());
        }
    }
    try {
        // The selected channel's Status cell is refreshed once, after all rows.
        refreshSelectedStatus();
    } catch (const std::exception& e) {
        logError("Timer_GetNVRStatus_Timer", e.what());
    }
}

void Form_OverView::recolourRow(int s, bool onlyWhenDifferent)
{
    auto& g = Info(0);
    // Slots beyond the drawn rows, when the grid has fewer rows than kMaxKDT, are ignored.
    if (s >= g.Rows())
        return;
    const auto& kdt = Module_DB_Access::KDTList()[static_cast<size_t>(s)];
    const Family family = FamilyOf(kdt.sKDT_DeviceType);
    const bool stale = book_.stale(s);
    g.setRedraw(false);
    for (int c = 1; c < g.Cols(); ++c) {
        g.setRow(s);
        g.setCol(c);
        std::optional<OleColor> colour;
        // An unconfigured channel is white, and a stale recorder shows the unknown colour over any
        // stored status. Otherwise the family colour applies, and a nullopt from GridColour leaves
        // the cell unchanged, as status 8 on a plain recorder does.
        if (!configured(kdt, c - 1))
            colour = kWhite;
        else if (stale)
            colour = kUnknown;
        else
            colour = GridColour(family, kdt.lSub_CH_Status[static_cast<size_t>(c - 1)]);
        if (colour && (!onlyWhenDifferent || g.CellBackColor() != *colour))
            g.setCellBackColor(*colour);
    }
    g.setRedraw(true);
}

void Form_OverView::paintStatusCell(const StatusCell& cell, bool onlyWhenDifferent)
{
    auto& g = Info(1);
    // Row 9, column 3 is the detail grid's Status cell. Only the back colour may be compared
    // first; the fore colour and text are always rewritten.
    g.setRow(9);
    g.setCol(3);
    if (!onlyWhenDifferent || g.CellBackColor() != cell.back)
        g.setCellBackColor(cell.back);
    g.setCellForeColor(cell.fore);
    g.setTextMatrix(9, 3, GetLangText(cell.textId));
}

void Form_OverView::refreshSelectedStatus()
{
    // Without a valid selection there is nothing to refresh.
    if (selectKdt_ < 0 || selectCh_ < 0 || selectKdt_ >= Module_DB_Access::kMaxKDT)
        return;
    const auto& kdt = Module_DB_Access::KDTList()[static_cast<size_t>(selectKdt_)];
    const Family family = FamilyOf(kdt.sKDT_DeviceType);
    // A stale recorder gets the unknown cell whatever status is stored.
    if (book_.stale(selectKdt_)) {
        paintStatusCell(kUnknownStatusCell, false);
        return;
    }
    if (const auto cell = StatusCellFor(family, kdt.lSub_CH_Status[static_cast<size_t>(selectCh_)]))
        paintStatusCell(*cell, family == Family::Xml);
}

void Form_OverView::GetNVRStatus(int16_t server, int16_t /*channel*/, const std::string& reply)
{
    // Servers outside the slot range are dropped.
    if (server < 0 || server >= Module_DB_Access::kMaxKDT)
        return;
    std::vector<std::string> errors;
    // A reply without "OK" changes neither the statuses nor the answer mark, so repeated such
    // replies let the recorder go stale.
    if (!ApplyPlainReply(reply, Module_DB_Access::KDTList()[static_cast<size_t>(server)], &errors))
        return;
    // Entries that are not numbers are logged, yet the reply still counts as an answer.
    for (const auto& e : errors)
        logError("GetNVRStatus", e);
    book_.answered(server);
    try {
        recolourRow(server, false);
    } catch (const std::exception& e) {
        logError("GetNVRStatus", e.what());
    }
}

void Form_OverView::Info_Click(int16_t index)
{
    try {
        auto& status = Info(0);
        // Only clicks on the status grid's channel columns act; the numbering column and the
        // detail grid are ignored.
        if (index != 0 || status.ColSel() == 0)
            return;
        auto& g = Info(1);
        g.setRedraw(false);
        const int s = status.RowSel();
        // Status-grid column c holds channel c - 1.
        const int k = status.ColSel() - 1;
        const auto& kdtList = Module_DB_Access::KDTList();
        if (s >= 0 && s < Module_DB_Access::kMaxKDT && configured(kdtList[static_cast<size_t>(s)], k)) {
            const auto& kdt = kdtList[static_cast<size_t>(s)];
            const auto ch = static_cast<size_t>(k);
            selectKdt_ = static_cast<int16_t>(s);
            selectCh_ = static_cast<int16_t>(k);
            InitOverviewGrids();
            // InitOverviewGrids turns redraw back on, so it is switched off again while the values
            // are filled in.
            g.setRedraw(false);
            const auto q = [](const std::string& t) { return QString::fromStdString(t); };
            g.setTextMatrix(1, 1, QString::number(kdt.iKDT_Num) + " - " + q(kdt.sKDT_Name));
            g.setTextMatrix(1, 3, QStringLiteral("NVR"));
            g.setTextMatrix(2, 1, q(kdt.sKDT_IP));
            g.setTextMatrix(2, 3, QString::number(kdt.iKDT_HttpPort));
            g.setTextMatrix(3, 1, QString::number(kdt.iKDT_VideoPort));
            g.setTextMatrix(3, 3, QString::number(kdt.iKDT_Maxchannel));
            g.setTextMatrix(5, 1, QString::number(kdt.iSub_ChannelID[ch]));
            g.setTextMatrix(5, 3, q(kdt.sSub_CH_Name[ch]));
            g.setTextMatrix(6, 1, q(kdt.sSub_CH_IP[ch]));
            g.setTextMatrix(6, 3, QString::number(kdt.iSub_CH_HttpPort[ch]));
            g.setTextMatrix(7, 1, q(kdt.sSub_CH_Resolution[ch]));
            g.setTextMatrix(7, 3, q(kdt.sSub_CH_VideoFormat[ch]));
            g.setTextMatrix(
                8, 1, QString::number(kdt.iSub_CH_VideoID[ch] == 0 ? 1 : kdt.iSub_CH_VideoID[ch]));
            g.setTextMatrix(8, 3, kdt.bSub_CH_PTZ[ch] ? GetLangText(759) : QStringLiteral("-"));
            g.setTextMatrix(9, 1, kdt.iSub_CH_Audio[ch] > 0 ? GetLangText(759) : QStringLiteral("-"));
            status.setRow(s);
            status.setCol(k + 1);
            // The Status cell copies the clicked cell's colour, and its text is derived from that
            // colour, not from the stored status. A colour with no meaning, such as yellow, leaves
            // the "-" text.
            const OleColor clicked = status.CellBackColor();
            g.setRow(9);
            g.setCol(3);
            g.setCellBackColor(clicked);
            if (const auto cell = StatusCellFromColour(clicked)) {
                g.setCellForeColor(cell->fore);
                g.setTextMatrix(9, 3, GetLangText(cell->textId));
            }
        } else {
            // A click on an unconfigured channel or an out-of-range slot clears the selection and
            // the values and turns the Status cell white.
            selectKdt_ = -1;
            selectCh_ = -1;
            for (int r : { 1, 2, 3, 5, 6, 7, 8, 9 })
                for (int c : { 1, 3 })
                    g.setTextMatrix(r, c, QStringLiteral("-"));
            g.setRow(9);
            g.setCol(3);
            g.setCellBackColor(kWhite);
        }
        g.setRedraw(true);
    } catch (const std::exception&) {
        // A failing click ends here; what was written stays.
    }
}

bool RouteOverviewReply(int16_t server, int16_t channel, const std::string& reply)
{
    // The first visible overview gets the reply; hidden ones are skipped, so the reply is dropped
    // when every overview is hidden.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* overview = qobject_cast<Form_OverView*>(w); overview && overview->isVisible()) {
            overview->GetNVRStatus(server, channel, reply);
            return true;
        }
    return false;
}

} // namespace viewer::overview
