/*
 * Builds the command texts that set and free a recorder channel, ask for its channel details and
 * start a camera search, and reads the search reply into a list. Get_Channel_ADD_XML goes through
 * a CmdDocument, while the other builders splice fixed markup around decimal numbers.
 * Load_SearchCAMList_XML walks the reply with the shared ReplyWalk helpers. The builders keep no
 * state, so they may be called in any order.
 */
#include "setup/deviceproto/ChannelCommands.h"

#include "common/devicecmd/CmdDocument.h"
#include "common/devicecmd/EscapeText.h"
#include "common/devicecmd/XmlDocuments.h"
#include "common/devicecmd/XmlReply.h"
#include "setup/deviceproto/ReplyWalk.h"

namespace Module_XML {

std::string Get_Channel_ADD_XML(const ChannelAddInfo& info)
{
    CmdDocument doc(NvrCommandId::SetChannel);
    doc.userData("Tarvex");
    // The flat fields go straight under Param in this order. Video and Audio follow as nested
    // blocks, so the video fields travel inside a Video element and not beside CH.
    doc.add("CH", info.iCH)
        .add("Name", Module_PublicFunction::Escape(info.sName))
        .add("IP", info.sIP)
        .add("HTTPPort", info.lHTTPPort)
        .add("UserName", info.sUserName)
        .add("Password", info.sPassword)
        .add("VideoNumber", info.iVideoNumber)
        .add("BrandCode", info.iBrandCode)
        .add("Model", info.sModel)
        .add("MACAddress", info.sMACAddress)
        .add("RtspPort", info.lRtspPort)
        .add("StartConfig", info.lStartConfig);
    pugi::xml_node video = doc.param().append_child("Video");
    CmdDocument::addTo(video, "FMT", info.sFMT);
    CmdDocument::addTo(video, "Size", info.sSize);
    CmdDocument::addTo(video, "FPS", info.iFPS);
    CmdDocument::addTo(video, "Quality", info.iQuality);
    CmdDocument::addTo(video, "RateControl", info.iRateControl);
    CmdDocument::addTo(video, "Bitrate", info.iBitrate);
    CmdDocument::addTo(video, "GOP", info.iGOP);
    CmdDocument::addTo(video, "LensMode", info.sLensMode);
    CmdDocument::addTo(video, "LeftDisplayMode", info.sLeftDisplayMode);
    CmdDocument::addTo(video, "RightDisplayMode", info.sRightDisplayMode);
    // The Audio block holds the single FMT field; its node is made and filled in one step.
    CmdDocument::addTo(doc.param().append_child("Audio"), "FMT", info.sAudioFMT);
    return doc.text();
}

std::string Get_Channel_Remove_XML(int16_t channel)
{
    return "<CMD ID=\"24581\"><UserData>CONFIG_AP</UserData><Param><CH>" + std::to_string(channel)
        + "</CH></Param></CMD>";
}

std::string Get_Init_ChannelDetail_XML(bool single, int16_t number)
{
    std::string list;
    if (single) {
        list = "<CH>" + std::to_string(number) + "</CH>";
    } else {
        // A number of 3 gives <CH>1</CH><CH>2</CH><CH>3</CH>; a number of 0 or less leaves the
        // CHList empty.
        for (int ch = 1; ch <= number; ++ch)
            list += "<CH>" + std::to_string(ch) + "</CH>";
    }
    return "<CMD ID=\"24582\"><UserData>Tarvex</UserData><Param><CHList>" + list + "</CHList></Param></CMD>";
}

std::string Get_SearchCamera_XML()
{
    return "<CMD ID=\"8194\" />";
}

int32_t Load_SearchCAMList_XML(std::string_view reply, std::vector<CamSearchEntry>& list)
{
    LoadedReply r;
    // A text that is no document returns here, before the list is touched.
    if (!LoadResponse(r, reply))
        return 0;
    // A missing RESPONSE counts as no children. The list still gets one entry, so an empty reply
    // yields one default entry and the result 1.
    const int count = r.response ? ChildNodeCount(r.response) : 0;
    list.assign(count >= 1 ? count : 1, CamSearchEntry {});
    int i = 0;
    // i advances for every child node, matched or not, so entry i lines up with child position i.
    // Skipped children leave default entries.
    for (pugi::xml_node child = r.response.first_child(); child; child = child.next_sibling(), ++i) {
        if (child.type() != pugi::node_element || BaseName(child) != "Device")
            continue;
        CamSearchEntry& e = list[i];
        // Unknown field names are ignored. HTTPPort and DeviceType become 0 when their text gives
        // no number.
        for (const pugi::xml_node& field : Elements(child)) {
            const std::string_view name = BaseName(field);
            const std::string text = DescendantText(field);
            if (name == "IP")
                e.sIP = text;
            else if (name == "HTTPPort")
                e.lHTTPPort = ToInt32Rounded(text).value_or(0);
            else if (name == "Manufacturer")
                e.sManufacturer = text;
            else if (name == "Model")
                e.sModel = text;
            else if (name == "DeviceType")
                e.iDeviceType = ToInt16Rounded(text).value_or(0);
            else if (name == "DeviceName")
                e.sDeviceName = text;
            else if (name == "MACAddress")
                e.sMACAddress = text;
            else if (name == "NetMask")
                e.sNetMask = text;
        }
    }
    return 1;
}

} // namespace Module_XML
