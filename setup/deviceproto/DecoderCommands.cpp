/*
 * Builds fixed query texts for a decoder and reads their replies into one KDVDeviceInfo. Each
 * reader loads the reply with LoadResponse, walks the children of RESPONSE with Elements and
 * BaseName, and turns texts into numbers with the rounded conversions. storeChannelElement maps
 * one channel element through two static member-pointer tables. The readers write into kdv as they
 * go, so a reply that fails midway leaves the fields stored before the failure in place. Return
 * codes differ per reader.
 */
#include "setup/deviceproto/DecoderCommands.h"

#include "common/devicecmd/EscapeText.h"
#include "common/devicecmd/XmlReply.h"
#include "setup/deviceproto/ChannelFields.h"
#include "setup/deviceproto/ReplyWalk.h"

namespace Module_XML {

using detail::setLong;
using detail::setShort;
using Module_DB_Access::kMaxChannel;

std::string GetBriefChannelInformation_XML()
{
    return "<CMD ID=\"24577\"><UserData>Tarvex</UserData><Param><CHList></CHList></Param></CMD>";
}

std::string GetOutputDeviceResolutionList_XML(int16_t output)
{
    // The screen number goes in as decimal with no range check here, while
    // Parser_ScreenResolution_XML accepts only outputs 0 and 1.
    return "<CMD ID=\"4198402\"><Param><Screen>" + std::to_string(output) + "</Screen></Param></CMD>";
}

std::string GetOutputDeviceResolutionSetting_XML()
{
    return "<CMD ID=\"4198422\"/>";
}

std::string GetChannelMappingofNVR_XML()
{
    return "<CMD ID=\"4202501\"/>";
}

int32_t Load_KDVServiceInfo_XML(std::string_view reply, KDVDeviceInfo& kdv)
{
    LoadedReply r;
    if (!LoadResponse(r, reply))
        return 0;
    // A document without RESPONSE gives -1 and not 0.
    if (!r.response)
        return -1;
    for (const pugi::xml_node& e : Elements(r.response)) {
        const std::string_view name = BaseName(e);
        const std::string text = FilteredText(e);
        // TimeZone and DSTEnable share one conversion, and DSTEnable is stored in iSummerTime. A
        // non-number returns -1 with the earlier fields kept.
        if (name == "TimeZone" || name == "DSTEnable") {
            const auto v = ToInt16Rounded(text);
            if (!v)
                return -1;
            (name == "TimeZone" ? kdv.iTimeZone : kdv.iSummerTime) = *v;
        } else if (name == "HTTPPort") {
            const auto v = ToInt32Rounded(text);
            if (!v)
                return -1;
            kdv.lHttpPort = *v;
        }
    }
    return 1;
}

namespace {

// Element names are compared in full through name(), not BaseName, so a prefixed name matches
// nothing. Unknown names are ignored.
void storeChannelElement(KDVDeviceInfo& kdv, int c, const pugi::xml_node& e)
{
    using Short = Module_DB_Access::PerChannel<int16_t> KDVDeviceInfo::*;
    using Text = Module_DB_Access::PerChannel<std::string> KDVDeviceInfo::*;
    static const std::pair<std::string_view, Short> shorts[] = {
        { "CapPTZ", &KDVDeviceInfo::iCamCapPTZ },
        { "CapPTZSpeedUpper", &KDVDeviceInfo::iCamCapPTZSpeedUpper },
        { "CapPTZSpeedLower", &KDVDeviceInfo::iCamCapPTZSpeedLower },
        { "CapPTZSpeedStep", &KDVDeviceInfo::iCamCapPTZSpeedStep },
        { "CapPTZAutoPan", &KDVDeviceInfo::iCamCapPTZAutoPan },
        { "CapPTZMove", &KDVDeviceInfo::iCamCapPTZMove },
        { "CapPTZZoom", &KDVDeviceInfo::iCamCapPTZZoom },
        { "CapPTZIris", &KDVDeviceInfo::iCamCapPTZIris },
        { "CapPTZFocus", &KDVDeviceInfo::iCamCapPTZFocus },
        { "CapPTZMoveCont", &KDVDeviceInfo::iCamCapPTZMoveCont },
        { "CapPTZZoomCont", &KDVDeviceInfo::iCamCapPTZZoomCont },
        { "CapPTZIrisCont", &KDVDeviceInfo::iCamCapPTZIrisCont },
        { "CapPTZFocusCont", &KDVDeviceInfo::iCamCapPTZFocusCont },
        { "CapAudioIn", &KDVDeviceInfo::iCamCapAudioIn },
        { "CapAudioOut", &KDVDeviceInfo::iCamCapAudioOut },
        { "AudioOutSampleRate", &KDVDeviceInfo::iCamAudioOutSampleRate },
        { "AudioOutChannel", &KDVDeviceInfo::iCamAudioOutChannel },
        { "AudioOutLength", &KDVDeviceInfo::iCamAudioOutLength },
        { "MultiEnable", &KDVDeviceInfo::iCamMultiEnable },
        { "MultiNum", &KDVDeviceInfo::iCamMultiNum },
        { "MultiDynamicEnable", &KDVDeviceInfo::iCamMultiDynamicEnable },
    };
    static const std::pair<std::string_view, Text> texts[] = {
        { "IP", &KDVDeviceInfo::sCamIP },
        { "LensMode", &KDVDeviceInfo::sCamLensMode },
        { "LeftDisplayMode", &KDVDeviceInfo::sCamLeftDisplayMode },
        { "RightDisplayMode", &KDVDeviceInfo::sCamRightDisplayMode },
        { "AudioOutFMT", &KDVDeviceInfo::sCamAudioOutFMT },
        { "ModeList4FishEye", &KDVDeviceInfo::sCamModeList4FishEye },
        { "Mode4FishEye", &KDVDeviceInfo::sCamMode4FishEye },
        { "ModeCapList4FishEye", &KDVDeviceInfo::sCamModeCapList4FishEye },
    };
    const std::string_view name = e.name();
    if (name == "VideoList") {
        const auto videos = Elements(e);
        const int m = static_cast<int>(videos.size());
        auto& list = kdv.arrCamVideo[c];
        // The video list is replaced with one empty entry per video element before any of them is
        // read.
        list.assign(m, KDVCamVideo {});
        for (const pugi::xml_node& v : videos) {
            const auto number = ToInt16Rounded(NthAttribute(v, 0).value());
            // Each video's first attribute is its 1-based place in this list. With two videos,
            // numbers 1 and 2 fill entries 0 and 1, while a 3 or a non-number is skipped and
            // leaves an entry empty.
            if (!NthAttribute(v, 0) || !number || *number < 1 || *number > m)
                continue;
            for (const pugi::xml_node& f : Elements(v)) {
                if (std::string_view(f.name()) == "FMT")
                    list[*number - 1].sFMT = FilteredText(f);
                else if (std::string_view(f.name()) == "Size")
                    list[*number - 1].sSize = FilteredText(f);
            }
        }
        return;
    }
    const std::string text = FilteredText(e);
    if (name == "Name") {
        // The name is decoded from the escape encoding.
        kdv.sCamName[c] = Module_PublicFunction::Unescape(text);
        return;
    }
    if (name == "HTTPPort") {
        setLong(kdv.lCamHttpPort[c], text);
        return;
    }
    // Numeric names are tried before text names; a numeric field keeps its value when the text is
    // no number.
    for (const auto& [key, field] : shorts) {
        if (name == key) {
            setShort((kdv.*field)[c], text);
            return;
        }
    }
    for (const auto& [key, field] : texts) {
        if (name == key) {
            (kdv.*field)[c] = text;
            return;
        }
    }
}

} // namespace

int32_t Parser_GetBriefChannelInformation_XML(std::string_view reply, KDVDeviceInfo& kdv)
{
    LoadedReply r;
    if (!LoadResponse(r, reply) || !r.response)
        return 0;
    // A non-zero result code gives 0 before any channel is touched.
    if (!ResultIsZero(r.response))
        return 0;
    for (const pugi::xml_node& list : Elements(r.response)) {
        if (BaseName(list) != "CHList")
            continue;
        // An empty CHList gives 0, though the channels of earlier CHLists are already stored.
        if (ChildNodeCount(list) == 0)
            return 0;
        for (const pugi::xml_node& entry : Elements(list)) {
            const auto n = ToInt16Rounded(NthAttribute(entry, 0).value());
            // The first attribute, whatever its name, is the 1-based channel number. Entries
            // outside 1..kMaxChannel are skipped and reading goes on.
            if (!NthAttribute(entry, 0) || !n || *n < 1 || *n > kMaxChannel)
                continue;
            const int c = *n - 1;
            kdv.iCamCH[c] = *n;
            for (const pugi::xml_node& e : Elements(entry))
                storeChannelElement(kdv, c, e);
        }
    }
    return 1;
}

int32_t Parser_ScreenResolution_XML(std::string_view reply, int16_t output, KDVDeviceInfo& kdv)
{
    LoadedReply r;
    if (!LoadResponse(r, reply))
        return 0;
    // The output is checked after the load, so a non-document gives 0 even for an invalid output.
    // Otherwise any output other than 0 and 1 gives -1.
    if (output < 0 || output > 1)
        return -1;
    std::vector<int16_t>& list = kdv.arrKDVScreen[output].iResolutionList;
    bool sawList = false;
    for (const pugi::xml_node& e : Elements(r.response)) {
        if (BaseName(e) != "ResolutionList")
            continue;
        sawList = true;
        const auto children = Elements(e);
        // An empty ResolutionList leaves a single entry of 0 and returns 2 at once.
        if (children.empty()) {
            list.assign(1, 0);
            return 2;
        }
        // The entries start at 0 and only Resolution children fill theirs. Any other child leaves
        // a 0 that makes the result 2 below.
        list.assign(children.size(), 0);
        for (size_t j = 0; j < children.size(); ++j) {
            if (std::string_view(children[j].name()) != "Resolution")
                continue;
            const auto v = ToInt16Rounded(DescendantText(children[j]));
            // A Resolution that gives no number returns -1, with the earlier entries of this list
            // already written.
            if (!v)
                return -1;
            list[j] = *v;
        }
    }
    // With no ResolutionList the earlier list stays. -1 comes only when it is empty too; otherwise
    // its old entries decide the result.
    if (!sawList && list.empty())
        return -1;
    // Any 0 entry gives 2: [5, 0] returns 2, while [5, 7] returns 1.
    for (int16_t v : list)
        if (v == 0)
            return 2;
    return 1;
}

int32_t Parser_GetOutputDeviceResolutionSetting_XML(std::string_view reply, KDVDeviceInfo& kdv)
{
    // The count is cleared first, so even a text that is no document leaves it at 0.
    kdv.iScreenCount = 0;
    LoadedReply r;
    if (!LoadResponse(r, reply))
        return 0;
    for (const pugi::xml_node& list : Elements(r.response)) {
        if (BaseName(list) != "ScreenList")
            continue;
        for (const pugi::xml_node& screen : Elements(list)) {
            if (std::string_view(screen.name()) != "Screen")
                continue;
            const auto k = ToInt16Rounded(NthAttribute(screen, 0).value());
            // A screen's first attribute must be 0 or 1; anything else returns -1 with the earlier
            // screens stored.
            if (!NthAttribute(screen, 0) || !k || *k < 0 || *k > 1)
                return -1;
            for (const pugi::xml_node& res : Elements(screen)) {
                if (std::string_view(res.name()) != "Resolution")
                    continue;
                const auto v = ToInt16Rounded(DescendantText(res));
                if (!v)
                    return -1;
                kdv.arrKDVScreen[*k].iResolution = *v;
                // Each positive Resolution adds one, so two positive Resolution children under one
                // screen count twice, and the later value stays stored.
                if (*v > 0)
                    ++kdv.iScreenCount;
            }
        }
    }
    return 1;
}

// Returns nothing. The first bad channel number or non-numeric value ends the walk and keeps every
// value stored before it.
void Load_ChannelMappingofNVR_XML(std::string_view reply, KDVDeviceInfo& kdv)
{
    LoadedReply r;
    if (!LoadResponse(r, reply))
        return;
    for (const pugi::xml_node& list : Elements(r.response)) {
        if (BaseName(list) != "CHList")
            continue;
        for (const pugi::xml_node& ch : Elements(list)) {
            if (std::string_view(ch.name()) != "CH")
                continue;
            const auto n = ToInt16Rounded(NthAttribute(ch, 0).value());
            if (!NthAttribute(ch, 0) || !n || *n < 1 || *n > kMaxChannel)
                return;
            for (const pugi::xml_node& v : Elements(ch)) {
                const std::string_view name = BaseName(v);
                // Only NVRID, NVRCH and Audio are stored, each in the 1-based channel's slot;
                // other children are skipped.
                int16_t* field = name == "NVRID" ? &kdv.iCamNVRID[*n - 1]
                    : name == "NVRCH"            ? &kdv.iCamNVRCH[*n - 1]
                    : name == "Audio"            ? &kdv.iCamAudio[*n - 1]
                                                 : nullptr;
                if (field == nullptr)
                    continue;
                const auto value = ToInt16Rounded(DescendantText(v));
                if (!value)
                    return;
                *field = *value;
            }
        }
    }
}

} // namespace Module_XML
