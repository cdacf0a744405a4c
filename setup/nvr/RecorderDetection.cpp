/*
 * Runs one recorder detection in a fixed order: login, capability and family checks, rights,
 * duplicate and channel-limit tests, video port, channel list, then time settings and
 * capabilities. It stops at the first failure. Every request goes through one RecorderLink, so
 * after a wire failure later requests come back empty and the report carries that wire code's
 * text. The record and its pro part are filled in a copy of start/startPro held in the result. The
 * working table is only read, for the channel total and the duplicate test, and a progress text is
 * reported before each stage.
 */
#include "setup/nvr/RecorderDetection.h"

#include "common/lang/LangText.h"
#include "setup/deviceproto/RecorderCgi.h"
#include "setup/deviceproto/ServiceCommands.h"
#include "setup/nvr/ChannelList.h"
#include "setup/nvr/Readings.h"
#include "setup/nvr/RecorderLink.h"

#include <charconv>

namespace setup::nvr {

namespace db = Module_DB_Access;

namespace {

// Device command codes sent through RecorderLink::command: 26 returns the video port as result 0,
// and 25 returns the time settings, read as results 3 and 4.
constexpr int16_t kVideoPortCommand = 26;
constexpr int16_t kTimeCommand = 25;
// Firmware build at or above which a "KDT" recorder counts as supporting new events; see
// NewEventFirmware.
constexpr long kNewEventFirmwareBuild = 30026804;

enum Text : int16_t {
    kConnectionError = 7,
    kBadAccount = 44,
    kUnauthorised = 139,
    kNoResponse = 221,
    kLogin = 25,
    kCapability = 293,
    kChannelInfo = 294,
    kRecorderInfo = 295,
    kInitialValue = 296,
    kAddSuccess = 297,
    kRepeatAdd = 78,
    kNotSupported = 619,
    kChannelLimit = 716,
    kNoChannel = 719,
    kDetectSuccess = 833,
};

std::string text(int16_t id)
{
    return LangString(id);
}

// An id of 0 yields an empty report rather than a language lookup.
std::string loginText(int32_t result)
{
    const int32_t id = ModuleCGI::LoginResultText(result);
    return id == 0 ? std::string() : text(static_cast<int16_t>(id));
}

// The two families driven by XML commands instead of device commands; they also need CMS support
// and group 1 in the login reply.
bool isXmlFamily(std::string_view family)
{
    return family == "OrlaqPro" || family == "KDT856";
}

// An XML reply passes only when it carries RET="0"; a reply that does not pass leaves the record's
// earlier values in place.
bool passes(const std::string& reply)
{
    return reply.find("RET=\"0\"") != std::string::npos;
}

template <class T> T number(const std::string& s, T fallback)
{
    return WholeNumber<T>(s).value_or(fallback);
}

// Returns the character right after the first occurrence of key, or '\0' when the key is absent or
// ends the reply; for "group=7" and key "group=" it yields '7'.
char after(std::string_view reply, std::string_view key)
{
    const auto at = reply.find(key);
    if (at == std::string_view::npos || at + key.size() >= reply.size())
        return '\0';
    return reply[at + key.size()];
}

// The wire failure's text when the link went silent, else the given one.
std::string failureText(const RecorderLink& link, std::string fallback)
{
    if (link.silent())
        return Module_PublicFunction::GetErrorCodeText(link.failureCode()).toStdString();
    return fallback;
}

} // namespace

// Needs securitylevel 7, plus a group of 1 for the XML families or 7 for the others;
// "securitylevel=7 group=1" passes for OrlaqPro but fails for KDT. Only the first occurrence of
// each key counts.
bool CheckAuthorised(std::string_view reply, std::string_view family)
{
    if (reply.find("securitylevel") == std::string_view::npos)
        return false;
    if (after(reply, "securitylevel=") != '7')
        return false;
    return after(reply, "group=") == (isXmlFamily(family) ? '1' : '7');
}

// The reply must contain OK; a reply without '=', or with fewer than three dots after it, counts
// as new. Otherwise the leading digits after the third dot are the build: "OK=a.b.c.30026804"
// passes, while a non-digit there leaves build at 0 and fails.
bool NewEventFirmware(std::string_view reply)
{
    if (reply.find("OK") == std::string_view::npos)
        return false;
    const auto eq = reply.find('=');
    if (eq == std::string_view::npos)
        return true;
    std::string_view version = reply.substr(eq + 1);
    for (int dots = 0; dots < 3; ++dots) {
        const auto dot = version.find('.');
        if (dot == std::string_view::npos)
            return true;
        version.remove_prefix(dot + 1);
    }
    long build = 0;
    std::from_chars(version.data(), version.data() + version.size(), build); // leading digits
    return build >= kNewEventFirmwareBuild;
}

// Sub-channel addresses count only in slots that have a recorder address, so a slot whose own
// address is empty adds nothing even if its channel rows are filled.
int16_t ChannelTotal(const db::KDTArray& working)
{
    int total = 0;
    for (const auto& k : working) {
        if (k.sKDT_IP.empty())
            continue;
        for (const auto& ip : k.sSub_CH_IP)
            total += ip.empty() ? 0 : 1;
    }
    return static_cast<int16_t>(total);
}

DetectionResult DetectNVR(platform::quillon::Quillon& control, const DetectionContext& context,
    DetectionInput in, const db::KDTInfo& start, const db::KDTProInfo& startPro)
{
    DetectionResult out;
    // Every early return goes through fail, which marks the result failed, sets the report and
    // moves out the partly filled result.
    const auto fail = [&out](std::string report) {
        out.success = false;
        out.report = std::move(report);
        return std::move(out);
    };
    // Taken once from the working table before any request; it drives the limit test below and is
    // passed on to the channel read.
    int16_t total = ChannelTotal(context.working);

    // Login.
    context.progress(kLogin);
    RecorderLink link(control, { in.address, in.httpPort, in.user, in.password }, context.timeout_s);
    std::string loginReply;
    // In the wizard an empty account means searching the account book. Entries with both fields
    // empty are skipped, the first accepted account is adopted into in, and a silent link ends the
    // search. With none accepted, the last result's text is reported, or the refusal text when the
    // book held no usable account.
    if (in.user.empty() && in.password.empty() && in.batch) {
        int32_t result = ModuleCGI::kLoginRefused; // an empty book names no account
        bool found = false;
        for (const auto& account : context.accountBook) {
            if (account.sUser.empty() && account.sPass.empty())
                continue; // a free element of the book
            result = link.login(account.sUser, account.sPass, loginReply);
            if (result == ModuleCGI::kLoginAccepted) {
                in.user = account.sUser;
                in.password = account.sPass;
                found = true;
                break;
            }
            if (link.silent())
                break; // a silent device answers no further account either
        }
        if (!found)
            return fail(loginText(result));
    } else {
        // Each empty field falls back on its own to the default login, so a typed user can pair
        // with the default password.
        const std::string& user = in.user.empty() ? context.defaultLogin.user : in.user;
        const std::string& password = in.password.empty() ? context.defaultLogin.password : in.password;
        const int32_t result = link.login(user, password, loginReply);
        if (result != ModuleCGI::kLoginAccepted)
            return fail(loginText(result));
    }
    link.setAccount(in.user, in.password);
    out.user = in.user;
    out.password = in.password;

    // Capability, kind and family.
    context.progress(kCapability);
    ModuleCGI::KDTCapability cap;
    // The capability answer must parse with result 1; otherwise the report is the wire failure's
    // text if the link went silent, else the connection error text.
    if (ModuleCGI::ReadCapabilityAnswer(link.get("/getkdtcapability.cgi"), cap) != 1)
        return fail(failureText(link, text(kConnectionError)));
    // A device type containing KDV is refused before the family is worked out.
    if (cap.sDeviceType.find("KDV") != std::string::npos)
        return fail(text(kNotSupported));
    const std::string family = Module_PublicFunction::GetsDeviceType(cap.sDeviceType, cap.iMaxHDSupport);
    if (family.empty() || (isXmlFamily(family) && !cap.bCMSSupport))
        return fail(text(kNotSupported));
    // Rights are checked against the reply of the accepted login, now that the family is known.
    if (!CheckAuthorised(loginReply, family))
        return fail(text(kUnauthorised));
    // A new add refuses an address and HTTP port pair already present in any working slot; a
    // redetect skips this test.
    if (!in.redetect) {
        for (const auto& k : context.working)
            if (k.sKDT_IP == in.address && k.iKDT_HttpPort == in.httpPort)
                return fail(text(kRepeatAdd));
    }
    bool newEvent = false;
    // Only the KDT family asks for the firmware version; the XML families set newEvent later from
    // their command version, and the others leave it false.
    if (family == "KDT")
        newEvent = NewEventFirmware(link.get("/getfwver.cgi"));
    // Fails once the configured recorders already hold more than kChannelTotalLimit channels; the
    // report appends kChannelTotalLimit + 1 in brackets.
    if (total >= kChannelTotalLimit + 1)
        return fail(text(kChannelLimit) + "(" + std::to_string(kChannelTotalLimit + 1) + ")");

    // Video port.
    const auto port = link.command(kVideoPortCommand, 0, 1);
    if (port.code < 0)
        return fail(Module_PublicFunction::GetErrorCodeText(port.code).toStdString());
    const int32_t videoPort = number<int32_t>(port.results[0], 0);

    // Channels, into the scratch copy.
    out.record = start;
    out.pro = startPro;
    db::KDTInfo& rec = out.record;
    // Whatever the channel read leaves in bModified is replaced by start's value, so the flag
    // becomes true only after every later check passes.
    const bool wasModified = rec.bModified;
    context.progress(kChannelInfo);
    const ChannelReadOutcome channels
        = DetectResultProcess(link, cap.iMaxChannelSupport, total, in.redetect, family, rec, out.pro);
    // A failed channel read ends the detection: nothing of it is kept.
    if (!channels.ok)
        return fail(channels.failure);
    rec.bModified = wasModified; // set below, with the rest of the record
    context.progress(kRecorderInfo);
    // Channels are counted only up to the smaller of the device's channel support and the table's
    // channel count; n also becomes iKDT_Maxchannel.
    const int n = std::min<int>(cap.iMaxChannelSupport, db::kMaxChannel);
    int16_t valid = 0;
    for (int ch = 0; ch < n; ++ch)
        valid = static_cast<int16_t>(valid + (rec.sSub_CH_IP[ch].empty() ? 0 : 1));

    bool pro20 = false;
    // For the XML families an empty reply to any request ends the detection. A reply that does not
    // pass or does not load only leaves the fields as they were, video port included.
    if (isXmlFamily(family)) {
        Module_XML::DetectionRecords records;
        records.begin();
        const std::string service = link.xml(Module_XML::Get_ServiceInfo_XML());
        if (service.empty())
            return fail(failureText(link, text(kConnectionError)));
        if (passes(service) && Module_XML::Load_ServiceInfo_XML(service, records.serviceInfo) >= 0) {
            rec.iKDT_VideoPort = videoPort;
            rec.iKDT_TimeZoneNum = static_cast<int16_t>(records.serviceInfo.lTimeZone);
            rec.iKDT_SummerTime = records.serviceInfo.bDSTEnable ? int16_t { 1 } : int16_t { 0 };
        }
        const std::string deviceCap = link.xml(Module_XML::Get_DeviceCap_XML());
        if (deviceCap.empty())
            return fail(failureText(link, text(kConnectionError)));
        if (passes(deviceCap) && Module_XML::Load_DeviceCap_XML(deviceCap, records.deviceCap) >= 0) {
            // Command version 1.4 or later gives new-event support; Pro 2.0 support needs OrlaqPro
            // and version 2.0 or later.
            newEvent = Module_XML::CmdVersionAtLeast(records.deviceCap, 1.4);
            pro20 = family == "OrlaqPro" && Module_XML::CmdVersionAtLeast(records.deviceCap, 2.0);
        }
        // KDT856 reads time zone and summer time again from the time setting, overriding the
        // service info values.
        if (family == "KDT856") {
            const std::string time = link.xml(Module_XML::Get_TimeSetting_XML());
            if (time.empty())
                return fail(failureText(link, text(kConnectionError)));
            if (passes(time) && Module_XML::Load_TimeSetting_XML(time, records.serviceInfo) >= 0) {
                rec.iKDT_TimeZoneNum = static_cast<int16_t>(records.serviceInfo.lTimeZone);
                rec.iKDT_SummerTime = records.serviceInfo.iSummerTime;
            }
        }
    } else {
        // Other families use command 25 with five results: result 4 is the time zone and result 3
        // the summer time, each keeping the record's value when it is not a whole number.
        rec.iKDT_VideoPort = videoPort;
        const auto time = link.command(kTimeCommand, 0, 5);
        if (time.code < 0)
            return fail(Module_PublicFunction::GetErrorCodeText(time.code).toStdString());
        rec.iKDT_TimeZoneNum = number<int16_t>(time.results[4], rec.iKDT_TimeZoneNum);
        rec.iKDT_SummerTime = number<int16_t>(time.results[3], rec.iKDT_SummerTime);
    }
    // Checked only after all reads, so their failures are reported first.
    if (valid == 0)
        return fail(text(kNoChannel));

    rec.bModified = true;
    // Slots count from 0 and recorder numbers from 1: slot 0 gives recorder 1.
    rec.iKDT_Num = static_cast<int16_t>(in.slot + 1);
    rec.sKDT_Name = in.name;
    rec.sKDT_IP = in.address;
    rec.iKDT_HttpPort = in.httpPort;
    rec.sKDT_UserName = in.user;
    rec.sKDT_Password = in.password;
    rec.sKDT_Brand = cap.sBrand;
    rec.iKDT_Maxchannel = static_cast<int16_t>(n);
    rec.sKDT_DeviceType = family;
    rec.sKDT_DeviceTypeSource = cap.sDeviceType;
    rec.sKDT_DisplayDeviceType = cap.sModelName;
    rec.bKDT_N_EventSupport = newEvent;
    rec.bKDT_Pro20Support = pro20;
    rec.bKDT_CEventSupport = cap.bCustomEventSupport;
    rec.sKDT_Version = cap.sFirmwareVersion;
    rec.iKDT_ValidCH = valid;
    context.progress(kInitialValue);
    out.validChannels = valid;
    out.success = true;
    out.report = text(in.redetect ? kDetectSuccess : kAddSuccess);
    return out;
}

} // namespace setup::nvr
