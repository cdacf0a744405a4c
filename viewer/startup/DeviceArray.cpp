/*
 * Builds the device array from the server table: each server with an IP that is not already listed
 * with the same IP, HTTP port and device type gets one entry.
 */
#include "viewer/startup/DeviceArray.h"

namespace viewer::startup {

std::vector<DeviceArrayRec> GetDeviceArrayInfo(std::span<const Module_DB_Access::KDTInfo> servers)
{
    std::vector<DeviceArrayRec> out(1);
    for (size_t s = 0; s < servers.size(); ++s) {
        const auto& k = servers[s];
        if (k.sKDT_IP.empty() || ExistNVRInNVRArray(out, k.sKDT_IP, k.iKDT_HttpPort, k.sKDT_DeviceType))
            continue;
        // The first accepted server fills the initial entry while its iServer is negative; each
        // later one appends a new entry.
        if (out.back().iServer >= 0)
            out.emplace_back();
        DeviceArrayRec& r = out.back();
        // iServer keeps the slot index in the server table, so skipped servers leave gaps in the
        // numbers, not shifts.
        r.iServer = static_cast<int16_t>(s);
        r.sDeviceType = k.sKDT_DeviceType;
        r.sIP = k.sKDT_IP;
        r.iHttpPort = k.iKDT_HttpPort;
        r.iMaxChannel = k.iKDT_Maxchannel;
    }
    return out;
}

} // namespace viewer::startup
