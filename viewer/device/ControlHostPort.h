#pragma once
// What the start-up and the service form ask of the control host: its load and unload, the
// protocol sessions and keep-alive, the recorders' services, and the device search.
// The defaults are a viewer without a control host.
#include <cstdint>
#include <string>

namespace viewer::device {

class Form_COM;

class ControlHostPort {
public:
    virtual ~ControlHostPort() = default;
    virtual void LoadControlHost() { }
    virtual void SetMyZephyrix() { }
    virtual void InitKeepAlive() { }
    virtual void SetProToZephyrix() { }
    // The kernel's Shutdown and analytics release, controls closed.
    virtual void UnloadControlHost() { }
    // CGI control, motion grids, analytics start, event links, FrameRateNotifyInterval and
    // the search mode.
    virtual void SetUpRecorderServices() { }
    // ModuleCGI.GetGID of a server slot (2 s, synchronous): the recorder answered "OK".
    virtual bool GetGID(int /*slot*/) { return false; }
    // The time-zone query of an online "KDT" recorder: number and daylight flag, or false.
    virtual bool QueryRecorderTimeZone(int /*slot*/, int32_t& /*zoneNumber*/, int16_t& /*summer*/)
    {
        return false;
    }
    virtual void StartDeviceSearch() { }
    // The loaded control host, with which windows register for the current-event list.
    virtual Form_COM* LoadedHost() { return nullptr; }
    // The address of device d of the last search result; empty when it cannot be read.
    virtual std::string DeviceAddress(int32_t /*d*/) { return {}; }
};

} // namespace viewer::device
