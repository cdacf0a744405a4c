#pragma once
// What the service form and the start-up call in subsystems that are built elsewhere: the
// control host (kernel, command, protocol and search controls), the alert sender, the
// pop-ups, the analytics and e-map tables, the other start windows and the decoder
// console. Each member does nothing until its subsystem plugs in (derive and override);
// every default is the behaviour of "nothing configured, nothing queued".
#include <QString>
#include <cstdint>
#include <string>

namespace viewer::service {

class SubsystemHooks {
public:
    virtual ~SubsystemHooks() = default;

    // ---- Control host Form_COM ----
    virtual void LoadControlHost() { }
    virtual void SetMyZephyrix() { }
    virtual void InitKeepAlive() { }
    virtual void SetProToZephyrix() { }
    // Form_COM.Form_Unload: the kernel's Shutdown and analytics release, controls closed.
    virtual void UnloadControlHost() { }
    // The service form's recorder set-up: CGI control, motion grids, analytics start,
    // event links, FrameRateNotifyInterval and the search mode.
    virtual void SetUpRecorderServices() { }
    // ModuleCGI.GetGID of a server slot (2 s, synchronous): the recorder answered "OK".
    virtual bool GetGID(int /*slot*/) { return false; }
    // The time-zone query of an online "KDT" recorder: number and daylight flag, or false.
    virtual bool QueryRecorderTimeZone(int /*slot*/, int32_t& /*zoneNumber*/, int16_t& /*summer*/)
    {
        return false;
    }
    // A device search on the search control (Scoutwell.Search).
    virtual void StartDeviceSearch() { }
    // The address of device d of the last search result; empty when it cannot be read.
    virtual std::string DeviceAddress(int32_t /*d*/) { return {}; }

    // ---- Tables the start-up loads for other subsystems ----
    virtual void LoadAnalyticsSettings() { } // MotionROI, ObjectLossROI, TripwireLine, analytics settings
    virtual void LoadEventHandling() { }
    virtual void LoadEMapGroups() { }
    virtual void LoadEMapIcons() { }

    // ---- Alert sender Form_SendEvent and event reception ----
    virtual void LoadSendEvent() { }
    virtual void UnloadSendEvent() { }
    // RunEventAction for System Start (13) and System Stop (14).
    virtual void RunEventAction(int16_t /*action*/, int32_t /*channel*/, const QString& /*text*/) { }
    virtual void DisableSendTimer() { }
    virtual int SendQueueItemCount() { return 0; }
    virtual void CheckNeedToSend() { }
    virtual int SendsInProgress() { return 0; }
    virtual void SendMotionTriggers() { }
    virtual void ManualRecordKeepAlive() { }
    // Hands the oldest queued event to the registered windows.
    virtual void DispatchOldestEvent() { }
    virtual void ReleaseEventQueues() { }
    virtual void ClearRegisteredEventWindows() { }
    // System mode's 16 hidden pop-ups, and their unload at shutdown.
    virtual void LoadHiddenPopups() { }
    virtual void UnloadPopups() { }

    // ---- Start windows and per-user tables of other windows ----
    virtual void CreateFullScreenWindows(int16_t /*count*/) { }
    virtual void CreateVideoWallWindows(int16_t /*count*/) { }
    virtual void ReleaseWindowObjects() { }
    virtual void OpenEMap() { }
    virtual void OpenEventMonitor() { }
    virtual void OpenFullScreen(int16_t /*index*/, int16_t /*seqMode*/) { }
    virtual void OpenPlayBack() { }
    virtual void OpenDecoderConsole() { }
    virtual void OpenVideoWalls() { } // walls, console and the wall sequence (edition)
    virtual void AfterMainViewerReopened() { } // RefreshResetList and the walls of system mode's end

    // ---- Decoder console ----
    enum class ConsoleState { NotLoaded, Running, ShuttingDown };
    virtual ConsoleState DecoderConsoleState() { return ConsoleState::NotLoaded; }
    virtual void ForceDecoderConsoleShutdown() { }
};

// Starts another program of the application folder (the set-up program).
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    virtual bool Start(const std::string& program) = 0;
};

// Detached, with no arguments.
class DetachedLauncher : public ProgramLauncher {
public:
    bool Start(const std::string& program) override;
};

} // namespace viewer::service
