/*
 * Collects a pointer to each feature port in one struct, every one null until the start-up plugs
 * it in; the struct never deletes them. Each accessor goes through OrNone, which returns the
 * plugged object or a single static default-constructed instance of that port's class, so callers
 * can call members without testing for null. That fallback instance is shared by every caller
 * asking for the same port class, so the port's defaults must stay stateless for this to hold.
 */
#pragma once
// Every port the viewer's features meet through, plugged in one place at start-up
// (viewer/startup/ViewerSubsystems). A port left empty does nothing: its accessor answers
// with the port's own defaults.
#include "viewer/decoder/DecoderConsole.h"
#include "viewer/device/ControlHostPort.h"
#include "viewer/emap/EMapWindow.h"
#include "viewer/events/AlertSender.h"
#include "viewer/events/EventMonitorWindow.h"
#include "viewer/events/EventReception.h"
#include "viewer/events/ResetEvents.h"
#include "viewer/fullscreen/FullScreenWindows.h"
#include "viewer/fullscreen/Popups.h"
#include "viewer/live/PaneToolDevices.h"
#include "viewer/playback/PlaybackWindow.h"
#include "viewer/ptz/PtzCommandPort.h"
#include "viewer/service/Port.h"
#include "viewer/videowall/VideoWalls.h"

namespace viewer::service {

struct ViewerPorts {
    device::ControlHostPort* controlHost = nullptr;
    events::AlertSender* alertSender = nullptr;
    events::EventReception* eventReception = nullptr;
    events::ResetEvents* resetEvents = nullptr;
    events::EventMonitorWindow* eventMonitor = nullptr;
    fullscreen::FullScreenWindows* fullScreen = nullptr;
    fullscreen::Popups* popups = nullptr;
    emap::EMapWindow* emap = nullptr;
    playback::PlaybackWindow* playback = nullptr;
    videowall::VideoWalls* videoWalls = nullptr;
    decoder::DecoderConsole* decoderConsole = nullptr;
    // paneDevices and ptzCommands have no accessor below, so whoever reads these two fields gets
    // the raw pointer and must test it for null.
    live::PaneToolDevices* paneDevices = nullptr;
    ptz::PtzCommandPort* ptzCommands = nullptr; // none: the PTZ panel sends nothing

    // The accessors are const because they do not change the struct; the port they return is still
    // mutable.
    device::ControlHostPort& ControlHost() const { return OrNone(controlHost); }
    events::AlertSender& Alerts() const { return OrNone(alertSender); }
    events::EventReception& Reception() const { return OrNone(eventReception); }
    events::ResetEvents& Resets() const { return OrNone(resetEvents); }
    events::EventMonitorWindow& EventMonitor() const { return OrNone(eventMonitor); }
    fullscreen::FullScreenWindows& FullScreen() const { return OrNone(fullScreen); }
    fullscreen::Popups& PopupWindows() const { return OrNone(popups); }
    emap::EMapWindow& EMap() const { return OrNone(emap); }
    playback::PlaybackWindow& Playback() const { return OrNone(playback); }
    videowall::VideoWalls& Walls() const { return OrNone(videoWalls); }
    decoder::DecoderConsole& Decoder() const { return OrNone(decoderConsole); }
};

} // namespace viewer::service
