// First: its record has a member named like a Qt keyword macro.
#include "common/emapdb/EMap.h"

#include "viewer/startup/ViewerSubsystems.h"

#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/app/AppGlobals.h"
#include "common/db/Globals.h"
#include "common/devicecmd/ModuleCGI.h"
#include "common/eventdb/EventHandling.h"
#include "common/log/Module_Log.h"
#include "common/time/Clock.h"
#include "platform/scoutwell/Scoutwell.h"
#include "viewer/device/Form_COM.h"
#include "viewer/events/AlertSenderService.h"
#include "viewer/playback/DrumvanePlaybackKernel.h"
#include "viewer/playback/PlaybackWindowHost.h"
#include "viewer/service/SessionGlobals.h"
#include "viewer/startup/ControlHostRoutes.h"
#include "viewer/startup/KernelHost.h"

namespace viewer::startup {

ViewerSubsystems::ViewerSubsystems()
    : routes_(std::make_unique<ControlHostRoutes>([this] { return service_ ? service_() : nullptr; }))
    , alerts_(std::make_unique<viewer::events::AlertSenderService>(common::time::TheSystemClock()))
    , playback_(std::make_unique<viewer::playback::PlaybackWindowHost>([this] { return host_.get(); },
          [this] { return playbackKernel_.get(); }, [] { return viewer::service::LoginGroupIndex(); }))
{
}

// The host shuts the kernel down while both live; then the kernel goes (it calls into the
// host), then the host, which still holds the routes.
ViewerSubsystems::~ViewerSubsystems()
{
    UnloadControlHost();
}

viewer::service::ViewerPorts ViewerSubsystems::ports()
{
    viewer::service::ViewerPorts p;
    p.controlHost = this;
    p.eventReception = this;
    p.emap = this;
    p.alertSender = alerts_.get();
    p.playback = playback_.get();
    return p;
}

void ViewerSubsystems::setServiceForm(std::function<viewer::service::Form_Service*()> service)
{
    service_ = std::move(service);
}

// ---- Control host ----

void ViewerSubsystems::LoadControlHost()
{
    if (host_)
        return;
    host_ = std::make_unique<viewer::device::Form_COM>();
    host_->setServiceForm(routes_.get());
    // The kernel control lives on the host; without it the viewer runs without live video.
    kernel_ = std::make_unique<KernelHost>(*host_);
    if (kernel_->Load(common::app::AppFolder() / "libdrumvane_nb.so")) {
        host_->setKernel(kernel_.get());
        if (kernel_->control())
            playbackKernel_ = std::make_unique<viewer::playback::DrumvanePlaybackKernel>(*kernel_->control());
    } else {
        kernel_.reset();
    }
}

void ViewerSubsystems::SetMyZephyrix()
{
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
    if (!host_)
        return;
    playback_->Close(); // the window uses the host's controls and the kernel
    host_->Form_Unload();
    playbackKernel_.reset();
    kernel_.reset();
    host_.reset();
}

bool ViewerSubsystems::GetGID(int slot)
{
    const auto& servers = Module_DB_Access::KDTList();
    if (!host_ || slot < 0 || static_cast<size_t>(slot) >= servers.size())
        return false;
    const auto& kdt = servers[static_cast<size_t>(slot)];
    if (kdt.sKDT_IP.empty())
        return false;
    return ModuleCGI::GetGID(
        host_->QuillonCtrl1(), kdt.sKDT_IP, kdt.iKDT_HttpPort, kdt.sKDT_UserName, kdt.sKDT_Password);
}

void ViewerSubsystems::StartDeviceSearch()
{
    if (host_)
        host_->ScoutwellCtrl1().Search();
}

std::string ViewerSubsystems::DeviceAddress(int32_t d)
{
    if (!host_ || d < 0)
        return {};
    return host_->ScoutwellCtrl1().GetDeviceAddress(d).toStdString();
}

// ---- Tables ----

void ViewerSubsystems::LoadAnalyticsSettings()
{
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
    if (!Module_DB_Access::GetEMapGroup())
        Module_Log::LogError("ViewerSubsystems - LoadEMapGroups", "the EMapGroup table cannot be read");
}

void ViewerSubsystems::LoadEMapIcons()
{
    if (!Module_DB_Access::GetEMapIconEx())
        Module_Log::LogError("ViewerSubsystems - LoadEMapIcons", "the EMapIcon table cannot be read");
}

} // namespace viewer::startup
