/*
 * Keeps the viewer's session running behind a tray icon, from the load until one ordered shutdown.
 * Form_Load adds the icon, starts the event, motion-trigger and manual-record timers and sets up
 * each configured recorder. Tray entries route to the mnu_ handlers, and windows reach the form
 * through a ServiceBridge made when the main viewer first opens. SetCloseSystem starts the close
 * timer, whose ticks run one shutdown step each, as chosen by NextCloseStep, until Form_Unload
 * stops everything and calls endProgram. The shared CloseState() flag stops the periodic timers,
 * and WindowOpenFlags() decides which windows the lock covers.
 */
#include "viewer/service/Form_Service.h"

#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/db/Module_DB_Access.h"
#include "common/dialogs/PublicFunctionProgress.h"
#include "common/dialogs/formProgressBar.h"
#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/login/MessageBoxSink.h"
#include "common/syslog/SystemLog.h"
#include "common/system/Module_GetMonitorInfo.h"
#include "common/text/FolderHelpers.h"
#include "common/time/Module_Time.h"
#include "common/time/modTimeZone.h"
#include "common/tray/TrayIcon.h"
#include "common/views/DefaultStart.h"
#include "common/views/ViewGlobals.h"
#include "viewer/device/Form_COM.h"
#include "viewer/main/Form_MainViewer.h"
#include "viewer/service/Form_Password.h"
#include "viewer/service/ProgramLauncher.h"
#include "viewer/service/ServiceCommands.h"
#include "viewer/service/ServiceLogic.h"
#include "viewer/service/Session.h"
#include "viewer/service/SessionGlobals.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QProcess>
#include <QStyle>
#include <QTimer>

#include <filesystem>
#include <system_error>

namespace viewer::service {
namespace {

using Module_PublicFunction::GetLangText;

// Shown under the program name in the About box.
constexpr const char* kAppVersion = "2.0.0.1";

// The language menu shows each language's own name (entry i is language i + 1).
constexpr std::array<const char*, 14> kLanguageNames { "English", "繁體中文", "简体中文", "日本語", "Español",
    "Italiano", "Deutsch", "Dansk", "française", "Polski", "Český", "Русский", "Türkçe", "עברית" };

// A viewer window is one whose object name starts with Form_ or form_; the lock, language switch
// and unloads ignore any other window.
bool isViewerWindow(const QWidget* w)
{
    const QString n = w->objectName();
    return n.startsWith("Form_") || n.startsWith("form_");
}

// The program's loaded windows (top level, named by their form).
std::vector<QWidget*> loadedWindows()
{
    std::vector<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (isViewerWindow(w))
            out.push_back(w);
    return out;
}

// A window's own unload when it has one, else a close.
void unloadWindow(QWidget* w)
{
    const QMetaObject* mo = w->metaObject();
    // Only slots and Q_INVOKABLE methods are found here; the direct connection runs Unload at
    // once, before the caller goes on.
    if (mo->indexOfMethod("Unload()") >= 0)
        QMetaObject::invokeMethod(w, "Unload", Qt::DirectConnection);
    else
        w->close();
}

// Returns the shared owner itself, so callers can test it for null and reset it.
std::unique_ptr<common::dialogs::formProgressBar>& progressBar()
{
    return common::dialogs::MyProgressBar();
}

void saveSystemLog(const std::string& text)
{
    // The time stamp is the Unix time of local now, narrowed to 32 bits.
    Module_DB_Access::SaveSystemLog(static_cast<int32_t>(modTimeZone::GetUnixTime(Module_Time::LocalNow())),
        common::app::LoginUserName(), text);
}

} // namespace

// What windows ask of the service form and of the session it carries.
class ServiceBridge : public ServiceCommands, public Session {
public:
    explicit ServiceBridge(Form_Service& service)
        : service_(service)
    {
    }
    bool CloseState() override { return viewer::service::CloseState(); }
    void SetCloseSystem() override
    {
        // Guards against starting a second shutdown while one is under way.
        if (!viewer::service::CloseState())
            service_.SetCloseSystem();
    }
    void SetHideInSystem() override { service_.SetHideInSystem(); }
    void PopupLanguageMenu(QWidget*, QPoint globalPos) override { service_.languageMenu()->popup(globalPos); }
    void LockWindows() override { service_.mnu_Lock_Click(); }
    std::string LoginGroupName() override
    {
        // An index of -1 means nobody is logged in, so there is no group name.
        if (LoginUserIndex() == -1)
            return {};
        return Module_DB_Access::GroupList()[static_cast<size_t>(LoggedInGroup())].Name;
    }
    // The session's index itself: groups may share a name, so a lookup by name could
    // check another group's rights.
    int16_t LoggedInGroup() override { return LoggedInGroupIndex(LoginUserIndex(), LoginGroupIndex()); }
    bool GroupMayControlDecoders() override
    {
        // Only a KDVControl value of 1 grants decoder control; any other value denies it.
        return Module_DB_Access::GroupList()[static_cast<size_t>(LoggedInGroup())].KDVControl == 1;
    }
    int MonitorCount() override { return Module_GetMonitorInfo::MonitorCount(); }

private:
    Form_Service& service_;
};

bool DetachedLauncher::Start(const std::string& program)
{
    // Started with no arguments and detached from this process; false means it could not start.
    return QProcess::startDetached(QString::fromStdString(program), {});
}

Form_Service::Form_Service(Services services)
    : services_(std::move(services))
{
    setObjectName("Form_Service");
    setWindowTitle("Service");
    resize(737, 518);
    picOn_ = new QLabel(this);
    picOn_->setObjectName("PicOn");
    picOn_->hide();
    timerEvent_ = new QTimer(this);
    timerEvent_->setObjectName("Timer_Event");
    // The timers are only created here: Form_Load starts three of them and SetCloseSystem starts
    // the close timer.
    timerEvent_->setInterval(kEventTimer_ms);
    connect(timerEvent_, &QTimer::timeout, this, &Form_Service::Timer_Event_Timer);
    timerMDTriProc_ = new QTimer(this);
    timerMDTriProc_->setInterval(kMDTriTimer_ms);
    connect(timerMDTriProc_, &QTimer::timeout, this, &Form_Service::Timer_MDTriProc_Timer);
    timerManualRec_ = new QTimer(this);
    // The first tick comes after 1 ms; Timer_ManualRec_Timer then sets the regular interval.
    timerManualRec_->setInterval(1);
    connect(timerManualRec_, &QTimer::timeout, this, &Form_Service::Timer_ManualRec_Timer);
    timerClose_ = new QTimer(this);
    timerClose_->setInterval(kCloseTimer_ms);
    connect(timerClose_, &QTimer::timeout, this, &Form_Service::Timer_Close_Timer);
    buildMenus();
}

Form_Service::~Form_Service()
{
    // The tray may be empty, and step 6 of the shutdown may already have removed the icon.
    if (services_.tray && services_.tray->isShown())
        services_.tray->remove();
}

void Form_Service::logError(const char* procedure, const std::string& text) const
{
    Module_Log::LogError(std::string("Form_Service - ") + procedure, text);
}

void Form_Service::buildMenus()
{
    mnuLang_ = new QMenu("Language", this);
    mnuLang_->setObjectName("mnu_lang");
    // Entry i calls mnu_SubLang_Click(i), which selects language i + 1.
    for (int i = 0; i < static_cast<int>(kLanguageNames.size()); ++i) {
        QAction* a = mnuLang_->addAction(QString::fromUtf8(kLanguageNames[static_cast<size_t>(i)]));
        a->setObjectName(QString("mnu_SubLang_%1").arg(i));
        connect(a, &QAction::triggered, this, [this, i] { mnu_SubLang_Click(i); });
    }

    mnuHideMenu_ = new QMenu("HideMenu", this);
    mnuHideMenu_->setObjectName("mnu_HideMenu");
    // Adds a tray entry named by its own object name; a null handler adds an entry with no action,
    // as for the hidden manual-sync entry.
    auto add = [this](const char* name, void (Form_Service::*handler)()) {
        QAction* a = mnuHideMenu_->addAction(name);
        a->setObjectName(name);
        if (handler)
            connect(a, &QAction::triggered, this, [this, a, handler] {
                // The tick entries toggle in their handler, not by themselves.
                if (a->isCheckable())
                    a->setChecked(!a->isChecked());
                (this->*handler)();
            });
        return a;
    };
    mnuMainViewer_ = add("mnu_MainViewer", &Form_Service::mnu_MainViewer_Click);
    mnuSetup_ = add("mnu_Setup", &Form_Service::mnu_Setup_Click);
    mnuHideMenu_->addSeparator();
    mnuEventNotify_ = add("mnu_EventNotify", &Form_Service::mnu_EventNotify_Click);
    mnuAutoSearchNotify_ = add("mnu_AutoSearchNotify", &Form_Service::mnu_AutoSearchNotify_Click);
    mnuManualEventSync_ = add("mnu_ManualEventSync", nullptr);
    mnuManualEventSync_->setVisible(false);
    mnuHideMenu_->addSeparator();
    mnuLock_ = add("mnu_Lock", &Form_Service::mnu_Lock_Click);
    mnuUnlock_ = add("mnu_Unlock", &Form_Service::mnu_Unlock_Click);
    mnuHideMenu_->addSeparator();
    mnuAbout_ = add("mnu_About", &Form_Service::mnu_About_Click);
    mnuExit_ = add("mnu_Exit", &Form_Service::mnu_Exit_Click);
    // The trigger lambda reads isCheckable when it fires, so setting it after add still applies.
    for (QAction* a : { mnuEventNotify_, mnuAutoSearchNotify_ })
        a->setCheckable(true);
    // Captions are refreshed each time the menu is about to show, so a language change reaches it
    // without a rebuild.
    connect(mnuHideMenu_, &QMenu::aboutToShow, this, &Form_Service::mnu_HideMenu_Click);
    applyTrayState(StateAfterLoad());
}

void Form_Service::applyTrayState(const TrayMenuState& s)
{
    // Mirrors trayMenuState, so the state can be read, transformed by a ServiceLogic function and
    // written back.
    mnuMainViewer_->setEnabled(s.mainViewerEnabled);
    mnuEventNotify_->setEnabled(s.eventNotifyEnabled);
    mnuEventNotify_->setChecked(s.eventNotifyChecked);
    mnuAutoSearchNotify_->setEnabled(s.searchNotifyEnabled);
    mnuAutoSearchNotify_->setChecked(s.searchNotifyChecked);
    mnuLock_->setEnabled(s.lockEnabled);
    mnuUnlock_->setEnabled(s.unlockEnabled);
}

TrayMenuState Form_Service::trayMenuState() const
{
    TrayMenuState s;
    s.mainViewerEnabled = mnuMainViewer_->isEnabled();
    s.eventNotifyEnabled = mnuEventNotify_->isEnabled();
    s.eventNotifyChecked = mnuEventNotify_->isChecked();
    s.searchNotifyEnabled = mnuAutoSearchNotify_->isEnabled();
    s.searchNotifyChecked = mnuAutoSearchNotify_->isChecked();
    s.lockEnabled = mnuLock_->isEnabled();
    s.unlockEnabled = mnuUnlock_->isEnabled();
    return s;
}

// ---------------------------------------------------------------- load

void Form_Service::Form_Load()
{
    // Runs once, and never after the shutdown has begun.
    if (CloseState() || loaded_)
        return;
    loaded_ = true;
    closeStep_ = 0;
    const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    setWindowIcon(icon);
    // Only the right button's press is handled: it pops up the tray menu.
    services_.tray->setMouseHandler([this](common::tray::TrayMouse m) {
        if (m == common::tray::TrayMouse::RightButtonDown)
            PicOn_RightButtonDown();
    });
    services_.tray->add(icon, common::app::kAppName);
    timerEvent_->start();
    timerMDTriProc_->start();
    timerManualRec_->start();
    hideRequest_ = false;
    bSystemMode_ = false;
    // -1 means no pane selected.
    selectedFullScreenPane_ = -1;
    selectedVideoWallPane_ = -1;
    setUpRecorders();
    protocolReconnectCounter_ = 0;
    deviceSearchCounter_ = 0;
    // After the load, locking is possible and unlocking is not.
    mnuLock_->setEnabled(true);
    mnuUnlock_->setEnabled(false);
}

void Form_Service::setUpRecorders()
{
    auto& servers = Module_DB_Access::KDTList();
    // A failure here is logged and the per-server set-up still runs.
    try {
        services_.ports.ControlHost().SetUpRecorderServices();
    } catch (const std::exception& e) {
        logError("Form_Load", e.what());
    }
    for (size_t s = 0; s < servers.size(); ++s) {
        auto& kdt = servers[s];
        // Record times are reset to -1 on every server, including those without an address.
        kdt.lSub_CH_FirstRecTime.fill(-1);
        kdt.lSub_CH_LastRecTime.fill(-1);
        // A server without an address gets no polling, reachability test or time zone.
        if (kdt.sKDT_IP.empty())
            continue;
        // EventPollOpen, KDTTimeZoneOffset and KDTSummerTime are all indexed by the same server
        // slot.
        EventPollOpen()[s] = true;
        const int slot = static_cast<int>(s);
        // Reachable is only ever set here, never cleared.
        const bool online = services_.ports.ControlHost().GetGID(slot);
        if (online)
            kdt.bKDT_Reachable = true;
        std::optional<ZoneAnswer> answer;
        // The zone is asked only of online servers of type KDT; for the others, or when the query
        // fails, the answer stays empty.
        if (online && kdt.sKDT_DeviceType == "KDT") {
            ZoneAnswer a;
            if (services_.ports.ControlHost().QueryRecorderTimeZone(slot, a.zoneNumber, a.summer))
                answer = a;
        }
        ApplyRecorderTimeZone(kdt, online, answer, KDTTimeZoneOffset()[s], KDTSummerTime()[s]);
    }
}

bool Form_Service::GetCloseState() const
{
    return CloseState();
}

void Form_Service::SetSelCH(int16_t iMode, int16_t iVideo)
{
    // Mode 0 is the full-screen pane, mode 1 the video-wall pane; any other mode is ignored.
    if (iMode == 0)
        selectedFullScreenPane_ = iVideo;
    else if (iMode == 1)
        selectedVideoWallPane_ = iVideo;
}

QWidget* Form_Service::OpenMainViewer()
{
    // The QPointer turns null when the window is destroyed, so the next call builds a new one.
    if (!mainViewer_) {
        // The bridge is made once and serves both as the command port and the session port.
        if (!bridge_)
            bridge_ = std::make_unique<ServiceBridge>(*this);
        const ViewerPorts& ports = services_.ports;
        viewer::main::MainViewerContext context;
        context.ports = { bridge_.get(), bridge_.get(), ports.resetEvents, ports.eventMonitor, ports.playback,
            ports.emap, ports.videoWalls, ports.decoderConsole, ports.fullScreen, ports.paneDevices,
            ports.ptzCommands };
        context.messages = &services_.messages;
        context.controlHost = ports.ControlHost().LoadedHost();
        auto* w = new viewer::main::Form_MainViewer(nullptr, context);
        // Closing the main viewer starts the shutdown unless one is already running.
        w->setExitHandler([this] {
            if (!CloseState())
                SetCloseSystem();
        });
        // Clearing the open flag makes WindowsLock skip this window.
        w->setUnloadHandler([] { WindowOpenFlags()[kMainViewer] = false; });
        mainViewer_ = w;
        WindowOpenFlags()[kMainViewer] = true;
    }
    mainViewer_->show();
    mainViewer_->raise();
    return mainViewer_;
}

// ---------------------------------------------------------------- tray

void Form_Service::PicOn_RightButtonDown()
{
    activateWindow();
    mnuHideMenu_->popup(QCursor::pos());
}

void Form_Service::mnu_HideMenu_Click()
{
    // Each entry pairs a tray action with its language text number.
    const std::pair<QAction*, int> captions[] = { { mnuMainViewer_, 45 }, { mnuSetup_, 432 },
        { mnuEventNotify_, 47 }, { mnuAutoSearchNotify_, 48 }, { mnuManualEventSync_, 49 }, { mnuLock_, 750 },
        { mnuUnlock_, 751 }, { mnuAbout_, 50 }, { mnuExit_, 51 } };
    for (const auto& [action, text] : captions)
        action->setText(GetLangText(text));
}

void Form_Service::mnu_MainViewer_Click()
{
    // Registered event windows are cleared before the reopen, and the walls are told after it.
    services_.ports.Reception().ClearRegisteredEventWindows();
    OpenMainViewer();
    services_.ports.Walls().AfterMainViewerReopened();
    bSystemMode_ = false;
    // Leaving system mode derives the new entry states from the current ones.
    applyTrayState(StateAfterSystemMode(trayMenuState()));
}

void Form_Service::mnu_Setup_Click()
{
    const int32_t answer
        = services_.messages.Show(this, GetLangText(63), GetLangText(570), QuestionBoxStyle());
    // Only a Yes answer goes on.
    if (answer != common::login::kAnswerYes)
        return;
    // The shutdown starts before the set-up program is launched; a failed launch is only logged
    // and the shutdown continues.
    SetCloseSystem();
    const auto program = common::app::AppFolder() / "prelune";
    if (!services_.launcher.Start(program.string()))
        logError("mnu_Setup_Click", "cannot start " + program.string());
}

void Form_Service::mnu_EventNotify_Click()
{
    auto& d = Module_DB_Access::DefaultStartInfo();
    // The menu lambda has already undone Qt's own toggle, so this is the one flip; the new state
    // is stored and saved at once.
    mnuEventNotify_->setChecked(!mnuEventNotify_->isChecked());
    d.bEventNotify = mnuEventNotify_->isChecked();
    Module_DB_Access::SaveDefaultStart();
}

void Form_Service::mnu_AutoSearchNotify_Click()
{
    auto& d = Module_DB_Access::DefaultStartInfo();
    mnuAutoSearchNotify_->setChecked(!mnuAutoSearchNotify_->isChecked());
    d.bSearchNotify = mnuAutoSearchNotify_->isChecked();
    Module_DB_Access::SaveDefaultStart();
}

void Form_Service::mnu_Lock_Click()
{
    // Locking swaps which of Lock and Unlock is available, then disables the covered windows.
    mnuLock_->setEnabled(false);
    mnuUnlock_->setEnabled(true);
    WindowsLock(true);
}

void Form_Service::mnu_Unlock_Click()
{
    // With nobody logged in, unlocking needs no password; otherwise the dialog runs this lambda
    // only after a correct one.
    auto unlock = [this] {
        mnuLock_->setEnabled(true);
        mnuUnlock_->setEnabled(false);
        WindowsLock(false);
    };
    if (LoginUserIndex() == -1) {
        unlock();
        return;
    }
    Form_Password dialog(services_.messages, unlock, this);
    // Closing the dialog without a correct password leaves the windows locked.
    dialog.exec();
}

void Form_Service::mnu_About_Click()
{
    // Program name, a blank line, then the version.
    const QString text = QString(common::app::kAppName) + "\r\n\r\n" + kAppVersion + "\r\n";
    services_.messages.Show(this, text, GetLangText(125), InfoBoxStyle());
}

void Form_Service::mnu_Exit_Click()
{
    // Ignored while a shutdown is already under way.
    if (CloseState())
        return;
    bSystemMode_ = false;
    SetCloseSystem();
}

// ---------------------------------------------------------------- lock

void Form_Service::WindowsLock(bool bMode)
{
    // The covered windows in their order, each only while its open flag is set.
    const std::pair<const char*, int> kinds[] = { { "Form_MainViewer", kMainViewer }, { "form_EMap", kEMap },
        { "Form_EventMonitor", kEventMonitor }, { "Form_PlayBack", kPlayBack }, { "Form_Console", kConsole },
        { "form_KDVConsole", kKDVConsole } };
    const auto windows = loadedWindows();
    for (const auto& [name, kind] : kinds) {
        // A window kind whose open flag is clear is skipped even if such a window is loaded.
        if (!WindowOpenFlags()[static_cast<size_t>(kind)])
            continue;
        for (QWidget* w : windows)
            if (w->objectName() == name)
                w->setEnabled(!bMode);
    }
    // Full-screen and video-wall windows are switched whatever the open flags say.
    for (const char* name : { "Form_FullScreen", "Form_VideoWall" })
        for (QWidget* w : windows)
            if (w->objectName() == name)
                w->setEnabled(!bMode);
}

// ---------------------------------------------------------------- language

void Form_Service::mnu_SubLang_Click(int index)
{
    // Out-of-range indexes are ignored; index 0 gives language 1, index 13 language 14.
    if (index < 0 || index >= static_cast<int>(kLanguageNames.size()))
        return;
    const auto language = static_cast<int16_t>(index + 1);
    Module_PublicFunction::SetCurrentLanguage(language);
    Module_PublicFunction::SetCurrentCharset(Module_PublicFunction::CharsetOf(language));
    SetBoxStyles(language);
    auto windows = loadedWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const QString n = (*it)->objectName();
        // These three windows keep their captions; of the rest, only those with an invocable
        // ChangeLanguage are updated.
        if (n == "Form_SendEvent" || n == "Form_COM" || n == "form_Logo")
            continue;
        if ((*it)->metaObject()->indexOfMethod("ChangeLanguage()") >= 0)
            QMetaObject::invokeMethod(*it, "ChangeLanguage", Qt::DirectConnection);
    }
    for (QWidget* w : windows)
        if (w->objectName() == "Form_FullScreen") {
            // Full-screen windows are retitled with text 438 and a 1-based number: index 0 gives
            // "… 1".
            const int i = w->property("FullscreenIndex").toInt();
            w->setWindowTitle(GetLangText(438) + " " + QString::number(i + 1));
        }
}

void Form_Service::ChangeLanguage()
{
    Module_PublicFunction::LoadFormCaptions(*this);
    picOn_->setToolTip(common::app::kAppName);
}

// ---------------------------------------------------------------- system mode

void Form_Service::SetHideInSystem()
{
    // Only a request: the event timer's next tick calls HideinSystem.
    hideRequest_ = true;
}

void Form_Service::HideinSystem()
{
    saveSystemLog("Enable System Mode");
    auto windows = loadedWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const QString n = (*it)->objectName();
        // Every other viewer window is unloaded; the service form and these two stay.
        if (n == "Form_Service" || n == "Form_SendEvent" || n == "Form_COM")
            continue;
        unloadWindow(*it);
    }
    services_.ports.PopupWindows().LoadHiddenPopups();
    const auto& d = Module_DB_Access::DefaultStartInfo();
    applyTrayState(StateInSystemMode(d.bEventNotify, d.bSearchNotify));
    // Starting at the limit avoids a full count before the first search: when called from the
    // event tick, the search starts on that same tick.
    deviceSearchCounter_ = kDeviceSearchTicks;
    hideRequest_ = false;
    bSystemMode_ = true;
}

// ---------------------------------------------------------------- snapshots

void Form_Service::Drumvane_OnGetSnapshot(int32_t id, int32_t index, const std::string& fullFilePath)
{
    // Ignored during shutdown; forwarded only while a main viewer exists.
    if (GetCloseState())
        return;
    if (auto* viewer = qobject_cast<viewer::main::Form_MainViewer*>(mainViewer_.data()))
        viewer->Drumvane_OnGetSnapshot(id, index, fullFilePath);
}

// ---------------------------------------------------------------- device search

void Form_Service::ScoutwellCtrl1_ReceiveDevice(int32_t deviceCount)
{
    if (CloseState())
        return;
    const auto& servers = Module_DB_Access::KDTList();
    // The list is kept even when no notice is shown.
    listKDTSearch_ = UnconfiguredAddresses(
        deviceCount, [this](int32_t d) { return services_.ports.ControlHost().DeviceAddress(d); }, servers);
    // The balloon appears only when the option is ticked, in system mode and with at least one
    // address found.
    if (mnuAutoSearchNotify_->isChecked() && bSystemMode_ && !listKDTSearch_.empty())
        services_.tray->ModifyTrayIcon(SearchNoticeText(GetLangText(66), listKDTSearch_), GetLangText(64),
            common::tray::NIIF_INFO, kBalloonTimeout_ms);
}

// ---------------------------------------------------------------- timers

common::dialogs::formProgressBar* Form_Service::progressDialog() const
{
    return progressBar().get();
}

void Form_Service::setMainViewerEntryEnabled(bool enabled)
{
    mnuMainViewer_->setEnabled(enabled);
}

bool Form_Service::closeTimerActive() const
{
    return timerClose_->isActive();
}
bool Form_Service::mdTriTimerActive() const
{
    return timerMDTriProc_->isActive();
}
bool Form_Service::eventTimerActive() const
{
    return timerEvent_->isActive();
}

void Form_Service::Timer_Event_Timer()
{
    // In system mode the counter rises here and again below, by two per tick.
    if (bSystemMode_)
        ++deviceSearchCounter_;
    // Once closing, this timer stops itself and does no more work.
    if (CloseState()) {
        timerEvent_->stop();
        return;
    }
    if (hideRequest_)
        HideinSystem();
    if (protocolReconnectCounter_ < kProtocolReconnectTicks) {
        ++protocolReconnectCounter_;
    } else {
        services_.ports.ControlHost().SetProToZephyrix();
        protocolReconnectCounter_ = 0;
    }
    if (bSystemMode_) {
        if (deviceSearchCounter_ < kDeviceSearchTicks) {
            ++deviceSearchCounter_;
        } else {
            services_.ports.ControlHost().StartDeviceSearch();
            deviceSearchCounter_ = 0;
        }
    }
    // Event reception is ticked on every pass that gets this far.
    services_.ports.Reception().EventTimerTick();
}

bool Form_Service::EventNotifyChecked() const
{
    return mnuEventNotify_->isChecked();
}

void Form_Service::RefreshResetLists()
{
    if (auto* w = qobject_cast<viewer::main::Form_MainViewer*>(mainViewer_.data()))
        w->RefreshResetList();
}

void Form_Service::Timer_MDTriProc_Timer()
{
    if (CloseState()) {
        timerMDTriProc_->stop();
        return;
    }
    services_.ports.Reception().SendMotionTriggers();
}

void Form_Service::Timer_ManualRec_Timer()
{
    if (CloseState()) {
        timerManualRec_->stop();
        return;
    }
    // From the second tick on, the regular interval applies.
    timerManualRec_->setInterval(kManualRecTimer_ms);
    services_.ports.Reception().ManualRecordKeepAlive();
}

// ---------------------------------------------------------------- shutdown

void Form_Service::SetCloseSystem()
{
    Module_Log::LogSave("", Module_Log::LogRunningMarker, "", "", "SHUTDOWN");
    // The alert action runs before sending is disabled; CloseState itself is only set by the close
    // timer's first step.
    services_.ports.Alerts().RunEventAction(14, -1, QString());
    services_.ports.Alerts().DisableSendTimer();
    timerClose_->start();
}

void Form_Service::tip(int n)
{
    // A countdown balloon: the shutdown steps show 6 down to 1.
    services_.tray->ModifyTrayIcon(
        GetLangText(65) + QString::number(n), " ", common::tray::NIIF_INFO, kBalloonTimeout_ms);
}

void Form_Service::procCleanEventSnapshot()
{
    std::string folder = (common::app::AppFolder() / "EventSnapshot").string();
    std::error_code ec;
    // A missing folder is not an error.
    if (!std::filesystem::is_directory(folder, ec))
        return;
    for (const auto& path : Module_PublicFunction::GetFileList(folder, "*.bmp")) {
        if (path.empty() || !std::filesystem::is_regular_file(path, ec))
            continue;
        // remove returns false without an error when the file is already gone; the first real
        // error is logged and stops the clean-up.
        if (!std::filesystem::remove(path, ec) && ec) {
            logError("procCleanEventSnapshot", ec.message());
            return;
        }
    }
}

void Form_Service::Timer_Close_Timer()
{
    // Nothing runs after the unload.
    if (ended_)
        return;
    // Each wrapped action logs its exception and lets the shutdown go on.
    auto step = [this](auto&& work) {
        try {
            work();
        } catch (const std::exception& e) {
            logError("Timer_Close_Timer", e.what());
        }
    };
    // NextCloseStep decides which step follows; the case order here is not the running order, and
    // any other step value does nothing.
    switch (closeStep_) {
    case 0:
        // Setting the flag makes the periodic timers stop themselves on their next tick.
        CloseState() = true;
        break;
    case 1: {
        for (QWidget* w : loadedWindows())
            w->setEnabled(false);
        setEnabled(false);
        Module_PublicFunction::CreateProgressBar();
        step([this] {
            closeQueueTotal_ = static_cast<int16_t>(services_.ports.Alerts().SendQueueItemCount());
        });
        bool loginVisible = false;
        for (QWidget* w : loadedWindows())
            if (w->objectName() == "Form_Login" && w->isVisible())
                loginVisible = true;
        // With the login window showing, or no progress bar made, no progress is shown but the
        // step still advances.
        if (loginVisible || !progressBar())
            break;
        // An empty queue still gives a count of 1, with no caption or Cancel button.
        progressBar()->SetCount(
            closeQueueTotal_ > 0 ? closeQueueTotal_ : 1, GetLangText(62), 0, mainViewer_, false);
        if (closeQueueTotal_ > 0) {
            progressBar()->SetProgressCaption("[" + QString::number(closeQueueTotal_) + "]");
            progressBar()->SetProgressCancelVisable(true);
        }
        progressBar()->show();
        break;
    }
    case 2:
        procCleanEventSnapshot();
        break;
    case 3:
        step([] { saveSystemLog(std::string("Close ") + common::app::kAppName); });
        step([this] { services_.ports.Reception().ReleaseEventQueues(); });
        tip(6);
        break;
    case 4:
        step([this] { services_.ports.PopupWindows().UnloadPopups(); });
        tip(5);
        break;
    case 5: {
        tip(4);
        const bool cancelled = progressBar() && progressBar()->bCancel();
        if (!cancelled) {
            step([this] { services_.ports.Alerts().CheckNeedToSend(); });
            if (closeQueueTotal_ > 0 && progressBar()) {
                const int remaining = services_.ports.Alerts().SendQueueItemCount();
                // Progress is total minus remaining: 10 queued with 3 left shows 7 and "[3]".
                progressBar()->setProgressValue(closeQueueTotal_ - remaining);
                progressBar()->SetProgressCaption("[" + QString::number(remaining) + "]");
            }
        }
        // Until every queue is empty and no job runs; Cancel leaves the rest unsent.
        const bool idle = services_.ports.Alerts().SendsInProgress() == 0;
        const bool drained = cancelled || services_.ports.Alerts().SendQueueItemCount() == 0;
        // Returning without a break leaves closeStep_ unchanged, so the next tick repeats this
        // step; the motion-trigger timer must have stopped too unless the user cancelled.
        if (!idle || !drained || (!cancelled && timerMDTriProc_->isActive()))
            return; // the step waits
        break;
    }
    case 7:
        tip(3);
        break;
    case 9:
        // Running asks the console to stop and waits; ShuttingDown waits; NotLoaded lets the
        // shutdown advance.
        switch (services_.ports.Decoder().DecoderConsoleState()) {
        case viewer::decoder::DecoderConsole::ConsoleState::Running:
            services_.ports.Decoder().ForceDecoderConsoleShutdown();
            return;
        case viewer::decoder::DecoderConsole::ConsoleState::ShuttingDown:
            return;
        case viewer::decoder::DecoderConsole::ConsoleState::NotLoaded:
            break;
        }
        break;
    case 6: {
        tip(2);
        // The progress bar is told to exit before the windows are unloaded, newest first, leaving
        // only this form.
        if (progressBar())
            progressBar()->SetExit();
        auto windows = loadedWindows();
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            if (*it != this)
                unloadWindow(*it);
        step([this] { services_.ports.Alerts().UnloadSendEvent(); });
        step([this] { services_.ports.ControlHost().UnloadControlHost(); });
        // Released only after the send-event window and control host are gone.
        progressBar().reset();
        step([this] { services_.ports.FullScreen().ReleaseWindowObjects(); });
        tip(1);
        services_.tray->remove();
        break;
    }
    case 8:
        // Set to -1 and returned before NextCloseStep, so no further step is chosen.
        closeStep_ = -1;
        Form_Unload();
        return;
    default:
        return;
    }
    closeStep_ = NextCloseStep(closeStep_);
}

void Form_Service::Form_Unload()
{
    timerClose_->stop();
    timerEvent_->stop();
    timerMDTriProc_->stop();
    timerManualRec_->stop();
    Module_DB_Access::ReleaseDB();
    Module_Log::LogSave(common::app::kAppName, Module_Log::LogSys, common::app::LoginUserName(),
        "Form_Service - Form_Unload : ", common::time::FormatDateTime(Module_Time::LocalNow()));
    // Set before endProgram, so any later timer tick or FinishShutdownNow call returns at once.
    ended_ = true;
    if (services_.endProgram)
        services_.endProgram();
}

void Form_Service::FinishShutdownNow()
{
    if (ended_)
        return;
    // Starts the shutdown only when none has begun.
    if (!timerClose_->isActive() && closeStep_ == 0)
        SetCloseSystem();
    // Without an event loop the timers do not tick: each step runs at once, with the
    // window messages in between. The waits (send queues, decoder console) stay bounded.
    constexpr int kMaxTicks = 600;
    for (int i = 0; i < kMaxTicks && !ended_; ++i) {
        // Without an event loop this timer would never tick to stop itself, and step 5 would wait
        // on it until the cap.
        if (CloseState())
            timerMDTriProc_->stop();
        Timer_Close_Timer();
        QCoreApplication::processEvents();
    }
    // Once the 600 passes run out, the unload is forced.
    if (!ended_)
        Form_Unload();
}

} // namespace viewer::service
