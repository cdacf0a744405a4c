/*
 * Drives one frameless full-screen window that shows a grid of Tessaline video panes for one
 * numbered slot. SetFullscreenIndex opens it: it sizes the window to its monitor, marks the slot
 * open, resets the slot's pane state, restores the stored split and channel list, and queues the
 * panes before starting two timers. The single-shot connect timer restarts itself after each tick
 * while the window is open, and each tick lets RunConnectTick connect queued panes through
 * connectPane. The repeating sequence timer either runs the periodic reconnect or steps a
 * sequence. paneState() and saved() are global lists indexed by slot_, so slot_ must be set before
 * either is used, and Unload stops the loops, saves the row and disconnects.
 */
#include "viewer/fullscreen/Form_FullScreen.h"

#include "common/db/Globals.h"
#include "common/log/Module_Log.h"
#include "common/system/Module_GetMonitorInfo.h"
#include "common/time/Clock.h"
#include "common/views/FullScreen.h"
#include "common/views/ViewGlobals.h"
#include "platform/tessaline/Tessaline.h"
#include "viewer/live/LiveKernel.h"
#include "viewer/live/PaneAssignment.h"
#include "viewer/service/SessionGlobals.h"

#include <QCloseEvent>

#include <ctime>
#include <exception>

namespace viewer::fullscreen {

namespace {

void logError(const char* procedure, const std::exception& e)
{
    Module_Log::LogError(std::string("Form_FullScreen - ") + procedure, e.what());
}

// Shifts the wall-clock seconds by the local UTC offset, so ReconnectDue counts in local time; for
// example, wall time 1000 at UTC+2 gives 1000 + 7200 = 8200.
int64_t localSeconds(const common::time::Clock& clock)
{
    const std::time_t t = static_cast<std::time_t>(clock.wallSeconds());
    std::tm tm {};
    localtime_r(&t, &tm);
    return static_cast<int64_t>(t) + tm.tm_gmtoff;
}

// Used as the predicate for BuildChannelList and QueuePanes, so only channels the recorder list
// knows are placed or queued.
bool configured(int32_t code)
{
    return viewer::live::ChannelConfigured(Module_DB_Access::KDTList(), code);
}

// Ignores a slot outside the shared flag list, such as -1 before a slot is bound.
void setOpen(int slot, bool open)
{
    auto& flags = viewer::service::FullScreenOpenFlags();
    if (slot >= 0 && static_cast<size_t>(slot) < flags.size())
        flags[static_cast<size_t>(slot)] = open;
}

} // namespace

Form_FullScreen::Form_FullScreen(FullScreenContext context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , context_(std::move(context))
{
    // With no clock supplied, the system clock is used, so the ticks can dereference
    // context_.clock without a check.
    if (!context_.clock)
        context_.clock = &common::time::TheSystemClock();
    // The service form finds its full-screen windows by this name (lock, language, system mode).
    setObjectName("Form_FullScreen");
    // Closing must not destroy the window: Unload only hides it, and a later SetFullscreenIndex
    // can open it again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setStyleSheet("background-color: black;");
    // Panes start hidden; changePosition shows only those that the current split lays out.
    for (int i = 0; i < kFullScreenPanes; ++i) {
        auto* v = new platform::tessaline::Tessaline(this);
        v->setIndex(i);
        // A new pane shows its number until the window writes its text.
        v->set_lOsdPosition(platform::tessaline::OsdCenter);
        v->set_lOsdSize(24);
        v->set_bOsdStatusStyle(true);
        v->SetOsdColor(30, 30, 30, -1, -1, -1);
        v->set_sOsdString(QString::number(i + 1));
        v->hide();
        connectPaneEvents(*v);
        video_[static_cast<size_t>(i)] = v;
    }
    connectTimer_.setTimerType(Qt::PreciseTimer);
    connectTimer_.setInterval(kConnectTick_ms);
    sequenceTimer_.setInterval(kSequenceTick_ms);
    // Restarted after each tick, so two connects are never closer than the interval.
    connectTimer_.setSingleShot(true);
    // The restart depends on open_, so an Unload during a tick ends the loop instead of rearming
    // it.
    connect(&connectTimer_, &QTimer::timeout, this, [this] {
        ConnectTick();
        if (open_)
            connectTimer_.start();
    });
    // The sequence timer is not single-shot, so it repeats until Unload stops it.
    connect(&sequenceTimer_, &QTimer::timeout, this, [this] { SequenceTick(); });
}

Form_FullScreen::~Form_FullScreen()
{
    // An open window being destroyed still saves its row and disconnects its panes.
    if (open_)
        Unload();
}

Module_DB_Access::PaneStateRecord& Form_FullScreen::paneState()
{
    auto& list = Module_DB_Access::FullScreenPaneState();
    // Grows the shared list with default records until this slot has an entry; for example, slot 2
    // on a list of size 1 resizes it to 3.
    if (static_cast<size_t>(slot_) >= list.size())
        list.resize(static_cast<size_t>(slot_) + 1);
    return list[static_cast<size_t>(slot_)];
}

Module_DB_Access::FullScreenInfo& Form_FullScreen::saved()
{
    auto& list = Module_DB_Access::FullScreenList();
    if (static_cast<size_t>(slot_) >= list.size())
        list.resize(static_cast<size_t>(slot_) + 1);
    return list[static_cast<size_t>(slot_)];
}

int Form_FullScreen::Monitor() const
{
    const auto& layout = Module_DB_Access::ScreenLayoutInfo().Form_FullScreen;
    // A slot without a stored layout entry gets 0, and EffectiveMonitor then resolves it against
    // the current monitor count.
    const int stored
        = slot_ >= 0 && static_cast<size_t>(slot_) < layout.size() ? layout[static_cast<size_t>(slot_)] : 0;
    return EffectiveMonitor(stored, slot_, Module_GetMonitorInfo::MonitorCount());
}

void Form_FullScreen::SetFullscreenIndex(int slot)
{
    slot_ = slot;
    setProperty("FullscreenIndex", slot);
    // Captions are reset only for a window that is not already open, so re-binding an open window
    // keeps them.
    if (!open_)
        osdFlags_.fill(false); // a window opens with every caption off
    try {
        const int m = Monitor();
        const auto& monitors = Module_GetMonitorInfo::MonitorList();
        // Monitor numbers are 1-based here: monitor 2 takes entry 1. A number beyond the list
        // leaves the geometry unchanged.
        if (static_cast<size_t>(m) <= monitors.size()) {
            const auto& r = monitors[static_cast<size_t>(m - 1)];
            setGeometry(r.Left, r.Top, r.Width, r.Height);
        }
        const QString word = context_.titleWord ? context_.titleWord() : QStringLiteral("FullScreen");
        setWindowTitle(QString::fromStdString(FullScreenTitle(word.toStdString(), slot_)));
        if (context_.systemLog)
            context_.systemLog(QStringLiteral("Open Fullscreen %1").arg(slot_ + 1));
        setOpen(slot_, true);
        open_ = true;
        // A fresh record keeps panes queued under an earlier binding from being connected.
        paneState() = Module_DB_Access::PaneStateRecord {};
        // OpenSplit normalises the stored split, and the result is written back so the row and the
        // window agree.
        split_ = OpenSplit(saved().iSplit);
        saved().iSplit = static_cast<int16_t>(split_);
        BuildChannelList(saved().Channel, split_, configured);
        layoutPanes();
        validChannelCount_ = CountTotalCH(Module_DB_Access::KDTList());
        LoadFullscreenSEQSettings();
        // Stays false until the connect loop reports Idle; SequenceTick will not step before then.
        connectDone_ = false;
        VideoConnect();
        connectTimer_.start();
        sequenceTimer_.start();
        UpdateOSDonVideo();
    } catch (const std::exception& e) {
        logError("SetFullscreenIndex", e);
    }
}

void Form_FullScreen::layoutPanes()
{
    changePosition(split_);
}

void Form_FullScreen::changePosition(int split)
{
    // Every pane is cleared, and panes beyond the number of rectangles are hidden; split_ itself
    // is not changed here.
    const auto rects = PaneRects(split, width(), height());
    for (int i = 0; i < kFullScreenPanes; ++i) {
        auto* v = video_[static_cast<size_t>(i)];
        v->CleanVideo();
        if (static_cast<size_t>(i) < rects.size()) {
            const auto& r = rects[static_cast<size_t>(i)];
            v->setGeometry(r.left, r.top, r.width, r.height);
            v->show();
        } else {
            v->hide();
        }
    }
}

void Form_FullScreen::VideoConnect()
{
    auto* k = context_.kernel ? context_.kernel() : nullptr;
    for (auto* v : video_) {
        // Each pane has its own try, so one failing disconnect still lets the others be cleared.
        try {
            v->set_sOsdString({});
            if (k)
                k->Disconnect(*v);
            v->CleanVideo();
        } catch (const std::exception& e) {
            logError("VideoConnect", e);
        }
    }
    // A missing permission callback allows every channel.
    auto permitted = [this](int32_t c) { return !context_.permitted || context_.permitted(c); };
    // Each queued pane gets its channel at once, so captions and clicks see it before the connect
    // loop reaches it.
    for (int p : QueuePanes(paneState(), split_, saved().Channel, configured, permitted))
        video_[static_cast<size_t>(p)]->set_lCurrentChannel(paneState().lChannel[static_cast<size_t>(p)]);
}

int32_t Form_FullScreen::connectPane(int pane, int32_t code)
{
    auto* k = context_.kernel ? context_.kernel() : nullptr;
    if (!k)
        return 0;
    // A code packs the recorder and the channel as code / 64 and code % 64; for example, code 130
    // is recorder 2, channel 2.
    const auto& kdt = Module_DB_Access::KDTList()[static_cast<size_t>(code / 64)];
    return k->Connect(viewer::live::LiveConnectRequest(kdt, code), *video_[static_cast<size_t>(pane)]);
}

void Form_FullScreen::ConnectTick()
{
    if (!open_)
        return;
    try {
        auto permitted = [this](int32_t c) { return !context_.permitted || context_.permitted(c); };
        // A connect that throws is logged and reported as result 0, so one pane's failure does not
        // stop the tick.
        const auto t = RunConnectTick(paneState(), permitted, [this](int p, int32_t code) {
            try {
                return connectPane(p, code);
            } catch (const std::exception& e) {
                logError("Timer_ChkConnect_Timer", e);
                return 0;
            }
        });
        // Idle marks the queue as worked off. Done copies the connected channel into the saved row
        // and refreshes the captions.
        if (t.kind == ConnectTick::Idle)
            connectDone_ = true;
        else if (t.kind == ConnectTick::Done) {
            saved().Channel[static_cast<size_t>(t.pane)] = paneState().lChannel[static_cast<size_t>(t.pane)];
            UpdateOSDonVideo();
        }
    } catch (const std::exception& e) {
        logError("Timer_ChkConnect_Timer", e);
    }
}

void Form_FullScreen::SequenceTick()
{
    if (!open_)
        return;
    const int16_t mode = SEQMode();
    // Without a sequence, a tick only checks the reconnect boundary.
    if (mode <= 0) {
        if (ReconnectDue(reconnectBoundary_, localSeconds(*context_.clock)))
            reconnectAll();
        return;
    }
    if (mode > SeqByPattern || !CheckSEQContent(mode))
        return;
    // Dwell on the monotonic time: setting the clock or summer time neither freezes
    // nor hurries a sequence.
    const int64_t now = context_.clock->monotonicMs();
    // Settings are held by mode, so mode 1 reads seq_[0].
    const auto& settings = seq_[static_cast<size_t>(mode - 1)];
    // The first step comes at once. After that, with a DurationTime of 5, a step waits until 5000
    // ms have passed since the last one.
    if (lastStepMs_ && now - *lastStepMs_ < int64_t { settings.DurationTime } * 1000)
        return;
    if (!connectDone_)
        return;
    auto* k = context_.kernel ? context_.kernel() : nullptr;
    // A step also waits while the kernel still has removals pending.
    if (k && k->GetRPMTry2RemoveCount() != 0)
        return;
    // The time is recorded before stepping, so a step that throws still waits a full dwell.
    lastStepMs_ = now;
    try {
        stepSequence(mode);
    } catch (const std::exception& e) {
        logError("Timer1000_Timer", e);
    }
}

void Form_FullScreen::reconnectAll()
{
    auto* k = context_.kernel ? context_.kernel() : nullptr;
    if (!k)
        return;
    try {
        for (int i = 0; i < kFullScreenPanes; ++i) {
            auto* v = video_[static_cast<size_t>(i)];
            const int32_t code = v->lCurrentChannel();
            // Empty panes and unknown channels are skipped. A pane whose channel is no longer
            // permitted is disconnected but not connected again.
            if (code < 0 || !configured(code))
                continue;
            k->Disconnect(*v);
            if (context_.permitted && !context_.permitted(code))
                continue;
            connectPane(i, code);
        }
    } catch (const std::exception& e) {
        logError("proAutoReconnectVideo", e);
    }
}

void Form_FullScreen::Unload()
{
    if (!open_)
        return;
    // Cleared first, so running ticks, a second Unload and the destructor all return early.
    open_ = false;
    connectTimer_.stop();
    sequenceTimer_.stop();
    try {
        // Hands the main video back only when the main form is on the same monitor as this window.
        if (context_.mainVideoStop && context_.mainMonitor && context_.mainMonitor() == Monitor())
            context_.mainVideoStop(false);
    } catch (const std::exception& e) {
        logError("Form_Unload", e);
    }
    // A separate try, so a failure while handing back the main video does not skip the save.
    try {
        Module_DB_Access::SaveFullScreen(static_cast<int16_t>(slot_));
    } catch (const std::exception& e) {
        logError("Form_Unload", e);
    }
    if (SEQMode() != 0)
        StopSEQ();
    if (auto* k = context_.kernel ? context_.kernel() : nullptr)
        for (auto* v : video_)
            k->Disconnect(*v);
    setOpen(slot_, false);
    // Hidden rather than deleted, so the same object serves the slot's next opening.
    hide();
}

void Form_FullScreen::closeEvent(QCloseEvent* event)
{
    Unload();
    // Accepting the event leaves the window hidden but alive, since delete-on-close is off.
    event->accept();
}

} // namespace viewer::fullscreen
