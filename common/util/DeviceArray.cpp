/*
 * Holds the program's single device array as a function-local static and searches a device array
 * for an entry in use that matches an endpoint.
 */
#include "common/util/DeviceArray.h"

namespace Module_PublicFunction {

std::vector<DeviceArrayRec>& MyDeviceArray()
{
    // Created on the first call with one default entry, whose iServer of -1 marks it unused.
    static std::vector<DeviceArrayRec> devices(1);
    return devices;
}

bool ExistNVRInNVRArray(std::span<const DeviceArrayRec> devices, std::string_view ip, int32_t httpPort,
    std::string_view deviceType)
{
    for (const auto& d : devices)
        if (d.iServer >= 0 && d.sIP == ip && d.sDeviceType == deviceType && d.iHttpPort == httpPort)
            return true;
    return false;
}

bool ExistNVRInNVRArray(std::string_view ip, int32_t httpPort, std::string_view deviceType)
{
    return ExistNVRInNVRArray(MyDeviceArray(), ip, httpPort, deviceType);
}

} // namespace Module_PublicFunction
