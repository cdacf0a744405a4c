/*
 * Reads a channel-detail reply into the per-channel slots of KDTInfo and KDTProInfo.
 * Load_ChannelDetailInfo_XML checks the result code, then hands each CHList entry to storeChannel.
 * storeChannel resets that channel's format slots, stores its elements and sends Video blocks to
 * storeVideo. Each SizeList goes on to SetstrCHSystem, which fills one format slot's resolution
 * text and range lists. One SpeedRange is shared across all channels of one reply.
 */
#include "setup/deviceproto/ChannelDetail.h"

#include "common/devicecmd/EscapeText.h"
#include "common/devicecmd/XmlReply.h"
#include "setup/deviceproto/ChannelFields.h"
#include "setup/deviceproto/ReplyWalk.h"

namespace Module_XML {

using namespace detail;
using Module_DB_Access::KDTProChannelInfo;
using Module_DB_Access::kMaxChannel;

// Only an exact lower-case match counts, so "H264" or "JPEG" give -1, unlike qualitySlotOf, which
// ignores case.
int FormatSlot(std::string_view word)
{
    if (word == "jpeg")
        return 0;
    if (word == "mpeg4")
        return 1;
    if (word == "h264")
        return 2;
    return -1;
}

namespace {

// Each stream slot loses its resolution list, and its FPS and BPS ranges go back to one -1 per
// bound. Slots that the new reply leaves out therefore show no values from an earlier reply.
void resetFormats(KDTProChannelInfo& s)
{
    for (int k = 0; k < Module_DB_Access::kMaxStream; ++k) {
        s.sCH_Pro_ResolutionList[k].clear();
        s.FPSRange[k] = { { -1 }, { -1 } };
        s.BPSRange[k] = { { -1 }, { -1 } };
    }
}

void storeVideo(const pugi::xml_node& block, KDTInfo& kdt, KDTProInfo& pro, int c)
{
    for (const pugi::xml_node& e : Elements(block)) {
        const std::string_view name = BaseName(e);
        // SizeList keeps its structure for SetstrCHSystem, and the mode lists are joined from
        // child elements. Both are therefore taken before the flat text is read.
        if (name == "SizeList") {
            SetstrCHSystem(pro, c, e);
            continue;
        }
        if (storeModeList(name, e, pro, c))
            continue;
        const std::string value = FilteredText(e);
        if (name == "FMT")
            kdt.sSub_CH_VideoFormat[c] = value;
        else if (name == "Size")
            kdt.sSub_CH_Resolution[c] = value;
        else if (name == "FPS")
            setShort(kdt.iCH_FPS[c], value);
        else if (name == "Quality")
            setShort(kdt.iCH_Quality[c], value);
        else if (name == "RateControl")
            setShort(kdt.iCH_RateCtrl[c], value);
        else if (name == "Bitrate")
            setShort(kdt.iCH_BitRate[c], value);
        else if (name == "GOP")
            setShort(kdt.iCH_GOP[c], value);
        else if (name == "LensMode")
            pro.sCH_Pro_LensMode[c] = value;
        else if (name == "LeftDisplayMode")
            pro.sCH_Pro_LeftDisplayMode[c] = value;
        else if (name == "RightDisplayMode")
            pro.sCH_Pro_RightDisplayMode[c] = value;
        else if (name == "FMTList")
            kdt.sCH_FMTList[c] = commaList(value);
    }
}

void storeChannel(const pugi::xml_node& entry, KDTInfo& kdt, KDTProInfo& pro, SpeedRange& speed)
{
    // The channel number is the entry's first attribute, whatever its name. A missing attribute, a
    // non-number or a value outside 1..kMaxChannel skips the entry with nothing changed.
    const auto number = ToInt16Rounded(NthAttribute(entry, 0).value());
    if (!NthAttribute(entry, 0) || !number || *number < 1 || *number > kMaxChannel)
        return;
    // Index c is the number less one; the 1-based number itself is kept in iSub_ChannelID.
    const int c = *number - 1;
    KDTProChannelInfo& streams = pro.CH_Pro_Streams[c];
    resetFormats(streams);
    kdt.iSub_ChannelID[c] = static_cast<int16_t>(c + 1);
    for (const pugi::xml_node& e : Elements(entry)) {
        const std::string_view name = BaseName(e);
        if (name == "Name") {
            // The name is decoded from the escape encoding that Get_Channel_ADD_XML applies.
            kdt.sSub_CH_Name[c] = Module_PublicFunction::Unescape(FilteredText(e));
        } else if (name == "IP") {
            kdt.sSub_CH_IP[c] = FilteredText(e);
        } else if (name == "HTTPPort") {
            setLong(kdt.iSub_CH_HttpPort[c], FilteredText(e));
        } else if (name == "System") {
            for (const pugi::xml_node& v : Elements(e))
                storeSystem(BaseName(v), FilteredText(v), kdt, pro, c);
        } else if (name == "Video") {
            storeVideo(e, kdt, pro, c);
        } else if (name == "Audio") {
            for (const pugi::xml_node& v : Elements(e))
                storeAudio(BaseName(v), FilteredText(v), kdt, pro, c);
        } else if (name == "PTZ") {
            // speed is the one SpeedRange shared across the reply, so the lower and upper values
            // may come from a previous channel when this PTZ block lacks them.
            for (const pugi::xml_node& v : Elements(e))
                storePtz(BaseName(v), FilteredText(v), kdt, pro, c, speed, false);
        }
    }
    // The three format slots are joined with ';' in jpeg, mpeg4, h264 order. A reply with only an
    // h264 list "a,b" gives ";;a,b".
    kdt.sCH_ResolutionList[c] = streams.sCH_Pro_ResolutionList[0] + ";" + streams.sCH_Pro_ResolutionList[1]
        + ";" + streams.sCH_Pro_ResolutionList[2];
}

} // namespace

void SetstrCHSystem(KDTProInfo& pro, int c, const pugi::xml_node& sizeList)
{
    // An out-of-range index returns without any change.
    if (c < 0 || c >= kMaxChannel)
        return;
    KDTProChannelInfo& s = pro.CH_Pro_Streams[c];
    // q starts at 0, so quality and rate-control attributes that come before any FMT attribute
    // land in slot 0.
    int q = 0;
    const auto children = Elements(sizeList);
    for (pugi::xml_attribute a = sizeList.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = BaseName(a);
        if (name == "FMT") {
            const std::string_view w = a.value();
            const int slot = FormatSlot(w);
            const int n = static_cast<int>(children.size());
            // An unknown FMT word, or a SizeList with no child elements, leaves the slot's
            // resolution text and ranges as they were; after storeChannel that means empty and -1.
            if (slot >= 0 && n >= 1) {
                s.sCH_Pro_ResolutionList[slot] = commaList(std::string(Trim(ChildTextsJoined(sizeList))));
                fillRanges(s, slot, children);
            }
            // q follows FMT even when slot is -1, so an unknown word sends the later quality
            // attributes to slot 2.
            q = qualitySlotOf(w);
        } else if (name == "QualityUpper") {
            setShort(s.iCH_Pro_QualityUpper[q], a.value());
        } else if (name == "QualityLower") {
            setShort(s.iCH_Pro_QualityLower[q], a.value());
        } else if (name == "RateControl") {
            setFlag(s.bCH_Pro_RateControlCap[q], a.value());
        }
    }
}

int32_t Load_ChannelDetailInfo_XML(std::string_view reply, KDTInfo& kdt, KDTProInfo& pro)
{
    LoadedReply r;
    if (!LoadResponse(r, reply) || !r.response)
        return 0;
    // A non-zero result code gives 0 before any channel is touched.
    if (!ResultIsZero(r.response))
        return 0;
    SpeedRange speed;
    for (const pugi::xml_node& list : Elements(r.response)) {
        if (BaseName(list) != "CHList")
            continue;
        // An empty CHList ends with 0, though the channels of earlier CHLists in the reply are
        // already stored.
        if (ChildNodeCount(list) == 0)
            return 0;
        for (const pugi::xml_node& entry : Elements(list))
            storeChannel(entry, kdt, pro, speed);
    }
    return 1;
}

} // namespace Module_XML
