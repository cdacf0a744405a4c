#pragma once
// Service information (4100), time setting (35844), capabilities (40965) and the reload
// (40963) of a recorder of the XML families. The two records belong to the detection that
// fills them; it clears them when it starts, so one recorder's values never reach the next.
#include <cstdint>
#include <string>
#include <string_view>

namespace Module_XML {

struct ServiceInfoRecord {
    int32_t lTimeZone = 0;
    std::string sName;
    int32_t lHTTPPort = 0;
    int32_t lPort = 0;
    bool bDSTEnable = false;
    int16_t iSummerTime = 0;
};

struct DeviceCapRecord {
    int16_t iMaxChSupport = 0;
    std::string sBrand, sModel, sURL, sCMDVersion, sInternalModel, sInternalVersion, sDeviceType;
    int32_t lInputPort = 0;
    int32_t lOutputPort = 0;
};

// What one detection reads; begin() empties both records.
struct DetectionRecords {
    ServiceInfoRecord serviceInfo;
    DeviceCapRecord deviceCap;
    void begin() { *this = {}; }
};

std::string Get_ServiceInfo_XML();
std::string Get_TimeSetting_XML();
std::string Get_DeviceCap_XML();
std::string Reload_Config_XML(int16_t type);

// 1 when every child of RESPONSE was read, 0 when the text is no document, -1 when there
// is no RESPONSE or a number cannot be read (earlier fields stay stored).
int32_t Load_ServiceInfo_XML(std::string_view reply, ServiceInfoRecord& info);
int32_t Load_TimeSetting_XML(std::string_view reply, ServiceInfoRecord& info);
int32_t Load_DeviceCap_XML(std::string_view reply, DeviceCapRecord& cap);

// True when the capability record's command version is at least the given one ("1.4" >= 1.4).
bool CmdVersionAtLeast(const DeviceCapRecord& cap, double version);

} // namespace Module_XML
