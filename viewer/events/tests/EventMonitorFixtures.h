#pragma once
// Small fixtures of the event monitor tests: an event record and the slot of a simulated
// recorder on loopback with two channels.
#include "common/db/KDTInfo.h"
#include "viewer/device/DeviceRecords.h"

#include <cstdint>
#include <string>

namespace viewer::events::test {

inline device::CurrentEventRec Event(int16_t server, int16_t channel, int32_t time, int16_t type = 8193)
{
    device::CurrentEventRec e;
    e.iServer = server;
    e.iChannel = channel;
    e.iEventType = type;
    e.lTime = time;
    return e;
}

inline Module_DB_Access::KDTInfo SimRecorderSlot(int port, const std::string& type, bool reachable = true)
{
    Module_DB_Access::KDTInfo k;
    k.sKDT_IP = "127.0.0.1";
    k.iKDT_HttpPort = port;
    k.sKDT_UserName = "admin";
    k.sKDT_Password = "admin";
    k.sKDT_DeviceType = type;
    k.iKDT_Maxchannel = 2;
    k.sSub_CH_IP[0] = k.sSub_CH_IP[1] = "127.0.0.1";
    k.iSub_ChannelID[0] = 1;
    k.iSub_ChannelID[1] = 2;
    k.bKDT_N_EventSupport = true;
    k.bKDT_Reachable = reachable;
    return k;
}

} // namespace viewer::events::test
