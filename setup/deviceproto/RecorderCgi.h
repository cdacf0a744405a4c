#pragma once
// The plain CGI requests the set-up program sends to recorders of the "KDT" family (and the
// login and capability checks every detection starts with), each one synchronous call of
// ModuleCGI::SendCGIRequest on the control host's CGI command control.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::quillon {
class Quillon;
}

namespace ModuleCGI {

using platform::quillon::Quillon;

// The device a request goes to.
struct CgiTarget {
    std::string address;
    int32_t port = 80;
    std::string user;
    std::string password;
};

struct KDTCapability {
    std::string sModelName, sBrand, sFirmwareVersion;
    int16_t iMaxChannelSupport = 0, iMaxHDSupport = 0;
    bool bCMSSupport = false;
    std::string sDeviceType;
    bool bCustomEventSupport = false;
};

inline constexpr int32_t kLoginRefused = 401;
inline constexpr int32_t kLoginAccepted = 1;
inline constexpr int32_t kLoginNoAnswer = 404;

// Text values of a query are percent-encoded; the password is never logged.
std::string GetKDTCameraDetect(Quillon& control, const CgiTarget& to, std::string_view cameraAddress,
    int32_t cameraPort, std::string_view cameraUser, std::string_view cameraPassword, std::string_view brand,
    int32_t timeout_s = 180);
std::string GetKDTCameraDetectByCH(Quillon& control, const CgiTarget& to, std::string_view cameraAddress,
    int32_t cameraPort, std::string_view cameraUser, std::string_view cameraPassword, int16_t channel,
    std::string_view brand, int32_t timeout_s = 60);
std::string GetKDTCameraSearch(Quillon& control, const CgiTarget& to, int32_t timeout_s);
std::string GetKDTCameraSearch(Quillon& control, const CgiTarget& to);
std::string GetKDTFirmwareVersion(Quillon& control, const CgiTarget& to);
// 401 for a refused account (the device's 401, or the control's -162), 1 for an answer,
// 404 for none; the answer is handed back.
int32_t CheckKDTLogin(Quillon& control, const CgiTarget& to, std::string& answer);
// The operator text of a login result: 44, 221 or 7; 0 for an accepted login.
int32_t LoginResultText(int32_t result);
// parameters are built by the caller (number lists, already encoded names); the kdt value
// is percent-encoded.
std::string SetKDTBasicEvent(
    Quillon& control, const CgiTarget& to, std::string parameters, std::string_view kdt);
std::string GetKDTBasicEvent(Quillon& control, const CgiTarget& to);
std::string SetKDTCustomEvent(
    Quillon& control, const CgiTarget& to, std::string_view parameters, int32_t wait);
int32_t GetKDTPresetSeqDwell(Quillon& control, const CgiTarget& to, int16_t channel);
bool SetKDTPresetSeqDwell(Quillon& control, const CgiTarget& to, int16_t channel, int32_t dwell);
bool SetKDTPresetSeqList(Quillon& control, const CgiTarget& to, int16_t channel, std::string_view list);
std::string GetKDTCameraImage(Quillon& control, const CgiTarget& to, int16_t channel);
std::string GetKDTCameraPTZ(Quillon& control, const CgiTarget& to, int16_t channel);
std::string GetKDTCameraOnvif(Quillon& control, const CgiTarget& to, int16_t channel);
// 1 when read into cap, -1 when the answer does not start with "OK" or a number is unreadable.
int32_t GetKDTCapability(Quillon& control, const CgiTarget& to, KDTCapability& cap);

// The answer readers, apart so they can be tested and fuzzed without a device.
int32_t ReadLoginAnswer(const std::string& answer, int32_t controlCode);
int32_t ReadCapabilityAnswer(std::string_view answer, KDTCapability& cap);
int32_t ReadPresetSeqDwell(std::string_view answer);
bool StartsWithOk(std::string_view answer);
// The query encoding of one text value.
std::string QueryValue(std::string_view text);

} // namespace ModuleCGI

namespace Module_PublicFunction {
// The family word of a reported device type: "KDT", "OrlaqPro" or "KDT856".
std::string GetsDeviceType(std::string_view deviceType, int16_t maxHdSupport);
} // namespace Module_PublicFunction
