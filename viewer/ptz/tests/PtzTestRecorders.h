#pragma once
// The two recorders the PTZ tests steer on one simulated device: an XML-family recorder and
// a command recorder, both reachable, logged in as admin, with one channel bound to a camera.
#include "common/db/Globals.h"

#include <cstddef>
#include <cstdint>

namespace viewer::ptz::test {

inline void PointPtzRecorders(int xmlSlot, int commandSlot, int32_t httpPort, int channel, int16_t camera)
{
    auto& kdt = Module_DB_Access::KDTList();
    for (int s : { xmlSlot, commandSlot }) {
        auto& k = kdt[static_cast<std::size_t>(s)];
        k = {};
        k.sKDT_IP = "127.0.0.1";
        k.iKDT_HttpPort = httpPort;
        k.sKDT_UserName = k.sKDT_Password = "admin";
        k.iSub_ChannelID[static_cast<std::size_t>(channel)] = camera;
        k.bKDT_Reachable = true;
    }
    kdt[static_cast<std::size_t>(xmlSlot)].sKDT_DeviceType = "OrlaqPro";
    kdt[static_cast<std::size_t>(commandSlot)].sKDT_DeviceType = "KDT";
}

} // namespace viewer::ptz::test
