/*
 * Builds the detect-remote-channel request and reads its reply into one channel of the KDTInfo and
 * KDTProInfo records. Load_ChannelDetectInfo_XML checks the reply's RET, then walks its blocks.
 * Video goes through video, which resets the stream fields and hands CurrentSettingsList and
 * SizeList to their readers. System, Audio and PTZ children go to the shared store helpers. A
 * DetectWalk carries the channel and the current stream and quality slots between blocks, so
 * element order decides which slot a later value lands in.
 */
#include "setup/deviceproto/CameraDetect.h"

#include "common/devicecmd/CmdDocument.h"
#include "common/devicecmd/XmlDocuments.h"
#include "common/devicecmd/XmlReply.h"
#include "setup/deviceproto/ChannelDetail.h"
#include "setup/deviceproto/ChannelFields.h"
#include "setup/deviceproto/ReplyWalk.h"

namespace Module_XML {

using namespace detail;
using Module_DB_Access::KDTProChannelInfo;
using Module_DB_Access::kMaxStream;

std::string DetecRemoteChannelXML(std::string_view address, int32_t httpPort, std::string_view user,
    std::string_view password, int16_t videoNumber)
{
    // The fields are added in this order and rendered into the command text.
    CmdDocument doc(NvrCommandId::DetectRemoteChannel);
    doc.add("IP", address)
        .add("HTTPPort", httpPort)
        .add("UserName", user)
        .add("Password", password)
        .add("VideoNumber", videoNumber);
    return doc.text();
}

int32_t DetectResultText(int32_t result)
{
    // Any code other than the four listed, positive ones included, maps to 74.
    switch (result) {
    case 0:
        return 833;
    case -6:
        return 71;
    case -5:
        return 75;
    case -3:
        return 73;
    default:
        return 74;
    }
}

namespace {

// What one reading keeps from block to block.
struct DetectWalk {
    KDTInfo& kdt;
    KDTProInfo& pro;
    int c;
    // This is kept across entries and Video blocks, so an entry with no known FMT writes into the
    // previous entry's slot.
    int slot = 0; // current stream slot of CurrentSettingsList
    // Set by each FMT attribute and used by the quality and rate-control attributes that follow
    // it.
    int q = 0; // quality slot of SizeList
    // Carried across PTZ blocks for storePtz.
    SpeedRange speed;
};

void currentSettings(DetectWalk& w, const pugi::xml_node& list)
{
    KDTProChannelInfo& s = w.pro.CH_Pro_Streams[w.c];
    int k = 0;
    for (const pugi::xml_node& entry : Elements(list)) {
        for (const pugi::xml_node& v : Elements(entry)) {
            const std::string_view name = BaseName(v);
            const std::string value = DescendantText(v);
            // FMT picks the slot: jpeg and mjpeg share 0, mpeg4 is 1 and h264 is 2; any other
            // format keeps the slot it had.
            if (name == "FMT") {
                if (value == "jpeg" || value == "mjpeg")
                    w.slot = 0;
                else if (value == "mpeg4")
                    w.slot = 1;
                else if (value == "h264")
                    w.slot = 2;
                if (k <= 2)
                    s.sCH_Pro_FMT[w.slot] = value;
            } else if (k > 2) {
                continue;
            } else if (name == "Size") {
                s.sCH_Pro_Resolution[w.slot] = value;
            } else if (name == "FPS") {
                setShort(s.iCH_Pro_FrameRate[w.slot], value);
            } else if (name == "Quality") {
                setShort(s.iCH_Pro_Quality[w.slot], value);
            } else if (name == "RateControl") {
                s.sCH_Pro_RateControl[w.slot] = value;
            } else if (name == "Bitrate") {
                setShort(s.iCH_Pro_BitRate[w.slot], value);
            } else if (name == "GOP") {
                setShort(s.iCH_Pro_GOP[w.slot], value);
            }
        }
        ++k;
    }
    // For example, an h264 stream with GOP 30 gets the GOP capability and one with GOP -1 loses
    // it; formats other than mjpeg, mpeg4 and h264 keep the default set in video.
    for (int slot = 0; slot < kMaxStream; ++slot) {
        const std::string& fmt = s.sCH_Pro_FMT[slot];
        if (fmt == "mjpeg")
            s.bCH_Pro_GOPCap[slot] = false;
        else if (fmt == "mpeg4" || fmt == "h264")
            s.bCH_Pro_GOPCap[slot] = s.iCH_Pro_GOP[slot] >= 1;
    }
}

void sizeList(DetectWalk& w, const pugi::xml_node& list)
{
    KDTProChannelInfo& s = w.pro.CH_Pro_Streams[w.c];
    for (pugi::xml_attribute a = list.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = BaseName(a);
        if (name == "FMT") {
            const std::string_view fmt = a.value();
            if (fmt == "jpeg")
                s.bCH_Pro_RateControlCap[0] = false;
            // Attributes are read in document order, so a QualityUpper before any FMT uses the
            // slot left by the previous SizeList.
            const int slot = FormatSlot(fmt);
            if (slot >= 0) {
                s.sCH_Pro_ResolutionList[slot] = commaList(ChildTextsJoined(list));
                if (ChildNodeCount(list) >= 1)
                    fillRanges(s, slot, Elements(list));
            }
            w.q = qualitySlotOf(fmt);
        } else if (name == "QualityUpper") {
            setShort(s.iCH_Pro_QualityUpper[w.q], a.value());
        } else if (name == "QualityLower") {
            setShort(s.iCH_Pro_QualityLower[w.q], a.value());
        } else if (name == "RateControl") {
            setFlag(s.bCH_Pro_RateControlCap[w.q], a.value());
        }
    }
}

void video(DetectWalk& w, const pugi::xml_node& block)
{
    KDTProChannelInfo& s = w.pro.CH_Pro_Streams[w.c];
    // Resetting first means a field missing from this reply reads -1 or empty instead of a value
    // from an earlier detection; only slot 0 starts without the GOP capability.
    for (int slot = 0; slot < kMaxStream; ++slot) {
        s.sCH_Pro_FMT[slot].clear();
        s.sCH_Pro_Resolution[slot].clear();
        s.iCH_Pro_FrameRate[slot] = -1;
        s.iCH_Pro_Quality[slot] = -1;
        s.iCH_Pro_BitRate[slot] = -1;
        s.iCH_Pro_GOP[slot] = -1;
        s.sCH_Pro_RateControl[slot] = "-1";
        s.bCH_Pro_GOPCap[slot] = slot != 0;
    }
    for (const pugi::xml_node& e : Elements(block)) {
        const std::string_view name = BaseName(e);
        if (name == "CurrentSettingsList") {
            currentSettings(w, e);
        } else if (name == "SizeList") {
            sizeList(w, e);
        } else if (!storeModeList(name, e, w.pro, w.c)) {
            const std::string value = DescendantText(e);
            if (name == "LensMode")
                w.pro.sCH_Pro_LensMode[w.c] = value;
            else if (name == "LeftDisplayMode")
                w.pro.sCH_Pro_LeftDisplayMode[w.c] = value;
            else if (name == "RightDisplayMode")
                w.pro.sCH_Pro_RightDisplayMode[w.c] = value;
            else if (name == "FMTList")
                w.kdt.sCH_FMTList[w.c] = commaList(value);
        }
    }
}

} // namespace

int32_t Load_ChannelDetectInfo_XML(std::string_view reply, KDTInfo& kdt, KDTProInfo& pro, int16_t channel)
{
    LoadedReply r;
    if (!LoadResponse(r, reply))
        return kDetectNoDocument;
    // An empty answer, or a failing one, is never a detected camera.
    if (!r.response || ChildNodeCount(r.response) == 0)
        return kDetectNoDocument;
    const pugi::xml_attribute ret = r.response.attribute("RET");
    const auto code = ToInt32Rounded(ret.value());
    // A missing or non-numeric RET is treated like no document.
    if (!ret || !code)
        return kDetectNoDocument;
    if (*code != 0) {
        // A failure returns the response's own number if it has one: RET -5 with text 12 gives 12,
        // and with no text it gives -5.
        const auto text = ToInt32Rounded(DescendantText(r.response)).value_or(0);
        return text != 0 ? text : *code;
    }
    // An out-of-range channel reports success but writes nothing.
    if (channel < 0 || channel >= Module_DB_Access::kMaxChannel)
        return 0;
    DetectWalk w { kdt, pro, channel, 0, 0, {} };
    for (const pugi::xml_node& block : Elements(r.response)) {
        const std::string_view name = BaseName(block);
        if (name == "Video") {
            video(w, block);
            continue;
        }
        for (const pugi::xml_node& v : Elements(block)) {
            const std::string value = DescendantText(v);
            if (name == "System")
                storeSystem(BaseName(v), value, kdt, pro, channel);
            else if (name == "Audio")
                storeAudio(BaseName(v), value, kdt, pro, channel);
            else if (name == "PTZ")
                storePtz(BaseName(v), value, kdt, pro, channel, w.speed, true);
        }
    }
    return 0;
}

} // namespace Module_XML
