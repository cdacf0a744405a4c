#pragma once
// The device array: one entry per distinct recorder endpoint (address, HTTP port and device
// type together), built at start-up from the server table and kept up to date by the record
// synchronisation. One array per program, used on the user-interface thread only.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Module_PublicFunction {

struct DeviceArrayRec {
    int16_t iServer = -1; // server index of the first slot with this endpoint; -1 unused
    std::string sDeviceType;
    std::string sIP;
    int32_t iHttpPort = 0;
    int16_t iMaxChannel = 0;
    // Kept by the record synchronisation.
    int64_t lSyncReplyTime = 0; // seconds since 1970 UTC of the last record-sync answer
    int16_t iSyncPending = 0; // 1 while a record-sync request of the recorder is pending
    int32_t lSyncStatus = 0; // negative after a failed request, counted up to 0 by answers
    int32_t lRequest = 0;
    int32_t lResponseTime = 0; // seconds the last answer took, 0 .. 60
};

// Starts as one unused entry.
std::vector<DeviceArrayRec>& MyDeviceArray();

// True when an entry in use has the same address and device type (exact) and HTTP port.
bool ExistNVRInNVRArray(std::span<const DeviceArrayRec> devices, std::string_view ip, int32_t httpPort,
    std::string_view deviceType);
// The same over MyDeviceArray.
bool ExistNVRInNVRArray(std::string_view ip, int32_t httpPort, std::string_view deviceType);

} // namespace Module_PublicFunction
