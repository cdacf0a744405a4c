/*
 * Holds the per-element stores that the channel-detail and camera-detection readers share. Each
 * store compares one element name against its known names and writes the value into channel index
 * c of KDTInfo or KDTProInfo. Each returns false for any other name. Numeric fields go through
 * setShort, setLong or setFlag, which leave the field as it was when the text gives no number.
 * fillRanges, qualitySlotOf and commaList serve SetstrCHSystem's SizeList handling.
 */
#include "setup/deviceproto/ChannelFields.h"

#include "common/devicecmd/XmlReply.h"
#include "setup/deviceproto/ReplyWalk.h"

#include <algorithm>

namespace Module_XML::detail {

void setShort(int16_t& field, std::string_view text)
{
    if (const auto v = ToInt16Rounded(text))
        field = *v;
}

void setLong(int32_t& field, std::string_view text)
{
    if (const auto v = ToInt32Rounded(text))
        field = *v;
}

void setFlag(bool& field, std::string_view text)
{
    // Any number other than 0, negative ones included, sets the flag; "0" clears it.
    if (const auto v = ToInt32Rounded(text))
        field = *v != 0;
}

bool storeSystem(std::string_view name, const std::string& value, KDTInfo& kdt, KDTProInfo& pro, int c)
{
    // c is used as given, with no range check in these stores.
    if (name == "UserName")
        kdt.sSub_CH_UserName[c] = value;
    else if (name == "Password")
        kdt.sSub_CH_Password[c] = value;
    else if (name == "Model")
        pro.sCH_Pro_Model[c] = value;
    else if (name == "MACAddress")
        pro.sCH_Pro_Mac[c] = value;
    else if (name == "NumberVideo")
        setShort(kdt.iSub_CH_VideoIDCount[c], value);
    else if (name == "VideoNumber")
        setShort(kdt.iSub_CH_VideoID[c], value);
    else if (name == "RtspPort")
        setLong(pro.lCH_Pro_RTPSPort[c], value);
    else if (name == "BrandCode")
        setShort(kdt.iSub_CH_Brand[c], value);
    else
        return false;
    return true;
}

bool storeAudio(std::string_view name, const std::string& value, KDTInfo& kdt, KDTProInfo& pro, int c)
{
    // CapAudioIn writes 1 or 0, and a CapAudioOut of "1" writes 2 into the same field, so the
    // later element wins. Out=1 then In=1 leaves 1, while In=1 then Out=1 leaves 2.
    if (name == "FMT")
        pro.sCH_Pro_AudioType[c] = value;
    else if (name == "CapAudioIn")
        kdt.iSub_CH_Audio[c] = value == "1" ? 1 : 0;
    else if (name == "CapAudioOut") {
        if (value == "1")
            kdt.iSub_CH_Audio[c] = 2;
    } else
        return false;
    return true;
}

bool storePtz(std::string_view name, const std::string& value, KDTInfo& kdt, KDTProInfo& pro, int c,
    SpeedRange& speed, bool detectNames)
{
    if (name == "PTZEnable")
        setFlag(kdt.bSub_CH_PTZ[c], value);
    else if (name == "PTZABS")
        setFlag(pro.bCH_Pro_ABS[c], value);
    else if (name == "AutoPan")
        setShort(pro.iCH_Pro_AutoPanMode[c], value);
    else if (name == "SpeedLower")
        setShort(speed.lower, value);
    else if (name == "SpeedUpper")
        setShort(speed.upper, value);
    else if (name == "SpeedStep") {
        // The range text is written only when SpeedStep arrives, from whatever lower and upper
        // hold then. Lower 1, upper 8 and step 1 give "1,8,1"; a SpeedStep that comes first uses
        // older values, which may be a previous channel's.
        setShort(speed.step, value);
        kdt.sCH_PTZ_Speed_Range[c] = std::to_string(speed.lower) + "," + std::to_string(speed.upper) + ","
            + std::to_string(speed.step);
    } else if (!detectNames && name == "MoveCont")
        setShort(kdt.iCH_PTZ_MoveContCap[c], value);
    else if (name == (detectNames ? "Zoom" : "ZoomCont"))
        setShort(kdt.iCH_PTZ_ZoomContCap[c], value);
    else if (name == (detectNames ? "Focus" : "FocusCont"))
        setShort(kdt.iCH_PTZ_FocusContCap[c], value);
    else if (name == (detectNames ? "Iris" : "IrisCont"))
        setShort(kdt.iCH_PTZ_IrisContCap[c], value);
    else if (name == "SyncPreset")
        setShort(pro.iCH_Pro_SyncPreset[c], value);
    else if (name == "Move") {
        // Move keeps the converted number as text; a non-number leaves the earlier range text.
        if (const auto v = ToInt16Rounded(value))
            kdt.sCH_PTZ_PanTilt_Range[c] = std::to_string(*v);
    } else if (name == "SetPreset")
        setFlag(pro.bCH_Pro_SetPreset[c], value);
    else if (name == "ModeList4FishEye")
        kdt.sSub_CH_MD_FishEyeModeList[c] = value;
    else if (name == "Mode4FishEye")
        kdt.sSub_CH_FishEyeMode[c] = value;
    else
        return false;
    return true;
}

bool storeModeList(std::string_view name, const pugi::xml_node& list, KDTProInfo& pro, int c)
{
    // Only the three list names select a field; any other name returns false before anything is
    // written.
    std::string* field = name == "LensModeList" ? &pro.sCH_Pro_LensModeList[c]
        : name == "LeftDisplayModeList"         ? &pro.sCH_Pro_LeftDisplayModeList[c]
        : name == "RightDisplayModeList"        ? &pro.sCH_Pro_RightDisplayModeList[c]
                                                : nullptr;
    if (field == nullptr)
        return false;
    std::string joined;
    for (const pugi::xml_node& mode : Elements(list))
        joined += DescendantText(mode) + ",";
    // An empty list writes an empty string, clearing the earlier value.
    if (!joined.empty() && joined.back() == ',')
        joined.pop_back();
    *field = joined;
    return true;
}

void fillRanges(
    Module_DB_Access::KDTProChannelInfo& s, int slot, const std::vector<pugi::xml_node>& resolutions)
{
    const size_t n = resolutions.size();
    // The lists are sized to the resolution count and zeroed. Resolution k's values sit at index
    // k, and missing or non-numeric attributes read 0.
    s.FPSRange[slot] = { std::vector<int16_t>(n, 0), std::vector<int16_t>(n, 0) };
    s.BPSRange[slot] = { std::vector<int16_t>(n, 0), std::vector<int16_t>(n, 0) };
    for (size_t k = 0; k < n; ++k) {
        // Attributes are matched by base name; other attributes are ignored.
        for (pugi::xml_attribute r = resolutions[k].first_attribute(); r; r = r.next_attribute()) {
            const std::string_view name = BaseName(r);
            if (name == "FPSLower")
                setShort(s.FPSRange[slot].iLower[k], r.value());
            else if (name == "FPSUpper")
                setShort(s.FPSRange[slot].iUpper[k], r.value());
            else if (name == "BPSLower")
                setShort(s.BPSRange[slot].iLower[k], r.value());
            else if (name == "BPSUpper")
                setShort(s.BPSRange[slot].iUpper[k], r.value());
        }
    }
}

int qualitySlotOf(std::string_view word)
{
    // Only ASCII letters are raised, so "jpeg" and "Mpeg4" give 0 and 1, while "h264" and any
    // unknown word both fall to 2.
    std::string upper(word);
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return upper == "JPEG" ? 0 : upper == "MPEG4" ? 1 : 2;
}

std::string commaList(std::string text)
{
    // Only the space character is replaced, so "640x480 1280x720" becomes "640x480,1280x720"; tabs
    // and line breaks stay.
    std::replace(text.begin(), text.end(), ' ', ',');
    return text;
}

} // namespace Module_XML::detail
