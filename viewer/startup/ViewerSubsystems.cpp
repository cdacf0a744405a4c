// First: its record has a member named like a Qt keyword macro.
#include "common/emapdb/EMap.h"

#include "viewer/startup/ViewerSubsystems.h"

#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/app/AppGlobals.h"
#include "common/db/CheckPrivilege.h"
#include "common/db/Globals.h"
#include "common/db/Module_DB_Access.h"
#include "common/devicecmd/ModuleCGI.h"
#include "common/eventdb/EventHandling.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/login/MessageBoxSink.h"
#include "common/syslog/SystemLog.h"
#include "common/system/Module_GetMonitorInfo.h"
#include "common/time/Clock.h"
#include "common/views/ViewGlobals.h"
#include "platform/db/DatabasePassword.h"
#include "platform/quillon/Quillon.h"
#include "platform/scoutwell/Scoutwell.h"
#include "viewer/device/Form_COM.h"
#include "viewer/emap/EMapMonitor.h"
#include "viewer/events/AlertSenderService.h"
#include "viewer/events/EventMonitorHost.h"
#include "viewer/fullscreen/FullScreenWiring.h"
#include "viewer/fullscreen/PopupWindows.h"
#include "viewer/live/HostKernel.h"
#include "viewer/playback/DrumvanePlaybackKernel.h"
#include "viewer/playback/PlaybackWindowHost.h"
#include "viewer/ptz/DrumvanePtzJoystick.h"
#include "viewer/ptz/PtzDispatcher.h"
#include "viewer/service/Form_Service.h"
#include "viewer/service/ServiceLogic.h"
#include "viewer/service/SessionGlobals.h"
#include "viewer/startup/ControlHostRoutes.h"
#include "viewer/startup/FullScreenPtzSender.h"
#include "viewer/startup/KernelAnalytics.h"
#include "viewer/startup/KernelHost.h"
#include "viewer/startup/PaneDevicesOverHost.h"
#include "viewer/startup/PtzCommandRelay.h"
#include "viewer/startup/RecorderServices.h"

namespace viewer::startup {

namespace {

// Without the kernel there is no joystick to bind.
struct NoJoystick final : viewer::ptz::PtzJoystickKernel {
    // Both do nothing, so the PTZ dispatcher always has a joystick to hold even when the kernel
    // control did not load.
    void Bind(const viewer::ptz::JoystickBinding&) override { }
    void Release() override { }
};

} // namespace

// The lambdas passed here capture this and read host_, playbackKernel_ and service_ only when they
// are called. That lets these parts be built before any control host exists, and they see the host
// once LoadControlHost has made it. Manual-record lists from the pane devices are passed on to
// SetManualRecordList.
ViewerSubsystems::ViewerSubsystems()
    : alertService_(std::make_unique<viewer::events::AlertSenderService>(common::time::TheSystemClock()))
    , playback_(std::make_unique<viewer::playback::PlaybackWindowHost>([this] { return host_.get(); },
          [this] { return playbackKernel_.get(); }, [] { return viewer::service::LoginGroupIndex(); }))
    , paneDevices_(std::make_unique<PaneDevicesOverHost>([this] { return host_.get(); },
          [this](int server, const std::string& channels) { SetManualRecordList(server, channels); }))
    , popupWindows_(
          std::make_unique<viewer::fullscreen::PopupWindows>([] { return viewer::live::HostLiveKernel(); }))
{
    // The raw pointer handed to the event service and the ports starts out as the popup windows
    // this object owns.
    popups_ = popupWindows_.get();
    // The relay looks up ptz_ on every call, so the full-screen PTZ sender built on it sends
    // nothing before LoadControlHost or after UnloadControlHost.
    ptzRelay_ = std::make_unique<PtzCommandRelay>([this] { return ptz_.get(); });
    fullScreenPtz_ = std::make_unique<FullScreenPtzSender>(*ptzRelay_);
    fullScreen_ = viewer::fullscreen::MakeFullScreenHost(
        [] { return viewer::live::HostLiveKernel(); }, fullScreenPtz_.get());
    // The analytics adapter reads the kernel's control on each use and gets null while no kernel
    // is loaded.
    analytics_ = std::make_unique<KernelAnalytics>(
        [this]() -> drumvane_nb::_DDrumvane* { return kernel_ ? kernel_->control() : nullptr; });
    // Wraps the service-form getter so the lambdas below can be called before setServiceForm and
    // return null then; each lambda takes a copy of it.
    auto service = [this] { return service_ ? service_() : nullptr; };
    viewer::events::EventServiceContext c;
    c.alerts = [this] { return alerts(); };
    c.popups = [this] { return popups_; };
    // Tests kernel_ and not analytics_: the adapter always exists, but it only has a control to
    // drive while a kernel is loaded.
    c.kernel = [this]() -> viewer::events::AnalyticsKernel* { return kernel_ ? analytics_.get() : nullptr; };
    c.quillon = [this]() -> platform::quillon::Quillon* { return host_ ? &host_->QuillonCtrl1() : nullptr; };
    c.closing = [service] {
        const auto* s = service();
        return s && s->GetCloseState();
    };
    c.popupsWanted = [service] {
        const auto* s = service();
        // Popups are wanted only with a service form that is in system mode and has event
        // notification checked.
        return s && s->bSystemMode() && s->EventNotifyChecked();
    };
    c.loginGroup = [] {
        return viewer::service::LoggedInGroupIndex(
            viewer::service::LoginUserIndex(), viewer::service::LoginGroupIndex());
    };
    c.refreshResetLists = [service] {
        if (auto* s = service())
            s->RefreshResetLists();
    };
    // No clock is set here; setClock passes one to the event service later.
    c.clock = nullptr;
    events_ = std::make_unique<viewer::events::EventService>(std::move(c));
    // The routes are handed to the control host in LoadControlHost, and through them the host
    // reaches the service form and the event service.
    routes_ = std::make_unique<ControlHostRoutes>(service, events_.get());
    routes_->setPlayback(playback_.get());
}

viewer::events::AlertSender* ViewerSubsystems::alerts() const
{
    // An alert sender set in alerts_ takes the place of the one this object owns.
    return alerts_ ? alerts_ : alertService_.get();
}

void ViewerSubsystems::setClock(const common::time::Clock* clock)
{
    events_->setClock(clock);
}

// The host shuts the kernel down while both live; then the kernel goes (it calls into the
// host), then the host, which still holds the routes.
ViewerSubsystems::~ViewerSubsystems()
{
    // Runs in the body so the e-map, event monitor, PTZ parts, kernel and host go down in
    // UnloadControlHost's order before the members are destroyed.
    UnloadControlHost();
}

// The pointers are taken now: ptzCommands is the relay, which stays valid across host loads, while
// alertSender is whatever alerts() returns at this moment.
viewer::service::ViewerPorts ViewerSubsystems::ports()
{
    viewer::service::ViewerPorts p;
    p.controlHost = this;
    p.eventReception = this;
    p.resetEvents = events_.get();
    p.alertSender = alerts();
    p.popups = popups_;
    p.fullScreen = fullScreen_.get();
    p.emap = this;
    p.eventMonitor = this;
    p.playback = playback_.get();
    p.paneDevices = paneDevices_.get();
    p.ptzCommands = ptzRelay_.get();
    return p;
}

void ViewerSubsystems::setServiceForm(std::function<viewer::service::Form_Service*()> service)
{
    service_ = std::move(service);
}

// ---- Control host ----

void ViewerSubsystems::LoadControlHost()
{
    // A second call keeps the host that already exists.
    if (host_)
        return;
    host_ = std::make_unique<viewer::device::Form_COM>();
    host_->setServiceForm(routes_.get());
    // The kernel control lives on the host; without it the viewer runs without live video.
    kernel_ = std::make_unique<KernelHost>(*host_);
    // The kernel library is loaded from the program folder; on failure kernel_ is reset, so every
    // later kernel_ check sees no kernel, and no playback kernel is made.
    if (kernel_->Load(common::app::AppFolder() / "libdrumvane_nb.so")) {
        host_->setKernel(kernel_.get());
        if (kernel_->control())
            playbackKernel_ = std::make_unique<viewer::playback::DrumvanePlaybackKernel>(*kernel_->control());
    } else {
        kernel_.reset();
    }
    // The real joystick needs a loaded kernel control; without one the no-op joystick keeps the
    // dispatcher usable.
    if (kernel_ && kernel_->control())
        ptzJoystick_ = std::make_unique<viewer::ptz::DrumvanePtzJoystick>(*kernel_->control());
    else
        ptzJoystick_ = std::make_unique<NoJoystick>();
    // The dispatcher sends through the host's command control, which is why UnloadControlHost
    // resets it before the host; its messages are shown as language texts under title text 570 in
    // the current language's box style.
    ptz_ = std::make_unique<viewer::ptz::PtzDispatcher>(
        host_->QuillonCtrl1(), *ptzJoystick_, [](int32_t text) {
            constexpr int32_t kTitleInformation = 570;
            common::login::QtMessageBoxSink().Show(nullptr, Module_PublicFunction::GetLangText(text),
                Module_PublicFunction::GetLangText(kTitleInformation),
                common::login::InfoBoxStyleFor(Module_PublicFunction::CurrentLanguage()));
        });
}

void ViewerSubsystems::SetMyZephyrix()
{
    // Like the other forwarding calls below, this does nothing while no host is loaded.
    if (host_)
        host_->SetMyZephyrix();
}

// The host built its keep-alive list when it loaded, before the recorders were read; this
// rebuilds it from the recorder table the start-up has just loaded.
void ViewerSubsystems::InitKeepAlive()
{
    if (host_)
        host_->initKeepAlive();
}

void ViewerSubsystems::SetProToZephyrix()
{
    if (host_)
        host_->SetProToZephyrix();
}

void ViewerSubsystems::UnloadControlHost()
{
    // The e-map and the event monitor listen to the host and hold kernel connections:
    // they go first.
    if (emap_)
        emap_->Unload();
    // The event monitor goes down here even when no host is loaded, as the e-map does.
    if (eventMonitor_)
        eventMonitor_->Unload();
    if (!host_)
        return;
    playback_->Close(); // the window uses the host's controls and the kernel
    host_->Form_Unload();
    // Reset before the joystick, since the dispatcher holds a reference to it.
    ptz_.reset(); // it sends through the host's command control
    ptzJoystick_.reset();
    playbackKernel_.reset();
    // The kernel was made from *host_, so it and the playback kernel built on its control go
    // before the host.
    kernel_.reset();
    host_.reset();
}

bool ViewerSubsystems::GetGID(int slot)
{
    const auto& servers = Module_DB_Access::KDTList();
    // False without a host, for a slot outside the recorder table, or for a recorder with no
    // address; otherwise the CGI call's result.
    if (!host_ || slot < 0 || static_cast<size_t>(slot) >= servers.size())
        return false;
    const auto& kdt = servers[static_cast<size_t>(slot)];
    if (kdt.sKDT_IP.empty())
        return false;
    return ModuleCGI::GetGID(
        host_->QuillonCtrl1(), kdt.sKDT_IP, kdt.iKDT_HttpPort, kdt.sKDT_UserName, kdt.sKDT_Password);
}

// The command control, the kernel's analytics and event links, the protocol sessions of the
// XML families and the search mode, as the service form's load sets them up.
void ViewerSubsystems::SetUpRecorderServices()
{
    if (!host_)
        return;
    // The command control is initialised and given its timeout before the kernel set-up and the
    // protocol sessions that come after.
    host_->QuillonCtrl1().Initialize();
    host_->QuillonCtrl1().setTimeout(platform::quillon::Quillon::kDefaultTimeoutSeconds);
    if (kernel_)
        SetUpKernelServices(*analytics_, common::app::AppFolder());
    else
        Module_Log::LogError(
            "Form_Service - Form_Load", "no kernel control: analytics and event links are off");
    host_->SetProToZephyrix();
    host_->ScoutwellCtrl1().setSearchMode(2);
}

// Command 25 of an online plain-CGI recorder: result 4 the zone number, result 3 the
// daylight flag.
bool ViewerSubsystems::QueryRecorderTimeZone(int slot, int32_t& zoneNumber, int16_t& summer)
{
    const auto& servers = Module_DB_Access::KDTList();
    if (!host_ || slot < 0 || static_cast<size_t>(slot) >= servers.size())
        return false;
    const auto& kdt = servers[static_cast<size_t>(slot)];
    auto& q = host_->QuillonCtrl1();
    const int handle = q.ExecuteCommand(QString::fromStdString(kdt.sKDT_IP), kdt.iKDT_HttpPort,
        QString::fromStdString(kdt.sKDT_UserName), QString::fromStdString(kdt.sKDT_Password), 1, 25, 1, 1,
        -1);
    // A negative handle means the command could not run; the outputs are left unchanged.
    if (handle < 0)
        return false;
    bool zoneOk = false;
    bool summerOk = false;
    // Both results are trimmed before parsing, so result text " 8" gives 8; text that is not a
    // number makes its ok flag false.
    const int zone = q.GetCommandResult(handle, 4).trimmed().toInt(&zoneOk);
    const int dst = q.GetCommandResult(handle, 3).trimmed().toInt(&summerOk);
    // The request is released before the parse check, so a handle that was obtained is released on
    // both the success and the failure path.
    q.ReleaseRequest(0, handle);
    if (!zoneOk || !summerOk)
        return false;
    zoneNumber = zone;
    summer = static_cast<int16_t>(dst);
    return true;
}

void ViewerSubsystems::StartDeviceSearch()
{
    if (host_)
        host_->ScoutwellCtrl1().Search();
}

std::string ViewerSubsystems::DeviceAddress(int32_t d)
{
    // A negative device index returns an empty address without asking the search control.
    if (!host_ || d < 0)
        return {};
    return host_->ScoutwellCtrl1().GetDeviceAddress(d).toStdString();
}

// ---- Tables ----

void ViewerSubsystems::LoadAnalyticsSettings()
{
    // These loaders fill the shared tables in Module_DB_Access; their results are not checked
    // here, unlike the e-map loaders below.
    Module_DB_Access::GetMDROI();
    Module_DB_Access::GetOBLossROI();
    Module_DB_Access::GetTripWireROI();
    Module_DB_Access::GetEventInfo();
}

void ViewerSubsystems::LoadEventHandling()
{
    Module_DB_Access::GetEventHandling();
}

void ViewerSubsystems::LoadEMapGroups()
{
    // A table that cannot be read is only logged, and start-up goes on.
    if (!Module_DB_Access::GetEMapGroup())
        Module_Log::LogError("ViewerSubsystems - LoadEMapGroups", "the EMapGroup table cannot be read");
}

void ViewerSubsystems::LoadEMapIcons()
{
    if (!Module_DB_Access::GetEMapIconEx())
        Module_Log::LogError("ViewerSubsystems - LoadEMapIcons", "the EMapIcon table cannot be read");
}

// ---- E-map window ----

void ViewerSubsystems::OpenEMap()
{
    // The monitor is made once, with a lambda that builds its context; the lambda reads host_ when
    // it runs, and the event listeners are null if no host is loaded then.
    if (!emap_)
        emap_ = std::make_unique<viewer::emap::EMapMonitor>([this] {
            viewer::emap::EMapContext c;
            c.clock = &common::time::TheSystemClock();
            c.kernel = [] { return viewer::live::HostLiveKernel(); };
            c.events = host_ ? &host_->eventListeners() : nullptr;
            c.appFolder = common::app::AppFolder();
            c.database = Module_DB_Access::DatabaseFile();
            c.databaseKey = platform::db::DatabasePassword();
            c.loginGroup = viewer::service::LoginGroupIndex();
            c.systemLog = [](const QString& text) {
                Module_DB_Access::SaveSystemLog(
                    static_cast<int32_t>(common::time::TheSystemClock().wallSeconds()),
                    common::app::LoginUserName(), text.toStdString());
            };
            // The e-map's monitor from the screen layout; past the last monitor, the first.
            const auto& monitors = Module_GetMonitorInfo::MonitorList();
            const int m = Module_DB_Access::ScreenLayoutInfo().Form_EMapView;
            if (!monitors.empty() && m >= 1) {
                // For example, with 3 monitors a layout value of 2 picks monitors[1] and 5 picks
                // monitors[0]; a value below 1, or no monitors, leaves c.monitor unset.
                const auto& r
                    = monitors[m > static_cast<int>(monitors.size()) ? 0 : static_cast<size_t>(m - 1)];
                c.monitor = QRect(r.Left, r.Top, r.Width, r.Height);
            }
            return c;
        });
    // Opened on every call, including when the monitor already exists.
    emap_->Open();
}

// ---- Event monitor ----

void ViewerSubsystems::OpenEventMonitor()
{
    if (!eventMonitor_)
        eventMonitor_ = std::make_unique<viewer::events::EventMonitorHost>([this] {
            viewer::events::EventMonitorContext c;
            c.clock = &common::time::TheSystemClock();
            c.kernel = [] { return viewer::live::HostLiveKernel(); };
            c.playTime = [this](platform::tessaline::Tessaline& video) {
                // Play time is 0 while no playback kernel is loaded.
                return playbackKernel_ ? playbackKernel_->GetCurrentPlayTime(video) : 0;
            };
            // The event monitor gets a null command control if no host is loaded.
            c.control = host_ ? &host_->QuillonCtrl1() : nullptr;
            c.recorders
                = [] { return std::span<const Module_DB_Access::KDTInfo>(Module_DB_Access::KDTList()); };
            c.currentEvents = []() -> const viewer::device::CurrentEventList& {
                return viewer::device::MyCurrentEventList();
            };
            c.registerNotify = [this](viewer::device::EventListWindow* w) {
                if (host_)
                    host_->proRegistEventNotify(w);
            };
            c.unregisterNotify = [this](viewer::device::EventListWindow* w) {
                if (host_)
                    host_->proUnRegistEventNotify(w);
            };
            c.allowed = [](int server, int channel, int right) {
                // The server, channel and right are narrowed to int16_t for the privilege check.
                return Module_PublicFunction::CheckPrivilege(viewer::service::LoginGroupIndex(),
                    static_cast<int16_t>(server), static_cast<int16_t>(channel), static_cast<int16_t>(right));
            };
            const int16_t user = viewer::service::LoginUserIndex();
            const auto& users = Module_DB_Access::UserList();
            // The contact is filled only when the login user index falls inside the user table.
            if (user >= 0 && static_cast<size_t>(user) < users.size())
                c.contact
                    = viewer::events::EventMonitorRows::Contact { users[static_cast<size_t>(user)].sUser,
                          users[static_cast<size_t>(user)].sPhone };
            c.systemLog = [](const QString& text) {
                Module_DB_Access::SaveSystemLog(
                    static_cast<int32_t>(common::time::TheSystemClock().wallSeconds()),
                    common::app::LoginUserName(), text.toStdString());
            };
            c.message = [](int text, int title) {
                common::login::QtMessageBoxSink().Show(nullptr, Module_PublicFunction::GetLangText(text),
                    Module_PublicFunction::GetLangText(title),
                    common::login::InfoBoxStyleFor(Module_PublicFunction::CurrentLanguage()));
            };
            c.appFolder = common::app::AppFolder();
            c.playIndex = viewer::service::EventMonitorVideoId;
            // The monitor the screen layout names; past the last monitor, the first.
            std::vector<viewer::events::EventMonitorLayout::Rect> monitors;
            for (const auto& r : Module_GetMonitorInfo::MonitorList())
                monitors.push_back({ r.Left, r.Top, r.Width, r.Height });
            const auto m = viewer::events::EventMonitorLayout::MonitorFor(
                Module_DB_Access::ScreenLayoutInfo().Form_EventMonitor, monitors, {});
            c.monitor = QRect(m.left, m.top, m.width, m.height);
            // The open flag is set when the context is built, and the closed callback clears it
            // again.
            viewer::service::WindowOpenFlags()[viewer::service::kEventMonitor] = true;
            c.closed = [] { viewer::service::WindowOpenFlags()[viewer::service::kEventMonitor] = false; };
            return c;
        });
    // Called on every request, whether the host was just made or already existed.
    eventMonitor_->OpenEventMonitor();
}

} // namespace viewer::startup
