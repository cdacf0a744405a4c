#pragma once
// The ports the main viewer calls: the service form's commands and session, the reset
// alarms, and the windows its menus and monitor grid open. Each left empty does nothing.
#include "viewer/decoder/DecoderConsole.h"
#include "viewer/emap/EMapWindow.h"
#include "viewer/events/EventMonitorWindow.h"
#include "viewer/events/ResetEvents.h"
#include "viewer/fullscreen/FullScreenWindows.h"
#include "viewer/live/PaneToolDevices.h"
#include "viewer/playback/PlaybackWindow.h"
#include "viewer/ptz/PtzCommandPort.h"
#include "viewer/service/Port.h"
#include "viewer/service/ServiceCommands.h"
#include "viewer/service/Session.h"
#include "viewer/videowall/VideoWalls.h"

namespace viewer::main {

struct MainViewerPorts {
    service::ServiceCommands* service = nullptr;
    service::Session* session = nullptr;
    events::ResetEvents* resetEvents = nullptr;
    events::EventMonitorWindow* eventMonitor = nullptr;
    playback::PlaybackWindow* playback = nullptr;
    emap::EMapWindow* emap = nullptr;
    videowall::VideoWalls* videoWalls = nullptr;
    decoder::DecoderConsole* decoderConsole = nullptr;
    fullscreen::FullScreenWindows* fullScreen = nullptr;
    live::PaneToolDevices* paneDevices = nullptr; // the pane tools' device requests
    ptz::PtzCommandPort* ptzCommands = nullptr; // the PTZ sender; none sends nothing

    service::ServiceCommands& Service() const { return service::OrNone(service); }
    service::Session& CurrentSession() const { return service::OrNone(session); }
    events::ResetEvents& Resets() const { return service::OrNone(resetEvents); }
    events::EventMonitorWindow& EventMonitor() const { return service::OrNone(eventMonitor); }
    playback::PlaybackWindow& Playback() const { return service::OrNone(playback); }
    emap::EMapWindow& EMap() const { return service::OrNone(emap); }
    videowall::VideoWalls& Walls() const { return service::OrNone(videoWalls); }
    decoder::DecoderConsole& Decoder() const { return service::OrNone(decoderConsole); }
    fullscreen::FullScreenWindows& FullScreen() const { return service::OrNone(fullScreen); }
    live::PaneToolDevices& PaneDevices() const { return service::OrNone(paneDevices); }
};

} // namespace viewer::main
