#pragma once
// One entry per distinct recorder endpoint (address, HTTP port and device type together),
// built at start-up from the server table.
#include "common/db/KDTInfo.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace viewer::startup {

struct DeviceArrayRec {
    int16_t iServer = -1; // -1 marks an unused entry
    std::string sDeviceType;
    std::string sIP;
    int32_t iHttpPort = 0;
    int16_t iMaxChannel = 0;
    // Kept by the record synchronisation of event reception.
    int32_t lSyncReplyTime = 0;
    int16_t iSyncValue = 0;
    int32_t lStatus = 0;
    int32_t lRequest = 0;
    int32_t lResponseTime = 0;
};

std::vector<DeviceArrayRec>& MyDeviceArray();

// The array for the server slots in slot order; one unused entry when none is configured.
std::vector<DeviceArrayRec> GetDeviceArrayInfo(std::span<const Module_DB_Access::KDTInfo> servers);

// True when an entry has the same address and device type (exact) and HTTP port.
bool ExistNVRInNVRArray(std::span<const DeviceArrayRec> devices, std::string_view ip, int32_t httpPort,
    std::string_view deviceType);

} // namespace viewer::startup
