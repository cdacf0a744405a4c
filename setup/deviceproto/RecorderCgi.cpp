/*
 * Builds the CGI query paths for "KDT" recorders and sends each one through the local get helper,
 * which passes the target's address, port and credentials to SendCGIRequest. Text values put into
 * queries go through QueryValue; channel numbers and ports are written as decimals. The answer
 * readers (ReadLoginAnswer, ReadCapabilityAnswer, ReadPresetSeqDwell, StartsWithOk) turn
 * plain-text answers into codes or records and do no I/O. GetsDeviceType maps a reported device
 * type to a family word.
 */
#include "setup/deviceproto/RecorderCgi.h"

#include "common/devicecmd/ModuleCGI.h"
#include "common/devicecmd/XmlReply.h"
#include "common/log/Module_Log.h"
#include "platform/quillon/FormEncoding.h"
#include "platform/quillon/QuillonCodes.h"

#include <cctype>
#include <functional>

namespace ModuleCGI {
namespace {

// Timeout used by most requests here; the capability probe uses the 2-second one below.
constexpr int32_t kTimeout_s = 60;
constexpr int32_t kCapabilityTimeout_s = 2;

// When code is given, it receives the control's result code, which the search and login callers
// inspect.
std::string get(Quillon& control, const CgiTarget& to, const std::string& path, int32_t timeout_s,
    int32_t wait = 1, int32_t* code = nullptr)
{
    return SendCGIRequest(
        control, to.address, to.port, to.user, to.password, path, {}, timeout_s, "-", wait, 1, false, code);
}

// Address, user and password are percent-encoded; the port is added as a plain number.
std::string detectQuery(
    std::string_view address, int32_t port, std::string_view user, std::string_view password)
{
    return "/system/detectcam.cgi?ipaddr=" + QueryValue(address) + "&httpport=" + std::to_string(port)
        + "&username=" + QueryValue(user) + "&password=" + QueryValue(password);
}

// For example, channel 3 with ".ptz" gives "/param.cgi?action=get&group=camera_c3.ptz".
std::string group(int16_t channel, std::string_view name)
{
    return "/param.cgi?action=get&group=camera_c" + std::to_string(channel) + std::string(name);
}

// True when "401" appears with no digit directly before or after it. "HTTP 401" counts; "14010"
// does not. Each search restarts one character after the previous hit.
bool holdsWhole401(const std::string& answer)
{
    for (size_t at = answer.find("401"); at != std::string::npos; at = answer.find("401", at + 1)) {
        const bool digitBefore = at > 0 && std::isdigit(static_cast<unsigned char>(answer[at - 1]));
        const bool digitAfter
            = at + 3 < answer.size() && std::isdigit(static_cast<unsigned char>(answer[at + 3]));
        if (!digitBefore && !digitAfter)
            return true;
    }
    return false;
}

} // namespace

std::string QueryValue(std::string_view text)
{
    return platform::quillon::percentEncodeFormValue(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
        .toStdString();
}

bool StartsWithOk(std::string_view answer)
{
    // Case-insensitive, so "OK", "ok" and "Ok" all pass; an answer shorter than two characters
    // fails.
    return answer.size() >= 2 && std::toupper(static_cast<unsigned char>(answer[0])) == 'O'
        && std::toupper(static_cast<unsigned char>(answer[1])) == 'K';
}

std::string GetKDTCameraDetect(Quillon& control, const CgiTarget& to, std::string_view cameraAddress,
    int32_t cameraPort, std::string_view cameraUser, std::string_view cameraPassword, std::string_view brand,
    int32_t timeout_s)
{
    return get(control, to,
        detectQuery(cameraAddress, cameraPort, cameraUser, cameraPassword) + "&brand=" + QueryValue(brand),
        timeout_s);
}

std::string GetKDTCameraDetectByCH(Quillon& control, const CgiTarget& to, std::string_view cameraAddress,
    int32_t cameraPort, std::string_view cameraUser, std::string_view cameraPassword, int16_t channel,
    std::string_view brand, int32_t timeout_s)
{
    // camera= comes between the detect fields and brand.
    return get(control, to,
        detectQuery(cameraAddress, cameraPort, cameraUser, cameraPassword)
            + "&camera=" + std::to_string(channel) + "&brand=" + QueryValue(brand),
        timeout_s);
}

std::string GetKDTCameraSearch(Quillon& control, const CgiTarget& to)
{
    return GetKDTCameraSearch(control, to, kTimeout_s);
}

std::string GetKDTCameraSearch(Quillon& control, const CgiTarget& to, int32_t timeout_s)
{
    int32_t code = 0;
    std::string answer = get(control, to, "/system/searchcam.cgi", timeout_s, 1, &code);
    // A negative code is only logged; the answer is returned either way.
    if (code < 0)
        Module_Log::LogError(
            "ModuleCGI - GetKDTCameraSearch", "search failed with code " + std::to_string(code));
    return answer;
}

std::string GetKDTFirmwareVersion(Quillon& control, const CgiTarget& to)
{
    return get(control, to, "/getfwver.cgi", kTimeout_s);
}

int32_t ReadLoginAnswer(const std::string& answer, int32_t controlCode)
{
    // The refusal test comes first, so a non-empty answer that contains a whole 401 is refused
    // rather than accepted. An empty answer with no refusal counts as no answer.
    if (controlCode == platform::quillon::code::kLoginFailed || holdsWhole401(answer))
        return kLoginRefused;
    return answer.empty() ? kLoginNoAnswer : kLoginAccepted;
}

int32_t CheckKDTLogin(Quillon& control, const CgiTarget& to, std::string& answer)
{
    int32_t code = 0;
    answer = get(control, to, "/login.cgi", kTimeout_s, 1, &code);
    return ReadLoginAnswer(answer, code);
}

int32_t LoginResultText(int32_t result)
{
    // Any value other than the three login results maps to 7.
    switch (result) {
    case kLoginAccepted:
        return 0;
    case kLoginRefused:
        return 44;
    case kLoginNoAnswer:
        return 221;
    default:
        return 7;
    }
}

std::string SetKDTBasicEvent(
    Quillon& control, const CgiTarget& to, std::string parameters, std::string_view kdt)
{
    // parameters is taken by value so a leading '&' can be added: "a=1" becomes "&a=1", while an
    // empty string stays empty. httpenabled=1 is always appended last.
    if (!parameters.empty() && parameters.front() != '&')
        parameters.insert(parameters.begin(), '&');
    return get(control, to,
        "/event/basicevent.cgi?action=set&kdt=" + QueryValue(kdt) + parameters + "&httpenabled=1",
        kTimeout_s);
}

std::string GetKDTBasicEvent(Quillon& control, const CgiTarget& to)
{
    return get(control, to, "/event/basicevent.cgi?action=get", kTimeout_s);
}

std::string SetKDTCustomEvent(
    Quillon& control, const CgiTarget& to, std::string_view parameters, int32_t wait)
{
    // parameters is appended as given, so the caller supplies its leading '&' and any encoding.
    return get(control, to, "/event/basicevent.cgi?action=set" + std::string(parameters), kTimeout_s, wait);
}

int32_t ReadPresetSeqDwell(std::string_view answer)
{
    // The value after the first '=' is trimmed and only its first two characters are read. For
    // example, "x=15" gives 15 and "x=120" gives 12. No '=' or an unreadable value gives 0.
    const auto eq = answer.find('=');
    if (eq == std::string_view::npos)
        return 0;
    std::string_view rest = Module_XML::Trim(answer.substr(eq + 1));
    return Module_XML::ToInt32(rest.substr(0, 2)).value_or(0);
}

int32_t GetKDTPresetSeqDwell(Quillon& control, const CgiTarget& to, int16_t channel)
{
    return ReadPresetSeqDwell(get(control, to, group(channel, ".ptz.presetseqdwell"), kTimeout_s));
}

bool SetKDTPresetSeqDwell(Quillon& control, const CgiTarget& to, int16_t channel, int32_t dwell)
{
    // Success only means the answer starts with "OK".
    return StartsWithOk(get(control, to,
        "/param.cgi?action=set&camera_c" + std::to_string(channel)
            + ".ptz.presetseqdwell=" + std::to_string(dwell),
        kTimeout_s));
}

bool SetKDTPresetSeqList(Quillon& control, const CgiTarget& to, int16_t channel, std::string_view list)
{
    return StartsWithOk(get(control, to,
        "/param.cgi?action=set&camera_c" + std::to_string(channel)
            + ".ptz.presetseqlist=" + std::string(list),
        kTimeout_s));
}

std::string GetKDTCameraImage(Quillon& control, const CgiTarget& to, int16_t channel)
{
    return get(control, to, group(channel, ".image"), kTimeout_s);
}

std::string GetKDTCameraPTZ(Quillon& control, const CgiTarget& to, int16_t channel)
{
    return get(control, to, group(channel, ".ptz"), kTimeout_s);
}

std::string GetKDTCameraOnvif(Quillon& control, const CgiTarget& to, int16_t channel)
{
    return get(control, to, group(channel, ".onvif"), kTimeout_s);
}

int32_t ReadCapabilityAnswer(std::string_view answer, KDTCapability& cap)
{
    if (!StartsWithOk(answer))
        return -1;
    // number and flag leave the field unchanged and report false when the text is not a number.
    // flag sets true only for 1; any other number gives false.
    const auto number = [](std::string_view v, int16_t& field) {
        const auto n = Module_XML::ToInt16(v);
        if (!n)
            return false;
        field = *n;
        return true;
    };
    const auto flag = [](std::string_view v, bool& field) {
        const auto n = Module_XML::ToInt32(v);
        if (!n)
            return false;
        field = *n == 1;
        return true;
    };
    using Store = std::function<bool(std::string_view)>;
    const std::pair<std::string_view, Store> keys[] = {
        { "modelname=", [&](std::string_view v) { return cap.sModelName = v, true; } },
        { "brand=", [&](std::string_view v) { return cap.sBrand = v, true; } },
        { "firmwareversion=", [&](std::string_view v) { return cap.sFirmwareVersion = v, true; } },
        { "maxchannelsupport=", [&](std::string_view v) { return number(v, cap.iMaxChannelSupport); } },
        { "maxhdsupport=", [&](std::string_view v) { return number(v, cap.iMaxHDSupport); } },
        { "cmssupport=", [&](std::string_view v) { return flag(v, cap.bCMSSupport); } },
        { "devicetype=", [&](std::string_view v) { return cap.sDeviceType = v, true; } },
        { "customeventsupport=", [&](std::string_view v) { return flag(v, cap.bCustomEventSupport); } },
    };
    // Every line is tested against every key by substring. The value runs from the first '=' to
    // the next '=' or the end of the line; for example, "maxhdsupport=5" sets iMaxHDSupport to 5.
    // Lines without a key are ignored. An unreadable number returns -1, and fields stored before
    // it stay set.
    for (const std::string& line : Module_XML::SplitFields(answer, '\n')) {
        for (const auto& [key, store] : keys) {
            if (line.find(key) == std::string::npos)
                continue;
            const auto first = line.find('=');
            const auto second = line.find('=', first + 1);
            const std::string_view value = std::string_view(line).substr(
                first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
            if (!store(value))
                return -1;
        }
    }
    return 1;
}

int32_t GetKDTCapability(Quillon& control, const CgiTarget& to, KDTCapability& cap)
{
    // The probe waits only 2 seconds.
    return ReadCapabilityAnswer(get(control, to, "/getkdtcapability.cgi", kCapabilityTimeout_s), cap);
}

} // namespace ModuleCGI

namespace Module_PublicFunction {

std::string GetsDeviceType(std::string_view deviceType, int16_t maxHdSupport)
{
    // Empty, "KDT" and "KDT700" give "KDT". "OrlaqPro" with maxHdSupport 5 gives "KDT856",
    // otherwise "OrlaqPro". Any other type gives "KDT856".
    if (deviceType.empty() || deviceType == "KDT" || deviceType == "KDT700")
        return "KDT";
    if (deviceType == "OrlaqPro")
        return maxHdSupport == 5 ? "KDT856" : "OrlaqPro";
    return "KDT856";
}

} // namespace Module_PublicFunction
