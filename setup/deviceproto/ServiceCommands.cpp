/*
 * Builds the requests for service information, time setting, capabilities and the reload, and
 * reads the three kinds of reply. The three readers share walk, which loads the reply and hands
 * each RESPONSE child's base name and filtered text to a reader-specific lambda that stores into
 * the record. Names a reader does not know are skipped.
 */
#include "setup/deviceproto/ServiceCommands.h"

#include "common/devicecmd/CmdDocument.h"
#include "common/devicecmd/XmlDocuments.h"
#include "common/devicecmd/XmlReply.h"
#include "setup/deviceproto/ReplyWalk.h"

#include <charconv>
#include <functional>

namespace Module_XML {
namespace {

// Walks the children of RESPONSE; store returns false when a number could not be read.
int32_t walk(std::string_view reply, const std::function<bool(std::string_view, const std::string&)>& store)
{
    // 0 means no document, -1 means no RESPONSE or a store that failed. The walk stops at the
    // first failing child, so later children are not read.
    LoadedReply r;
    if (!LoadResponse(r, reply))
        return 0;
    if (!r.response)
        return -1;
    for (const pugi::xml_node& child : Elements(r.response))
        if (!store(BaseName(child), FilteredText(child)))
            return -1;
    return 1;
}

// On an unreadable text, field is left as it was.
template <class T, class Read> bool setNumber(T& field, const std::string& text, Read read)
{
    const auto v = read(text);
    if (!v)
        return false;
    field = *v;
    return true;
}

} // namespace

std::string Get_ServiceInfo_XML()
{
    CmdDocument doc(NvrCommandId::GetServiceInfo);
    doc.userData("Tarvex").param();
    return doc.text();
}

std::string Get_TimeSetting_XML()
{
    // The three requests below are fixed texts written directly rather than built with
    // CmdDocument.
    return "<CMD ID=\"35844\"></CMD>";
}

std::string Get_DeviceCap_XML()
{
    return "<CMD ID=\"40965\" />";
}

std::string Reload_Config_XML(int16_t type)
{
    return "<CMD ID=\"40963\"><Param><Type>" + std::to_string(type) + "</Type></Param></CMD>";
}

int32_t Load_ServiceInfo_XML(std::string_view reply, ServiceInfoRecord& info)
{
    return walk(reply, [&info](std::string_view name, const std::string& text) {
        if (name == "Name") {
            info.sName = text;
        } else if (name == "HTTPPort") {
            return setNumber(info.lHTTPPort, text, ToInt32Rounded);
        } else if (name == "Port") {
            return setNumber(info.lPort, text, ToInt32Rounded);
        } else if (name == "DSTEnable") {
            // The value is read into a temporary so an unreadable value leaves bDSTEnable
            // untouched; any non-zero number sets it true.
            int16_t v = 0;
            if (!setNumber(v, text, ToInt16Rounded))
                return false;
            info.bDSTEnable = v != 0;
        } else if (name == "TimeZone") {
            return setNumber(info.lTimeZone, text, ToInt32Rounded);
        }
        return true;
    });
}

int32_t Load_TimeSetting_XML(std::string_view reply, ServiceInfoRecord& info)
{
    return walk(reply, [&info](std::string_view name, const std::string& text) {
        if (name == "TimeZone")
            return setNumber(info.lTimeZone, text, ToInt32Rounded);
        if (name == "SummerTime")
            return setNumber(info.iSummerTime, text, ToInt16Rounded);
        return true;
    });
}

int32_t Load_DeviceCap_XML(std::string_view reply, DeviceCapRecord& cap)
{
    return walk(reply, [&cap](std::string_view name, const std::string& text) {
        if (name == "MaxChSupport")
            return setNumber(cap.iMaxChSupport, text, ToInt16Rounded);
        if (name == "InputPort")
            return setNumber(cap.lInputPort, text, ToInt32Rounded);
        if (name == "OutputPort")
            return setNumber(cap.lOutputPort, text, ToInt32Rounded);
        // String fields are picked by name. Any other name yields nullptr and is ignored while the
        // walk goes on.
        std::string* field = name == "Brand" ? &cap.sBrand
            : name == "Model"                ? &cap.sModel
            : name == "URL"                  ? &cap.sURL
            : name == "CMDVersion"           ? &cap.sCMDVersion
            : name == "InternalModel"        ? &cap.sInternalModel
            : name == "InternalVersion"      ? &cap.sInternalVersion
            : name == "DeviceType"           ? &cap.sDeviceType
                                             : nullptr;
        if (field != nullptr)
            *field = text;
        return true;
    });
}

bool CmdVersionAtLeast(const DeviceCapRecord& cap, double version)
{
    // The whole trimmed text must parse as a number, so "1.4a" or an empty text gives false. The
    // 1e-9 margin lets "1.4" pass against 1.4 despite rounding.
    const std::string_view text = Trim(cap.sCMDVersion);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= version - 1e-9;
}

} // namespace Module_XML
