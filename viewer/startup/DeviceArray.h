#pragma once
// The start-up's filling of the device array (common/util/DeviceArray.h) from the server table.
#include "common/db/KDTInfo.h"
#include "common/util/DeviceArray.h"

#include <span>
#include <vector>

namespace viewer::startup {

using Module_PublicFunction::DeviceArrayRec;
using Module_PublicFunction::ExistNVRInNVRArray;
using Module_PublicFunction::MyDeviceArray;

// The array for the server slots in slot order; one unused entry when none is configured.
std::vector<DeviceArrayRec> GetDeviceArrayInfo(std::span<const Module_DB_Access::KDTInfo> servers);

} // namespace viewer::startup
