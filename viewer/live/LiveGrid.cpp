/*
 * Grid of kPaneCount live panes, each with a title, icons and a display control. The constructor
 * routes each display control's signals to the pane handlers and filters clicks on the tool icons
 * and pane 0's fisheye buttons. It also creates one flash timer per pane and the connect timer.
 * Video_Connect assigns channels to panes and redraws their titles and icons. Once Forminitial has
 * started the connect timer, each tick connects at most one pane, chosen by state_, through the
 * kernel. Most work runs inside Step, so a thrown error is logged and the routine carries on.
 */
#include "viewer/live/LiveGrid.h"

#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/db/CheckPrivilege.h"
#include "common/log/Module_Log.h"
#include "common/splitlayout/SplitLayoutTable.h"
#include "common/views/ViewGlobals.h"
#include "viewer/live/PaneTitle.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QTimer>

#include <exception>

namespace viewer::live {

namespace {

// Pixels times 15 gives twips, the unit the split and pane geometry use.
constexpr double kTw = 15.0;
// Reserved icon widths of the title: the state light and eight tools, or the light alone
// in sequence mode.
constexpr int kReservedIcons = 9;
constexpr int kReservedIconsSeq = 1;

const QColor kBlack(0, 0, 0);

// Runs one step of a routine; an error is logged under the routine's label and the
// routine goes on.
template <class Fn> void Step(const char* label, Fn&& fn)
{
    // Only std::exception is caught and logged; anything else thrown leaves the step and its
    // routine.
    try {
        fn();
    } catch (const std::exception& e) {
        Module_Log::LogError(label, e.what());
    }
}

Module_DB_Access::KDTInfo& Server(int32_t code)
{
    // A channel code is server * kChannelsPerServer + slot; code 2 * kChannelsPerServer + 3 is
    // slot 3 of server 2. at() throws for a server beyond the list, which Step logs when the
    // caller runs inside a step.
    return Module_DB_Access::KDTList().at(static_cast<size_t>(code / kChannelsPerServer));
}

} // namespace

LiveGrid::LiveGrid(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameVideoMain"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    for (int i = 0; i < kPaneCount; ++i) {
        // Panes are children of the grid, so Qt deletes them with it.
        auto* p = new LivePane(i, this);
        panes_[static_cast<size_t>(i)] = p;
        auto& v = p->Video();
        // Each lambda keeps only the arguments its handler uses. The first signal argument is
        // passed on as the pane index.
        connect(&v, &platform::tessaline::Tessaline::OnConnectionStatus, this,
            [this](int idx, int, int status) { Video_OnConnectionStatus(idx, status); });
        connect(&v, &platform::tessaline::Tessaline::OnFrameRate, this,
            [this](int idx, int channel, int rate) { Video_OnFrameRate(idx, channel, rate); });
        connect(&v, &platform::tessaline::Tessaline::OnVideoLoss, this,
            [this](int idx, int) { Video_OnVideoLoss(idx); });
        connect(&v, &platform::tessaline::Tessaline::OnVideoReturn, this,
            [this](int idx, int) { Video_OnVideoReturn(idx); });
        connect(&v, &platform::tessaline::Tessaline::OnIMDetect, this,
            [this](int idx, int, int, int, int, int, int) { Video_OnIMDetect(idx); });
        connect(&v, &platform::tessaline::Tessaline::OnIMDetectStart, this,
            [this](int idx, int, int, int) { Video_OnIMDetectStart(idx); });
        connect(&v, &platform::tessaline::Tessaline::MouseDown, this,
            [this](int idx, int button, int, float x, float y) { Video_MouseDown(idx, button, x, y); });
        connect(&v, &platform::tessaline::Tessaline::MouseUp, this,
            [this](int idx, int, int, float, float) { Video_MouseUp(idx); });
        connect(&v, &platform::tessaline::Tessaline::OnMouseWheelEvent, this,
            [this](int, int, int, short amount, float, float) { Video_MouseWheel(amount); });
        connect(&v, &platform::tessaline::Tessaline::MouseMove, this,
            [this](int idx, int button, int, float x, float y) { Video_MouseMove(idx, button, x, y); });
        connect(&v, &platform::tessaline::Tessaline::DblClick, this,
            [this](int idx, int, float, float) { Video_DblClick(idx); });
        connect(&v, &platform::tessaline::Tessaline::DragOver, this,
            [this](int idx, QObject* source, const QMimeData*, float, float, int) {
                Video_DragOver(idx, source);
            });
        connect(&v, &platform::tessaline::Tessaline::DragDrop, this,
            [this](
                int idx, QObject* source, const QMimeData*, float, float) { Video_DragDrop(idx, source); });
        // These filters route left-button releases to eventFilter. Only pane 0 carries fisheye
        // buttons.
        for (int k = 0; k < kToolIconCount; ++k)
            p->icon(static_cast<PaneIcon>(k)).installEventFilter(this);
        if (i == 0)
            for (int k = 0; k < kFisheyeButtonCount; ++k)
                p->fisheyeButton(k)->installEventFilter(this);
    }
    for (int i = 0; i < kPaneCount; ++i) {
        auto* t = new QTimer(this);
        t->setObjectName(QStringLiteral("Timer_Tri_%1").arg(i));
        t->setInterval(kFlash_ms);
        // One-shot: the timer stops itself, paints the state light blue and reports the end of the
        // flash. Starting it is left to other code.
        connect(t, &QTimer::timeout, this, [this, i, t] {
            t->stop();
            setStateLight(i, QColor(0, 0, 255));
            emit flashEnded(i);
        });
        flash_[static_cast<size_t>(i)] = t;
    }
    connectTimer_ = new QTimer(this);
    connectTimer_->setObjectName(QStringLiteral("Timer_ChkConnect"));
    // Only Forminitial starts this timer, so nothing connects before it runs.
    connectTimer_->setInterval(kConnectInterval_ms);
    connect(connectTimer_, &QTimer::timeout, this, &LiveGrid::Timer_ChkConnect_Timer);
}

// The kernel keys its connections by the display controls: let go of them before they go.
LiveGrid::~LiveGrid()
{
    DisconnectAll();
}

LiveKernel* LiveGrid::kernel() const
{
    // The grid's own kernel wins over the host's. The result is null when neither is set;
    // DisconnectAll, releasePane and the connect tick check for that.
    return kernel_ ? kernel_ : HostLiveKernel();
}

void LiveGrid::setPrivilege(std::function<bool(int, int, int)> privilege)
{
    privilege_ = std::move(privilege);
}

bool LiveGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Only left-button releases are handled; every other event goes to the base filter.
    if (event->type() != QEvent::MouseButtonRelease
        || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return QWidget::eventFilter(watched, event);
    for (int p = 0; p < kPaneCount; ++p)
        for (int k = 0; k < kToolIconCount; ++k)
            if (watched == &pane(p).icon(static_cast<PaneIcon>(k))) {
                // The PTZ icon goes to the PTZ port; every other tool icon goes to the tools port
                // with its icon index.
                if (k == IconPTZ)
                    Step("Form_MainViewer - ImgICON_PTZ_Click", [&] { ports_.Ptz().PtzIconClick(p); });
                else
                    Step("Form_MainViewer - IconClick", [&] { ports_.Tools().IconClick(p, k); });
                return true;
            }
    for (int k = 0; k < kFisheyeButtonCount; ++k)
        if (watched == pane(0).fisheyeButton(k)) {
            Step("Form_MainViewer - SwitchFishEyeMode", [&] { ports_.Tools().FisheyeClick(k); });
            return true;
        }
    return QWidget::eventFilter(watched, event);
}

void LiveGrid::reconnectPane(int p)
{
    // A pane whose channel the user may not watch is left alone. Otherwise it is cleared and
    // disconnected, then its own code is set again on the control and in state_, so a later
    // connect tick can pick it through state_.
    const int32_t code = Video(p).lCurrentChannel();
    if (!may(code, 0))
        return;
    Video(p).CleanVideo();
    kernel()->Disconnect(Video(p));
    Video(p).set_lCurrentChannel(code);
    state_.assign(p, code);
}

bool LiveGrid::may(int32_t channel, int right) const
{
    // Codes outside 0..kServerCount * kChannelsPerServer - 1 are refused before any privilege
    // lookup.
    if (channel < 0 || channel >= kServerCount * kChannelsPerServer)
        return false;
    const int s = channel / kChannelsPerServer;
    const int c = channel % kChannelsPerServer;
    // An injected privilege check replaces the database check completely.
    if (privilege_)
        return privilege_(s, c, right);
    return Module_PublicFunction::CheckPrivilege(
        0, static_cast<int16_t>(s), static_cast<int16_t>(c), static_cast<int16_t>(right));
}

void LiveGrid::Forminitial()
{
    for (int p = 0; p < kPaneCount; ++p) {
        auto& v = Video(p);
        // At start every pane shows its 1-based number in the centre at size 24.
        v.set_lOsdPosition(platform::tessaline::OsdCenter);
        v.set_lOsdSize(24);
        v.set_bOsdStatusStyle(true);
        v.SetOsdColor(30, 30, 30, -1, -1, -1);
        v.set_sOsdString(QString::number(p + 1));
    }
    state_.reset();
    int16_t configured = 0;
    for (const auto& s : Module_DB_Access::KDTList())
        configured = static_cast<int16_t>(configured + ConfiguredChannelCount(s));
    layout_.reset(configured);
    connectTimer_->start();
}

void LiveGrid::DisconnectAll()
{
    // Without a kernel there is nothing to let go of; panes not yet created are skipped.
    if (!kernel())
        return;
    for (auto* p : panes_)
        if (p)
            kernel()->Disconnect(p->Video());
}

// ---- the steps every assignment is made of ----

void LiveGrid::releasePane(int p)
{
    // The kernel connection is dropped before the picture is cleaned, and only when a kernel
    // exists.
    if (kernel())
        kernel()->Disconnect(Video(p));
    Video(p).CleanVideo();
}

void LiveGrid::resetOsd(int p)
{
    Video(p).SetOsdColor(30, 30, 30, -1, -1, -1);
    Video(p).set_sOsdString(QString());
}

int LiveGrid::osdSize(int p) const
{
    // The OSD text size follows the display control's height in twips.
    return common::splitlayout::OsdSizeForHeightTwips(pane(p).childTwips(pane(p).Video()).height());
}

void LiveGrid::numberPane(int p)
{
    Video(p).set_sOsdString(QString::number(p + 1));
    Video(p).set_lOsdSize(osdSize(p));
}

void LiveGrid::clearPane(int p)
{
    pane(p).lbVideoTitle().setText(QString());
    pane(p).showIcons(false);
    Video(p).set_bPtzMode(false);
    pane(p).setStateLight(kBlack);
}

void LiveGrid::unassignPane(int p)
{
    Video(p).set_lCurrentChannel(kNoChannel);
    state_.assign(p, kNoChannel);
}

// Assigning a pane sets its title and icons too. PTZ mode and picture 11 need both right 1 and the
// channel's PTZ flag; otherwise picture 10 is shown with PTZ off. Server throws for a code past
// the recorder list.
void LiveGrid::assignPane(int p, int32_t c)
{
    Video(p).set_lCurrentChannel(c);
    state_.assign(p, c);
    const auto& kdt = Server(c);
    const int slot = c % kChannelsPerServer;
    pane(p).lbVideoTitle().setText(QString::fromStdString(DropTitle({ kdt.iKDT_Num,
        kdt.iSub_Channel[static_cast<size_t>(slot)], kdt.sSub_CH_Name[static_cast<size_t>(slot)] })));
    pane(p).showIcons(true);
    if (may(c, 1) && kdt.bSub_CH_PTZ[static_cast<size_t>(slot)]) {
        pane(p).setIconPicture(IconPTZ, 11);
        Video(p).set_bPtzMode(true);
    } else {
        pane(p).setIconPicture(IconPTZ, 10);
        Video(p).set_bPtzMode(false);
    }
}

// Only the manual-record icon is per pane; the other four updates take no pane.
void LiveGrid::refreshIcons(int p)
{
    ports_.Tools().AudioIconChange();
    ports_.Tools().MotionIconChange();
    ports_.Tools().ImgEnhanceIconChange();
    ports_.Tools().KeepRatioIconChange();
    ports_.Tools().ManualRecIconChange(p);
}

void LiveGrid::afterAssignment()
{
    // Titles are redone for every pane, not only the ones that changed.
    for (int p = 0; p < kPaneCount; ++p)
        VideoTitleStatusChange(p);
    // All icon updates share one step, so an error in one skips the rest of them.
    Step("Form_MainViewer - Video_Connect", [&] {
        ports_.Tools().AudioIconChange();
        ports_.Tools().MotionIconChange();
        ports_.Tools().ImgEnhanceIconChange();
        ports_.Tools().KeepRatioIconChange();
        for (int p = 0; p < kPaneCount; ++p)
            ports_.Tools().ManualRecIconChange(p);
        ports_.Ptz().PTZIConChange();
    });
}

// ---- assignment and the connect loop ----

void LiveGrid::Video_Connect(int16_t mode, int32_t& start, int16_t split, const std::string& list)
{
    constexpr const char* kLabel = "Form_MainViewer - Video_Connect";
    // Fill routines ask by server and slot; this converts the pair back to a code for the watch
    // right.
    const LiveRight watch = [this](int s, int c) { return may(s * kChannelsPerServer + c, 0); };
    if (mode == 0) {
        FillResult fill;
        Step(kLabel, [&] {
            // If the fill throws, fill keeps its default value and the pane loop still runs with
            // it.
            fill = FillSequential(
                Module_DB_Access::KDTList(), watch, start, split, layout_.selectedKdt(), layout_.seqEnter());
        });
        for (int p = 0; p < kPaneCount; ++p) {
            Step(kLabel, [&] {
                // Each pane is first disconnected, given an empty OSD and unassigned. An Outside
                // pane ends there with no number. A Blank pane keeps the size numberPane sets but
                // no text. A Channel pane gets its code on the control and in state_, with no OSD
                // text.
                releasePane(p);
                resetOsd(p);
                unassignPane(p);
                const auto& o = fill.panes[static_cast<size_t>(p)];
                if (o.fill == PaneFill::Outside)
                    return;
                numberPane(p);
                if (o.fill == PaneFill::Blank)
                    Video(p).set_sOsdString(QString());
                if (o.fill == PaneFill::Channel) {
                    Video(p).set_lCurrentChannel(o.channel);
                    state_.assign(p, o.channel);
                    Video(p).set_sOsdString(QString());
                }
            });
        }
        // start is written back so the caller's next sequential fill begins where this one
        // stopped.
        start = fill.nextStart;
        layout_.sequentialFilled(start, fill.used);
    } else if (mode >= 1 && mode <= 4) {
        // Mode 1 takes the pattern at index start, and an index out of range leaves the text
        // empty. Mode 2 takes recorder sequence row start, mode 3 the kept list, and mode 4 the
        // list argument.
        std::string text;
        Step(kLabel, [&] {
            if (mode == 1) {
                const auto& patterns = Module_DB_Access::PatternList();
                if (start >= 0 && static_cast<size_t>(start) < patterns.size())
                    text = patterns[static_cast<size_t>(start)].sCHSequence;
            } else if (mode == 2) {
                text = ports_.Sequences().RecorderSequenceRow(start);
            } else if (mode == 3) {
                text = layout_.keptList();
            } else {
                text = list;
            }
        });
        // The layout state records the fill even when looking up the text failed.
        layout_.listFilled(mode);
        std::array<PaneOutcome, kPaneCount> fill {};
        Step(kLabel, [&] { fill = FillFromList(Module_DB_Access::KDTList(), watch, text, split); });
        for (int p = 0; p < kPaneCount; ++p) {
            Step(kLabel, [&] {
                // Read before unassigning. In the list modes an Outside pane is disconnected only
                // if it showed a channel, while mode 0 releases every pane.
                const bool showed = Video(p).lCurrentChannel() != kNoChannel;
                resetOsd(p);
                unassignPane(p);
                const auto& o = fill[static_cast<size_t>(p)];
                if (o.fill == PaneFill::Outside) {
                    if (showed)
                        releasePane(p);
                    return;
                }
                releasePane(p);
                numberPane(p);
                if (o.fill == PaneFill::Blank)
                    Video(p).set_sOsdString(QString());
                if (o.fill == PaneFill::Channel) {
                    Video(p).set_lCurrentChannel(o.channel);
                    state_.assign(p, o.channel);
                    Video(p).set_sOsdString(QString());
                }
            });
        }
    } else {
        // Any other mode changes nothing and skips the title and icon refresh.
        return;
    }
    afterAssignment();
}

void LiveGrid::Timer_ChkConnect_Timer()
{
    Step("Form_MainViewer - Timer_ChkConnect_Timer", [&] {
        // A negative pane means no pane is waiting; one pane at most connects per tick.
        const int p = state_.nextPaneToConnect([this](int32_t k) { return may(k, 0); });
        if (p < 0)
            return;
        const int32_t k = state_.MainPaneChannel(p);
        const auto& kdt = Server(k);
        Video(p).CleanVideo();
        const ConnectRequest r = LiveConnectRequest(kdt, k);
        // Without a kernel, -1 is recorded as the pane's result.
        const int32_t result = kernel() ? kernel()->Connect(r, Video(p)) : -1;
        state_.recordResult(p, result);
    });
}

void LiveGrid::proVideoStop(bool stop)
{
    // Stopping releases every pane. Not stopping only marks each pane not connected in state_ and
    // leaves the connections as they are.
    for (int p = 0; p < kPaneCount; ++p) {
        if (stop)
            releasePane(p);
        else
            state_.setConnected(p, false);
    }
}

// ---- splits ----

void LiveGrid::ComponentLocation(int16_t split, int first)
{
    const auto cells = common::splitlayout::SplitLayoutTable(split);
    // A split with no layout table moves nothing.
    if (cells.empty())
        return;
    const double W = width() * kTw;
    const double H = height() * kTw;
    for (size_t pos = 0; pos < cells.size(); ++pos) {
        const int i = first + static_cast<int>(pos);
        // Cells past the last pane are ignored. ChangeSplitMode hides every pane first, so panes
        // without a cell stay hidden.
        if (i < 0 || i >= kPaneCount)
            break;
        Step("Form_MainViewer - ComponentLocation", [&] {
            const auto g = common::splitlayout::PaneGeometryOf(split, static_cast<int>(pos), W, H);
            pane(i).setFrameTwips(QRectF(g.left, g.top, g.width, g.height));
            pane(i).show();
            AdjustVideoSize_TitleICON(i);
        });
    }
}

void LiveGrid::ChangeSplitMode(int16_t mode, bool record, int32_t& start, int16_t split)
{
    constexpr const char* kLabel = "Form_MainViewer - ChangeSplitMode";
    // Every pane is hidden, its icons reset and its light blackened before the new split is shown.
    for (int i = 0; i < kPaneCount; ++i)
        Step(kLabel, [&] {
            initialICON(i);
            pane(i).hide();
            pane(i).setStateLight(kBlack);
        });
    // A value that is not a split mode connects and places nothing, so all panes stay hidden, but
    // OSD sizes are still recomputed.
    if (common::splitlayout::IsSplitMode(split)) {
        Step(kLabel, [&] { Video_Connect(mode, start, split, std::string()); });
        Step(kLabel, [&] { ComponentLocation(split, 0); });
        layout_.splitShown(split, record);
    }
    for (int i = 0; i < kPaneCount; ++i)
        Step(kLabel, [&] { Video(i).set_lOsdSize(osdSize(i)); });
    // The fisheye check runs only when the layout is a single pane.
    if (layout_.currentSplit() == 1)
        Step(kLabel, [&] { ports_.Tools().CheckFishEye(); });
}

std::string LiveGrid::keptChannels() const
{
    std::string kept;
    // The codes of the first currentSplit panes are joined with commas, such as "5,12,7". An
    // unassigned pane contributes kNoChannel's value.
    for (int i = 0; i < layout_.currentSplit() && i < kPaneCount; ++i) {
        if (i > 0)
            kept += ',';
        kept += std::to_string(pane(i).Video().lCurrentChannel());
    }
    return kept;
}

void LiveGrid::enterSequence()
{
    layout_.sequenceEntered(keptChannels());
}

// ---- titles and icons ----

void LiveGrid::initialICON(int p)
{
    Step("Form_MainViewer - initialICON", [&] {
        auto& pn = pane(p);
        pn.setIconPicture(IconPTZ, 10);
        pn.setIconPicture(IconSnapshot, 9);
        pn.setIconPicture(IconMotion, 5);
        pn.setIconPicture(IconAudio, 2);
        pn.setIconPicture(IconReconnect, 1);
        pn.setIconPicture(IconImgEnhance, 19);
        pn.setIconPicture(IconKeepRatio, 21);
        pn.setIconPicture(IconManualRec, 23);
    });
}

double LiveGrid::titleFreeWidth(int p) const
{
    const auto& pn = pane(p);
    // Free width is the title's width minus the reserved icons: nine icon widths normally, one in
    // sequence mode.
    return pn.childTwips(pn.lbVideoTitle()).width()
        - kIconSide_twips * (layout_.seqEnter() ? kReservedIconsSeq : kReservedIcons);
}

void LiveGrid::composeTitle(int p, int32_t channel, std::optional<int> frameRate)
{
    const auto& kdt = Server(channel);
    const auto c = static_cast<size_t>(channel % kChannelsPerServer);
    // Text is measured with the grid's font, not the title label's.
    const QFontMetrics fm(font());
    const auto t = ComposeTitle({ kdt.iKDT_Num, kdt.iSub_Channel[c], kdt.sSub_CH_Name[c] },
        static_cast<int>(titleFreeWidth(p)), frameRate, [&](std::string_view s) {
            return fm.horizontalAdvance(QString::fromUtf8(s.data(), static_cast<int>(s.size())));
        });
    auto& title = pane(p).lbVideoTitle();
    title.setToolTip(QString::fromStdString(t.tooltip));
    // The tooltip is always replaced; the text only when ComposeTitle gives one.
    if (t.text)
        title.setText(QString::fromStdString(*t.text));
}

void LiveGrid::AdjustVideoSize_TitleICON(int p)
{
    constexpr const char* kLabel = "Form_MainViewer - AdjustVideoSize_TitleICON";
    auto& pn = pane(p);
    const double Wf = pn.frameTwips().width();
    const double Hf = pn.frameTwips().height();
    Step(kLabel,
        [&] { pn.setChildTwips(pn.lbVideoTitle(), QRectF(kTitleLeft_twips, 0, Wf, kTitleHeight_twips)); });
    Step(kLabel,
        [&] { pn.setChildTwips(pn.Video(), QRectF(0, kTitleHeight_twips, Wf, Hf - kTitleHeight_twips)); });
    const double W = Wf;
    const auto place = [&](QWidget& w, int k, bool setTop) {
        QRectF r = pn.childTwips(w);
        // Icon k sits k icon widths plus the end gap left of the frame's right edge. The state
        // light is k 1 and tool icon i is k i + 2, so the tools line up leftward after the light.
        r.moveLeft(W - k * kIconSide_twips - kIconRowEndGap_twips);
        if (setTop)
            r.moveTop(kIconTop_twips);
        pn.setChildTwips(w, r);
    };
    Step(kLabel, [&] { place(pn.shapeICON_State(), 1, true); });
    for (int i = 0; i < kToolIconCount; ++i)
        Step(kLabel, [&] { place(pn.icon(static_cast<PaneIcon>(i)), i + 2, !layout_.seqEnter()); });
    // Any pane's resize hides all of pane 0's fisheye buttons and moves them to the icon row.
    Step(kLabel, [&] {
        auto& p0 = pane(0);
        for (int i = 0; i < kFisheyeButtonCount; ++i) {
            if (auto* b = p0.fisheyeButton(i)) {
                QRectF r = p0.childTwips(*b);
                r.moveTop(kIconTop_twips);
                p0.setChildTwips(*b, r);
                b->hide();
            }
        }
    });
    Step(kLabel, [&] {
        const int32_t k = pn.Video().lCurrentChannel();
        // Unassigned or unconfigured channels keep whatever title they had.
        if (k == kNoChannel || !ChannelConfigured(Module_DB_Access::KDTList(), k))
            return;
        composeTitle(p, k, std::nullopt);
    });
}

void LiveGrid::VideoTitleStatusChange(int p)
{
    constexpr const char* kLabel = "Form_MainViewer - VideoTitleStatusChange";
    auto& pn = pane(p);
    // Every pane is first cleared, its icons hidden and PTZ turned off; unassigned or unconfigured
    // panes stay that way.
    Step(kLabel, [&] {
        pn.lbVideoTitle().setText(QString());
        pn.Video().CleanVideo();
        pn.showIcons(false);
        pn.Video().set_bPtzMode(false);
    });
    const int32_t k = pn.Video().lCurrentChannel();
    if (k == kNoChannel || !ChannelConfigured(Module_DB_Access::KDTList(), k))
        return;
    Step(kLabel, [&] {
        const auto& kdt = Server(k);
        const auto s = static_cast<size_t>(k / kChannelsPerServer);
        const auto c = static_cast<size_t>(k % kChannelsPerServer);
        pn.showIcons(true);
        // The lit audio icon needs right 3 and audio configured on the channel.
        pn.setIconPicture(IconAudio, may(k, 3) && kdt.iSub_CH_Audio[c] > 0 ? 3 : 2);
        pn.setIconPicture(IconMotion, Module_DB_Access::IntelligentSettingList()[s].bMotionEnable[c] ? 6 : 5);
        // Without right 1 the PTZ picture goes to 10 and PTZ is off. In single view or sequence
        // mode PTZ is off but the picture is left as it was. Otherwise the channel's PTZ flag
        // decides.
        if (!may(k, 1)) {
            pn.setIconPicture(IconPTZ, 10);
            pn.Video().set_bPtzMode(false);
        } else if (layout_.singleView() || layout_.seqEnter()) {
            pn.Video().set_bPtzMode(false);
        } else if (kdt.bSub_CH_PTZ[c]) {
            pn.setIconPicture(IconPTZ, 11);
            pn.Video().set_bPtzMode(true);
        } else {
            pn.setIconPicture(IconPTZ, 10);
            pn.Video().set_bPtzMode(false);
        }
    });
}

void LiveGrid::Video_OnFrameRate(int p, int32_t channel, int32_t frameRate)
{
    // The title is built for the channel the signal reports, not the pane's current channel; codes
    // out of range are ignored.
    if (channel < 0 || channel >= kServerCount * kChannelsPerServer)
        return;
    Step("Form_MainViewer - Video_OnFrameRate", [&] { composeTitle(p, channel, frameRate); });
}

} // namespace viewer::live
